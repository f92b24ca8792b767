#include "platform/surface.h"

#include "platform/messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QThreadPool>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qx {

namespace {
int DotsPerMeter(int ppi) { return int(std::lround(ppi / 0.0254)); }

// Runs rows(from, to) over the rows of r, shared out to `threads` threads (0: as many
// as help) when the area is large enough to be worth it. Rows no other thread comes
// for are done here.
template <class Rows>
void ShareRows(const TRect& r, int threads, const TThreadStarter& start, Rows rows) {
  if (r.IsEmpty()) return;
  constexpr long kShareFrom = 1 << 20;  // pixels
  constexpr int kMinRows = 64;
  const int parts = std::min(
      {threads == 0 ? 8 : threads, QThreadPool::globalInstance()->maxThreadCount(), r.Height() / kMinRows});
  if (long(r.Width()) * r.Height() < kShareFrom || parts < 2 || !start) {
    rows(r.Top, r.Bottom);
    return;
  }
  ShareWork(parts, PoolHelpersFor(parts - 1), start, [&rows, &r, parts](int i) {
    rows(r.Top + int(long(r.Height()) * i / parts), r.Top + int(long(r.Height()) * (i + 1) / parts));
  });
}

// Fills r of a 32-bit image with one value. A large area is shared out among the
// threads of Qt's pool by rows: erasing a 4K picture alone takes milliseconds.
void FillArea(QImage& image, const TRect& r, QRgb value, int threads, const TThreadStarter& start) {
  if (r.IsEmpty()) return;
  image.scanLine(0);  // detached here, on this thread, before the rows are shared out
  ShareRows(r, threads, start, [&image, r, value](int from, int to) {
    for (int y = from; y < to; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      std::fill(line + r.Left, line + r.Right, value);
    }
  });
}

// Copies the surface's pixels in `region` (surface pixels) straight into the image the
// painter draws on, where that image holds the same pixels in the same layout: a window's
// back buffer on an ordinary screen. The picture then reaches the screen with one copy of
// plain rows, shared out like an erase, instead of the painter's image drawing on this
// thread alone. False when the painter's image is not such a one.
bool CopyIntoPainterImage(QPainter& p, const QImage& surface, const QRegion& region, int threads,
                          const TThreadStarter& start) {
  QPaintEngine* engine = p.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return false;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return false;
  auto* target = static_cast<QImage*>(device);
  const QImage::Format f = target->format();
  // Every pixel of the surface is opaque, which is also its premultiplied value.
  if (surface.format() != QImage::Format_RGB32 ||
      (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied) ||
      target->devicePixelRatio() != 1 || p.compositionMode() != QPainter::CompositionMode_Source)
    return false;
  const QTransform t = p.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
    return false;
  const int ox = int(t.dx()), oy = int(t.dy());
  // In the target's pixels, within what the painter may paint (the parts of the window
  // this widget shows) and within both images.
  QRegion area = region.translated(ox, oy);
  if (!engine->systemClip().isEmpty()) area &= engine->systemClip();
  area &= QRect(0, 0, target->width(), target->height());
  area &= QRect(ox, oy, surface.width(), surface.height());
  uchar* bits = target->bits();  // detached here, on this thread
  const qsizetype targetLine = target->bytesPerLine();
  for (const QRect& q : area) {
    const TRect r = TRect::FromQRect(q);
    ShareRows(r, threads, start, [&](int from, int to) {
      for (int y = from; y < to; ++y)
        std::memcpy(bits + qsizetype(y) * targetLine + qsizetype(r.Left) * 4,
                    surface.constScanLine(y - oy) + qsizetype(r.Left - ox) * 4, std::size_t(r.Width()) * 4);
    });
  }
  return true;
}
// A picture of `size`, or a null one when there is no memory for it and for drawing it.
// A large one must leave room beside it for half as much again (what the drawing and a
// saved file take): past that, allocations fail all over the drawing, some of them inside
// Qt, which does not survive them.
QImage NewPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  constexpr qsizetype kLarge = qsizetype(256) << 20;
  if (image.isNull() || image.sizeInBytes() < kLarge) return image;
  void* room = std::malloc(std::size_t(image.sizeInBytes() / 2));
  if (!room) return QImage();
  std::free(room);
  return image;
}
}  // namespace

// ---------------------------------------------------------------- TSurface

TSurface::TSurface(QSize size, int pixelsPerInch, TColor background)
    : ppi_(pixelsPerInch > 0 ? pixelsPerInch : 96), background_(background) {
  if (size.width() > 0 && size.height() > 0) {
    image_ = NewPicture(size);
    if (image_.isNull())
      unmet_ = size;
    else
      image_.fill(ToQColor(background_));
  }
  Bind();
  InvalidateAll();
}

void TSurface::Bind() {
  canvas_.End();
  canvas_.SetDeviceScale(ratio_);
  if (image_.isNull()) return;
  const int ppi = ratio_ == 1 ? ppi_ : int(std::lround(ppi_ * ratio_));
  image_.setDotsPerMeterX(DotsPerMeter(ppi));
  image_.setDotsPerMeterY(DotsPerMeter(ppi));
  canvas_.Begin(&image_);
}

void TSurface::SetDeviceScale(double ratio) {
  if (!(ratio > 0)) ratio = 1;
  if (ratio == ratio_) return;
  ratio_ = ratio;
  Bind();
  InvalidateAll();
}

void TSurface::Resize(QSize size) {
  if (size.width() < 0 || size.height() < 0) size = QSize();
  if (size == image_.size() || (image_.isNull() && size.isEmpty())) return;
  canvas_.End();
  TRect old = Bounds();
  QImage next;
  unmet_ = QSize();
  if (size.width() > 0 && size.height() > 0) {
    next = NewPicture(size);
    if (next.isNull() && !image_.isNull()) {
      // Without the old picture's room, then: its part is painted afresh anyway.
      image_ = QImage();
      old = TRect{};
      next = NewPicture(size);
    }
    if (next.isNull()) unmet_ = size;
  }
  if (!next.isNull()) {
    next.fill(ToQColor(background_));
    if (!image_.isNull()) {
      QPainter p(&next);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, image_);
    }
  }
  image_ = std::move(next);
  const QRegion bounds(Bounds().ToQRect());
  invalid_ = (invalid_ & bounds) + (bounds - QRegion(old.ToQRect()));
  Bind();
}

TRect TSurface::ScrollBy(int dx, int dy) {
  if (image_.isNull() || (dx == 0 && dy == 0)) return TRect{};
  const int w = Width();
  const int h = Height();
  if (std::abs(dx) >= w || std::abs(dy) >= h) {
    image_.fill(ToQColor(background_));
    InvalidateAll();
    return Bounds();
  }
  // Move the rows in place: bottom-up when moving down so no source is overwritten first.
  const int span = (w - std::abs(dx)) * 4;
  const int dstX = std::max(dx, 0);
  const int srcX = std::max(-dx, 0);
  auto moveRow = [&](int y) {
    const uchar* src = image_.constScanLine(y - dy) + srcX * 4;
    uchar* dst = image_.scanLine(y) + dstX * 4;
    std::memmove(dst, src, std::size_t(span));
  };
  if (dy > 0) {
    for (int y = h - 1; y >= dy; --y) moveRow(y);
  } else {
    for (int y = 0; y < h + dy; ++y) moveRow(y);
  }

  // The strips the move uncovered.
  TRect rows{};     // full-width strip at the top or bottom
  TRect columns{};  // strip at the left or right edge
  if (dy > 0) rows = TRect{0, 0, w, dy};
  if (dy < 0) rows = TRect{0, h + dy, w, h};
  if (dx > 0) columns = TRect{0, 0, dx, h};
  if (dx < 0) columns = TRect{w + dx, 0, w, h};

  const QRgb bg = qRgb(GetRValue(background_), GetGValue(background_), GetBValue(background_));
  for (const TRect& r : {rows, columns}) {
    for (int y = r.Top; y < r.Bottom; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
      std::fill(line + r.Left, line + r.Right, bg);
    }
  }
  const QRegion bounds(Bounds().ToQRect());
  invalid_.translate(dx, dy);
  invalid_ &= bounds;
  if (!rows.IsEmpty()) invalid_ += rows.ToQRect();
  if (!columns.IsEmpty()) invalid_ += columns.ToQRect();
  return UnionRect(rows, columns);
}

void TSurface::Invalidate(const TRect& r) {
  const TRect clipped = IntersectRect(r, Bounds());
  if (!clipped.IsEmpty()) invalid_ += clipped.ToQRect();
}

TRect TSurface::TakeInvalid(bool erase) {
  const TRect box = InvalidBounds();
  if (erase && !image_.isNull()) {
    const QRgb bg = qRgb(GetRValue(background_), GetGValue(background_), GetBValue(background_));
    for (const QRect& q : invalid_)
      FillArea(image_, IntersectRect(TRect::FromQRect(q), Bounds()), bg, eraseThreads_, startThread_);
  }
  invalid_ = QRegion();
  return box;
}

std::string NoRoomForPicture(QSize size) {
  const long long megabytes = (4LL * size.width() * size.height() + (1 << 20) - 1) >> 20;
  return "не хватает памяти на рисунок " + std::to_string(size.width()) + "×" +
         std::to_string(size.height()) + " точек (" + std::to_string(megabytes) + " МБ)";
}

// ---------------------------------------------------------------- TSurfaceWidget

int SurfacePaintEventType() {
  static const int type = QEvent::registerEventType();
  return type;
}

TSurfaceWidget::TSurfaceWidget(QWidget* parent, int pixelsPerInch)
    : QWidget(parent), surface_(QSize(), pixelsPerInch) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  surface_.SetDeviceScale(Ratio());
  surface_.Resize(DeviceSize());
  SchedulePaint();
}

TSurfaceWidget::~TSurfaceWidget() = default;

void TSurfaceWidget::Invalidate(const TRect& r) {
  surface_.Invalidate(r);
  if (surface_.HasInvalid()) SchedulePaint();
}

void TSurfaceWidget::InvalidateAll() { Invalidate(surface_.Bounds()); }

void TSurfaceWidget::ScrollBy(int dx, int dy) {
  if (surface_.ScrollBy(dx, dy).IsEmpty()) return;
  update();
  SchedulePaint();
}

void TSurfaceWidget::Update() {
  if (!painting_) RunPaint();
}

void TSurfaceWidget::Repaint() {
  surface_.InvalidateAll();
  Update();
}

void TSurfaceWidget::Flush() { repaint(); }

void TSurfaceWidget::Present() { update(); }

void TSurfaceWidget::SchedulePaint() {
  if (paintQueued_) return;
  paintQueued_ = true;
  QCoreApplication::postEvent(this, new QEvent(QEvent::Type(SurfacePaintEventType())));
}

void TSurfaceWidget::RunPaint() {
  if (painting_) {
    SchedulePaint();
    return;
  }
  ApplyPendingResize();
  if (!surface_.HasInvalid() || surface_.Image().isNull()) return;
  painting_ = true;
  TCanvas& canvas = surface_.Canvas();
  const TRect clip = surface_.TakeInvalid(true);
  canvas.SetOrigin(0, 0);
  canvas.SetClipRect(clip);
  pictureDrawn_ = false;
  try {
    TInputHold hold(window());
    if (OnPaint) OnPaint(canvas, clip);
  } catch (...) {
    canvas.ResetClip();
    painting_ = false;
    update(ToWidget(clip));
    throw;
  }
  canvas.ResetClip();
  painting_ = false;
  painted_ = painted_ || pictureDrawn_;
  update(ToWidget(clip));
  ApplyPendingResize();
}

double TSurfaceWidget::Ratio() const {
  const double r = devicePixelRatioF();
  return r > 0 ? r : 1;
}

QSize TSurfaceWidget::DeviceSize() const {
  const double r = Ratio();
  if (r == 1) return size();
  return QSize(int(std::lround(width() * r)), int(std::lround(height() * r)));
}

QPoint TSurfaceWidget::ToDevice(const QPointF& position) const {
  const double r = Ratio();
  if (r == 1) return position.toPoint();
  return QPoint(int(std::floor(position.x() * r)), int(std::floor(position.y() * r)));
}

QRect TSurfaceWidget::ToWidget(const TRect& d) const {
  const double r = surface_.DeviceScale();
  if (r == 1) return d.ToQRect();
  const int left = int(std::floor(d.Left / r)), top = int(std::floor(d.Top / r));
  const int right = int(std::ceil(d.Right / r)), bottom = int(std::ceil(d.Bottom / r));
  return QRect(left, top, right - left, bottom - top);
}

QPoint TSurfaceWidget::ToWidget(QPoint p) const {
  const double r = surface_.DeviceScale();
  if (r == 1) return p;
  return QPoint(int(std::floor(p.x() / r)), int(std::floor(p.y() / r)));
}

void TSurfaceWidget::ApplyPendingResize() {
  if (painting_) return;
  const double ratio = Ratio();
  const QSize deviceSize = DeviceSize();
  if (!resizePending_ && surface_.Size() == deviceSize && surface_.DeviceScale() == ratio) return;
  resizePending_ = false;
  surface_.SetDeviceScale(ratio);
  surface_.Resize(deviceSize);
  if (OnResized) OnResized(deviceSize);
  if (surface_.HasInvalid()) SchedulePaint();
}

bool TSurfaceWidget::event(QEvent* e) {
  if (e->type() == SurfacePaintEventType()) {
    paintQueued_ = false;
    RunPaint();
    return true;
  }
  // Moved to a screen of another device pixel ratio: the surface follows.
  if (e->type() == QEvent::ScreenChangeInternal) {
    resizePending_ = true;
    ApplyPendingResize();
  }
  return QWidget::event(e);
}

void TSurfaceWidget::paintEvent(QPaintEvent* e) {
  // While drawing threads write into the surface it is not read; the paint's end shows it.
  if (surface_.Canvas().Recording()) return;
  QPainter p(this);
  const QRect r = e->rect();
  p.setCompositionMode(QPainter::CompositionMode_Source);
  const double ratio = surface_.DeviceScale();
  if (ratio == 1) {
    if (!surface_.Image().isNull() &&
        !CopyIntoPainterImage(p, surface_.Image(), e->region(), surface_.EraseThreads(),
                              surface_.ThreadStarter()))
      p.drawImage(r.topLeft(), surface_.Image(), r);
  } else if (!surface_.Image().isNull()) {
    // Device pixels one to one onto the screen's device pixels.
    const QRectF source(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio);
    p.drawImage(QRectF(r), surface_.Image(), source);
  }
  // Whatever the surface does not cover yet (a resize held back during a paint).
  const QRegion rest = QRegion(r) - QRegion(ToWidget(surface_.Bounds()));
  for (const QRect& q : rest) p.fillRect(q, ToQColor(surface_.Background()));
  // A window too large for the memory says so where its map would be.
  if (const QSize unmet = surface_.UnmetSize(); !unmet.isEmpty() && surface_.Image().isNull()) {
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(Qt::black);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(NoRoomForPicture(unmet)));
  }
  // Shown on a screen of another ratio than the surface was made for.
  if (Ratio() != ratio) {
    resizePending_ = true;
    SchedulePaint();
  } else if (!firstShown_ && painted_ && !surface_.HasInvalid() && !surface_.Image().isNull() &&
             e->region().contains(rect())) {
    firstShown_ = std::chrono::steady_clock::now();
  }
}

void TSurfaceWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // While a paint draws into the surface it keeps its size; the paint's end applies it.
  resizePending_ = true;
  ApplyPendingResize();
}

void TSurfaceWidget::mousePressEvent(QMouseEvent* e) {
  if (OnMousePress)
    OnMousePress(*e);
  else
    QWidget::mousePressEvent(e);
}

void TSurfaceWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (OnMouseRelease)
    OnMouseRelease(*e);
  else
    QWidget::mouseReleaseEvent(e);
}

void TSurfaceWidget::mouseMoveEvent(QMouseEvent* e) {
  if (OnMouseMove)
    OnMouseMove(*e);
  else
    QWidget::mouseMoveEvent(e);
}

void TSurfaceWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (OnMouseDoubleClick)
    OnMouseDoubleClick(*e);
  else
    QWidget::mouseDoubleClickEvent(e);
}

void TSurfaceWidget::wheelEvent(QWheelEvent* e) {
  if (OnWheel)
    OnWheel(*e);
  else
    QWidget::wheelEvent(e);
}

void TSurfaceWidget::keyPressEvent(QKeyEvent* e) {
  if (OnKeyPress)
    OnKeyPress(*e);
  else
    QWidget::keyPressEvent(e);
}

void TSurfaceWidget::keyReleaseEvent(QKeyEvent* e) {
  if (OnKeyRelease)
    OnKeyRelease(*e);
  else
    QWidget::keyReleaseEvent(e);
}

void TSurfaceWidget::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  if (OnMouseLeave) OnMouseLeave();
}

}  // namespace qx
