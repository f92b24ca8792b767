// The help window that F1 opens: the help table as two columns, by section.
#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>

class QTableWidget;

namespace qx {

// The help window's size for a screen's available area: as wanted where it fits, else
// as large as the area less room for the window's frame and title bar (a screen at twice
// the scale has half the room).
QSize HelpWindowSize(QSize wanted, const QRect& available);

class THelpWindow : public QDialog {
  Q_OBJECT
public:
  explicit THelpWindow(QWidget* parent = nullptr);
  QTableWidget* Table() const { return table_; }

protected:
  void showEvent(QShowEvent* e) override;

private:
  QTableWidget* table_ = nullptr;
};

}  // namespace qx
