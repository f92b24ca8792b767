#include "app/view_scale_bar.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QImage>
#include <QPainter>

#include "render/scale_bar.h"

namespace qx {

namespace {

// From the view's left and bottom edges, in logical pixels.
constexpr int kMargin = 6;
constexpr int kRoom = 3;

// The bar for a logical area of width pixels.
TScaleBar BarFor(int width, double metresPerPixel, double ratio) {
  return ChooseScaleBar(metresPerPixel * ratio, width, kViewScaleBarPixels);
}

// The box of bar at the bottom-left corner of a logical area.
QRect PlacedBox(const QRect& area, const TScaleBar& bar) {
  const QRect box = ScaleBarBox(bar, TScaleBarStyle{});
  return box.isEmpty() ? QRect() : box.translated(area.left() + kMargin, area.bottom() + 1 - kMargin);
}

QRect Logical(const QRect& area, double ratio) {
  return QRect(int(area.left() / ratio), int(area.top() / ratio), int(area.width() / ratio),
               int(area.height() / ratio));
}

// The widget's size: the longest bar with the longest label.
QSize LargestBox() {
  TScaleBar bar;
  bar.Pixels = kViewScaleBarPixels;
  bar.Label = ScaleBarLabel(1e7);
  return ScaleBarBox(bar, TScaleBarStyle{}).size();
}

}  // namespace

QRect CornerScaleBarBox(const QRect& area, double metresPerPixel, double ratio) {
  if (area.isEmpty() || !(ratio > 0)) return QRect();
  const QRect logical = Logical(area, ratio);
  const QRect box = PlacedBox(logical, BarFor(logical.width(), metresPerPixel, ratio));
  if (box.isEmpty()) return QRect();
  const QRect roomy = box.adjusted(-kRoom, -kRoom, kRoom, kRoom);
  return QRect(int(roomy.left() * ratio), int(roomy.top() * ratio), int(std::ceil(roomy.width() * ratio)),
               int(std::ceil(roomy.height() * ratio)));
}

void PaintCornerScaleBar(QPainter& painter, const QRect& area, double metresPerPixel, double ratio) {
  if (area.isEmpty() || !(ratio > 0)) return;
  const QRect logical = Logical(area, ratio);
  const TScaleBar bar = BarFor(logical.width(), metresPerPixel, ratio);
  if (!bar.Valid()) return;
  painter.save();
  painter.scale(ratio, ratio);
  DrawScaleBar(painter, bar, TScaleBarStyle{},
               QPoint(logical.left() + kMargin, logical.bottom() + 1 - kMargin));
  painter.restore();
}

void PaintCornerScaleBar(QImage& picture, double metresPerPixel, double ratio) {
  if (picture.isNull()) return;
  QPainter painter(&picture);
  PaintCornerScaleBar(painter, picture.rect(), metresPerPixel, ratio);
}

TScaleBarLine::TScaleBarLine(QWidget* view, std::function<double()> metresPerPixel)
    : QWidget(view), metresPerPixel_(std::move(metresPerPixel)) {
  setObjectName("ScaleBar");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  view->installEventFilter(this);
  Place();
  show();
}

void TScaleBarLine::Place() {
  // Room for the longest bar: the bar changes with the scale, its place does not.
  const QSize size = LargestBox();
  const QRect view = parentWidget()->rect();
  setGeometry(QRect(QPoint(view.left() + kMargin, view.bottom() + 1 - kMargin - size.height()), size));
}

void TScaleBarLine::paintEvent(QPaintEvent*) {
  const double metres = metresPerPixel_ ? metresPerPixel_() : 0;
  const TScaleBar bar = BarFor(parentWidget()->width(), metres, devicePixelRatioF());
  if (!bar.Valid()) return;
  QPainter painter(this);
  DrawScaleBar(painter, bar, TScaleBarStyle{}, QPoint(0, height()));
}

bool TScaleBarLine::eventFilter(QObject* watched, QEvent* e) {
  if (watched == parent() && e->type() == QEvent::Resize) Place();
  return QWidget::eventFilter(watched, e);
}

}  // namespace qx
