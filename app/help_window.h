// The help window that F1 opens: the help table as two columns, by section.
#pragma once

#include <QDialog>

class QTableWidget;

namespace qx {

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
