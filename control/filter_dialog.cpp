#include "control/filter_dialog.h"

#include <cmath>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include "classifier/classify.h"
#include "control/glyphs.h"
#include "platform/canvas.h"
#include "platform/text.h"
#include "render/symbols.h"

namespace qx {

namespace {

constexpr int kLegendSize = 18;
const QColor kHiddenText(192, 192, 192);

double RatioOf(const QPainter* painter) {
  const double r = painter && painter->device() ? painter->device()->devicePixelRatioF() : 1;
  return r > 0 ? r : 1;
}

}  // namespace

QImage LegendSample(const TClassify& classify, int classIndex, double ratio) {
  const int side = int(std::lround(kLegendSize * ratio));
  QImage sample(side, side, QImage::Format_ARGB32_Premultiplied);
  sample.fill(Qt::transparent);
  {
    TCanvas canvas;
    canvas.SetDeviceScale(ratio);
    canvas.Begin(&sample);
    // The gaps of a dashed sample line show the row behind it.
    canvas.SetBrushStyle(bsClear);
    DrawLegendSample(canvas, 0, 0, classIndex, classify);
  }
  // Set after drawing, so that the canvas draws in device pixels.
  sample.setDevicePixelRatio(ratio);
  return sample;
}

namespace {

// One row: the class's legend sample at the left, its name 20 pixels in, silver while
// the working set hides the class.
class TFilterRowDelegate : public QStyledItemDelegate {
public:
  explicit TFilterRowDelegate(TFilterDialog& dialog) : QStyledItemDelegate(dialog.List()), dialog_(dialog) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), TFilterDialog::kItemHeight);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QRect r = option.rect;
    painter->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
    const int classIndex = dialog_.RowClass(index.row());
    const TBitSet* set = dialog_.WorkSet();
    const bool shown = set && TestBit(*set, classIndex);
    painter->setPen(!shown     ? kHiddenText
                    : selected ? option.palette.color(QPalette::HighlightedText)
                               : option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(QRect(r.left() + 20, r.top(), r.width() - 20, r.height()), Qt::AlignLeft | Qt::AlignTop,
                      index.data(Qt::DisplayRole).toString());
    if (const TClassify* classify = dialog_.Classify()) {
      const QImage sample = LegendSample(*classify, classIndex, RatioOf(painter));
      painter->drawImage(r.topLeft(), sample);
    }
    if (option.state & QStyle::State_HasFocus) {
      painter->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
  }

private:
  TFilterDialog& dialog_;
};

QImage KindGlyphImage(bool line, int ratio) {
  QImage img(16 * ratio, 16 * ratio, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(ratio);
  img.fill(Qt::transparent);
  QPainter p(&img);
  if (line) {
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(2, 12, 14, 4);
  } else {
    QPen outline(Qt::black, 1);
    outline.setJoinStyle(Qt::MiterJoin);
    p.setPen(outline);
    p.setBrush(QColor(0, 128, 0));
    p.drawRect(3, 3, 10, 10);
  }
  return img;
}

// One picture per common device ratio, drawn at it: the icon picks the screen's.
QIcon KindGlyph(bool line) {
  QIcon icon;
  for (int ratio : {1, 2, 3}) icon.addPixmap(QPixmap::fromImage(KindGlyphImage(line, ratio)));
  return icon;
}

}  // namespace

TFilterDialog::TFilterDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("FilterDialog");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  QFont f(ResolveFontFamily("MS Sans Serif"));
  f.setPointSize(8);
  setFont(f);
  setFixedSize(kClientWidth, kClientHeight);
  setWindowTitle(HintText(8015));

  list_ = new QListWidget(this);
  list_->setObjectName("List");
  list_->setGeometry(4, 4, 361, 217);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setUniformItemSizes(true);
  list_->setItemDelegate(new TFilterRowDelegate(*this));
  list_->installEventFilter(this);
  list_->viewport()->installEventFilter(this);

  mark_ = new QGroupBox(HintText(8016), this);
  mark_->setObjectName("Mark");
  mark_->setGeometry(368, 0, 125, 105);
  setMark_ = new QPushButton(HintText(8017), mark_);
  setMark_->setGeometry(6, 16, 113, 25);
  subMark_ = new QPushButton(HintText(8018), mark_);
  subMark_->setGeometry(6, 44, 113, 25);
  invMark_ = new QPushButton(HintText(8019), mark_);
  invMark_->setGeometry(6, 72, 113, 25);
  connect(setMark_, &QPushButton::clicked, this, [this] { SetMarkClick(); });
  connect(subMark_, &QPushButton::clicked, this, [this] { SubMarkClick(); });
  connect(invMark_, &QPushButton::clicked, this, [this] { InvMarkClick(); });

  groupBox1_ = new QGroupBox(HintText(8026), this);
  groupBox1_->setObjectName("GroupBox1");
  groupBox1_->setGeometry(368, 108, 125, 53);
  const int lefts[4] = {8, 36, 64, 92};
  for (int k = 0; k < 4; ++k) {
    auto* b = new QToolButton(groupBox1_);
    b->setGeometry(lefts[k], 20, 25, 25);
    b->setCheckable(true);
    b->setChecked(true);
    b->setToolTip(HintText(8020 + k));
    b->setFocusPolicy(Qt::NoFocus);
    kinds_[k] = b;
    const int kind = k + 1;
    connect(b, &QToolButton::clicked, this, [this, kind](bool down) { KindClick(kind, down); });
  }
  QFont bold = font();
  bold.setBold(true);
  kinds_[0]->setText(QStringLiteral("*"));
  kinds_[0]->setFont(bold);
  kinds_[3]->setText(QStringLiteral("A"));
  kinds_[3]->setFont(bold);
  kinds_[1]->setIcon(KindGlyph(true));
  kinds_[2]->setIcon(KindGlyph(false));
  kinds_[0]->setObjectName("PsetEl");
  kinds_[1]->setObjectName("LineEl");
  kinds_[2]->setObjectName("SqrEl");
  kinds_[3]->setObjectName("TextEl");

  button1_ = new QPushButton(HintText(8024), this);
  button1_->setObjectName("Button1");
  button1_->setGeometry(370, 170, 123, 23);
  button1_->setAutoDefault(false);
  button2_ = new QPushButton(HintText(8025), this);
  button2_->setObjectName("Button2");
  button2_->setGeometry(370, 198, 123, 23);
  button2_->setAutoDefault(false);
  connect(button1_, &QPushButton::clicked, this, &QDialog::accept);
  connect(button2_, &QPushButton::clicked, this, &QDialog::reject);

  list_->setFocus();
}

TFilterDialog::~TFilterDialog() = default;

QToolButton* TFilterDialog::KindButton(int kind) const {
  return kind >= 1 && kind <= 4 ? kinds_[kind - 1] : nullptr;
}

bool TFilterDialog::Execute(TClassify* classify) {
  if (!classify) return false;
  classify_ = classify;
  workSet_ = CreateSet(std::max<int>(0, classify->ClassCount));
  if (classify->FilterSet) AssignSet(*workSet_, *classify->FilterSet);
  Fill();
  list_->setFocus();
  const bool ok = exec() == QDialog::Accepted;
  if (ok && classify->FilterSet) AssignSet(*classify->FilterSet, *workSet_);
  FreeSet(workSet_);
  list_->viewport()->update();
  return ok;
}

int TFilterDialog::RowClass(int row) const {
  return row >= 0 && std::size_t(row) < rowClass_.size() ? rowClass_[std::size_t(row)] : -1;
}

void TFilterDialog::Fill() {
  list_->clear();
  rowClass_.clear();
  rowMembers_.clear();
  const int count = std::max<int>(0, classify_->ClassCount);
  std::vector<int> rowOf(std::size_t(count), -1);
  for (int i = 0; i < count; ++i) {
    const int base = classify_->BaseClassIndex(i);
    if (base >= 0 && base != i) continue;
    rowOf[std::size_t(i)] = int(rowClass_.size());
    rowClass_.push_back(i);
    rowMembers_.push_back({i});
    const std::string name =
        i < int(classify_->Names.size()) ? classify_->Names[std::size_t(i)] : std::string();
    list_->addItem(FromCp1251(name.substr(0, 40)));
  }
  for (int i = 0; i < count; ++i) {
    const int base = classify_->BaseClassIndex(i);
    if (base >= 0 && base != i && base < count && rowOf[std::size_t(base)] >= 0)
      rowMembers_[std::size_t(rowOf[std::size_t(base)])].push_back(i);
  }
  if (!rowClass_.empty()) list_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

template <class Op>
void TFilterDialog::ForRow(int row, Op op) {
  if (!workSet_ || row < 0 || std::size_t(row) >= rowMembers_.size()) return;
  for (int c : rowMembers_[std::size_t(row)]) op(*workSet_, c);
}

template <class Op>
void TFilterDialog::ForSelected(Op op) {
  if (!workSet_) return;
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->isSelected()) ForRow(i, op);
  list_->viewport()->update();
}

void TFilterDialog::SetMarkClick() {
  ForSelected([](TBitSet& s, int i) { IncludeBit(s, i); });
}
void TFilterDialog::SubMarkClick() {
  ForSelected([](TBitSet& s, int i) { ExcludeBit(s, i); });
}
void TFilterDialog::InvMarkClick() {
  ForSelected([](TBitSet& s, int i) { ToggleBit(s, i); });
}

void TFilterDialog::ListDblClick() {
  const int row = list_->currentRow();
  if (!workSet_ || row < 0) return;
  ForRow(row, [](TBitSet& s, int i) { ToggleBit(s, i); });
  list_->viewport()->update();
}

void TFilterDialog::KindClick(int kind, bool down) {
  if (!workSet_ || !classify_) return;
  TClassRecord rec;
  // By the kind of the row's class: an area's outline copy goes with the areas.
  for (int row = 0; row < int(rowClass_.size()); ++row) {
    if (!classify_->GetClass(rowClass_[std::size_t(row)], rec) || rec.Kind != kind) continue;
    ForRow(row, [down](TBitSet& s, int i) {
      if (down)
        IncludeBit(s, i);
      else
        ExcludeBit(s, i);
    });
  }
  list_->viewport()->update();
}

void TFilterDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (OnShown)
    QTimer::singleShot(0, this, [this] {
      if (OnShown) OnShown(*this);
    });
}

bool TFilterDialog::eventFilter(QObject* watched, QEvent* e) {
  if (watched == list_->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    // The list's own handling first makes the row under the mouse the focused one.
    list_->viewport()->removeEventFilter(this);
    QCoreApplication::sendEvent(list_->viewport(), e);
    list_->viewport()->installEventFilter(this);
    ListDblClick();
    return true;
  }
  if (watched == list_ && e->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(e);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && (key->modifiers() & Qt::ControlModifier)) {
      accept();
      return true;
    }
    if (enter) {
      InvMarkClick();
      return true;
    }
    if (key->text() == QLatin1String("+")) {
      SetMarkClick();
      return true;
    }
    if (key->text() == QLatin1String("-")) {
      SubMarkClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace qx
