// The about box: two pages (the product with its version, and the programmers),
// Tab switching between them. At start-up it stands in as a borderless splash while
// the maps load.
#pragma once

#include <QDialog>
#include <QMargins>
#include <QSize>

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace qx {

// The product title: the main window's caption and the about box's heading.
QString ProductTitle();

class TAboutBox : public QDialog {
  Q_OBJECT
public:
  // The size the box is laid out for (larger when its texts need more).
  static constexpr QSize kDesignedSize{300, 200};

  explicit TAboutBox(QWidget* parent = nullptr);

  // Shows the box without its border, sized to its inner panel, and paints it at once.
  void BeginSplash();
  // Hides the splash and gives the box back its border and size.
  void EndSplash();
  bool IsSplash() const { return splash_; }

  // The credit of the loaded map's sources on the first page; empty hides the line.
  void SetDataCredit(const QString& text);
  QString DataCredit() const;

  int CurrentPage() const;
  QFrame* Panel1() const { return panel1_; }

protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void WatchKeys(QObject* o);
  void TogglePage();

  QFrame* panel1_ = nullptr;
  QStackedWidget* notebook_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QLabel* dataCredit_ = nullptr;
  QSize dialogSize_;
  QMargins dialogMargins_;
  bool splash_ = false;
};

}  // namespace qx
