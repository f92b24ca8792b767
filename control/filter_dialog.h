// The class filter dialog: one row per class of the classifier with its legend
// sample and its name (silver while the class is hidden); the copies a cut data set
// draws a class in have no rows of their own and follow their class's row. Rows are marked and their
// classes switched on, off or over, a double click toggles one class, and the four
// kind buttons switch all points, lines, areas or captions at once. The dialog works
// on a copy of the classifier's filter set and writes it back only on "Закрыть".
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDialog>
#include <QImage>

#include "classifier/bit_set.h"

class QGroupBox;
class QListWidget;
class QPushButton;
class QToolButton;

namespace qx {

class TClassify;

class TFilterDialog : public QDialog {
  Q_OBJECT
public:
  static constexpr int kClientWidth = 495;
  static constexpr int kClientHeight = 227;
  static constexpr int kItemHeight = 18;

  explicit TFilterDialog(QWidget* parent = nullptr);
  ~TFilterDialog() override;

  // Shows the classes of classify modally; true when it was closed with "Закрыть",
  // whose working set then becomes the classifier's filter set. False at once
  // without a classifier.
  bool Execute(TClassify* classify);

  // ---- what the dialog shows and works on (for the caller's tests)
  QListWidget* List() const { return list_; }
  QGroupBox* Mark() const { return mark_; }
  QPushButton* SetMark() const { return setMark_; }
  QPushButton* SubMark() const { return subMark_; }
  QPushButton* InvMark() const { return invMark_; }
  QGroupBox* GroupBox1() const { return groupBox1_; }
  // The kind buttons: 1 points, 2 lines, 3 areas, 4 captions.
  QToolButton* KindButton(int kind) const;
  QPushButton* Button1() const { return button1_; }
  QPushButton* Button2() const { return button2_; }
  const TBitSet* WorkSet() const { return workSet_.get(); }
  TClassify* Classify() const { return classify_; }
  // The class a row shows (-1 outside the rows).
  int RowClass(int row) const;

  // Called while the dialog runs, once its rows are filled (tests drive the dialog here).
  std::function<void(TFilterDialog&)> OnShown;

  // ---- handlers
  void SetMarkClick();
  void SubMarkClick();
  void InvMarkClick();
  void ListDblClick();
  // A kind button was toggled: every class of that kind follows its new state.
  void KindClick(int kind, bool down);

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  template <class Op>
  void ForSelected(Op op);
  // op on every class of the row: its own and its copies'.
  template <class Op>
  void ForRow(int row, Op op);
  void Fill();

  QListWidget* list_ = nullptr;
  QGroupBox* mark_ = nullptr;
  QPushButton* setMark_ = nullptr;
  QPushButton* subMark_ = nullptr;
  QPushButton* invMark_ = nullptr;
  QGroupBox* groupBox1_ = nullptr;
  QToolButton* kinds_[4] = {};
  QPushButton* button1_ = nullptr;
  QPushButton* button2_ = nullptr;
  TClassify* classify_ = nullptr;
  std::unique_ptr<TBitSet> workSet_;
  std::vector<int> rowClass_;                 // per row, its class
  std::vector<std::vector<int>> rowMembers_;  // per row, its class and the copies of it
};

// The legend sample of one class as a row shows it: 18 x 18 pixels of the design,
// drawn in device pixels at this ratio (pens, patterns and symbols grow as on the map).
QImage LegendSample(const TClassify& classify, int classIndex, double ratio);

}  // namespace qx
