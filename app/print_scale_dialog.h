// The question before a sheet is printed: print it, and at which scale, the view's or
// one of the scales a field map is printed at.
#pragma once

#include <QDialog>

class QComboBox;

namespace qx {

class TPrintScaleDialog : public QDialog {
  Q_OBJECT
public:
  explicit TPrintScaleDialog(QWidget* parent = nullptr);
  // 1 : N chosen; 0 the view's.
  int Scale() const;
  // Chooses 1 : scale when it is offered, else the view's.
  void SetScale(int scale);
  QComboBox* Choice() const { return choice_; }

private:
  QComboBox* choice_ = nullptr;
};

// The text a scale is offered under: "как на экране" for 0, "1 : 25 000".
QString PrintScaleName(int scale);

}  // namespace qx
