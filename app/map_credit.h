// The credit of the map's sources in a corner of the main view: a small line on a pale
// ground at the bottom right, over the map and not part of it, so the map's own drawing
// is the same with or without it. The saved pictures carry the same line.
#pragma once

#include <QString>
#include <QWidget>

class QImage;
class QPainter;

namespace qx {

// The credit as the viewer shows it: "Данные: " and the credits.
QString DataCreditText(const QString& credits);

// Draws text in the bottom-right corner of area: 7 points on a pale ground.
void PaintCornerCredit(QPainter& painter, const QRect& area, const QString& text);
// The same line drawn into a picture of the view.
void PaintCornerCredit(QImage& picture, const QString& text);
// The pixels the line takes in area, with a little room around it; empty for no text.
QRect CornerCreditBox(const QRect& area, const QString& text);

class TCreditLine : public QWidget {
  Q_OBJECT
public:
  // Lies in view's bottom-right corner (a child of it, passing the mouse through) and
  // stays there as view changes size.
  explicit TCreditLine(QWidget* view);
  // The line shown; empty hides it.
  void SetText(const QString& text);
  const QString& Text() const { return text_; }

protected:
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void Place();

  QString text_;
};

}  // namespace qx
