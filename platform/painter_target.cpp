#include "platform/painter_target.h"

#include "platform/font_faces.h"

#include <QPaintDevice>
#include <QPaintEngine>

#include <algorithm>
#include <cmath>

namespace qx {

TPainterTarget::TPainterTarget(const TCanvas& canvas) : canvas_(canvas), s_(canvas.Snapshot()) {
  points_.reserve(8192);
}

bool TPainterTarget::Begin(QPaintDevice* device) {
  if (!painter_.begin(device)) return false;
  ResetPainterState();
  return true;
}

void TPainterTarget::End() {
  if (painter_.isActive()) painter_.end();
  InvalidateState();
}

void TPainterTarget::ResetPainterState() {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, false);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter_.setBackgroundMode(Qt::TransparentMode);
  painter_.resetTransform();
  painter_.setClipping(false);
  InvalidateState();
}

void TPainterTarget::InvalidateState() {
  appliedPenValid_ = false;
  appliedBrushValid_ = false;
  appliedModeValid_ = false;
  appliedFontSerial_ = 0;
}

void TPainterTarget::Sync() {
  ApplyMode(s_.penMode);
  ApplyPen();
  ApplyBrush();
}

// ---- state application

void TPainterTarget::ApplyMode(TPenMode mode) {
  if (appliedModeValid_ && appliedMode_ == mode) return;
  appliedMode_ = mode;
  appliedModeValid_ = true;
  QPaintEngine* engine = painter_.paintEngine();
  if (mode == pmNotXor && engine && engine->hasFeature(QPaintEngine::RasterOpModes))
    painter_.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  else
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TPainterTarget::ApplyPen() {
  const TCanvas::PenState& pen = s_.pen;
  if (appliedPenValid_ && appliedPen_ == pen) return;
  appliedPen_ = pen;
  appliedPenValid_ = true;
  if (pen.style == psClear) {
    appliedQPen_ = QPen(Qt::NoPen);
    painter_.setPen(appliedQPen_);
    return;
  }
  const QColor color = ToQColor(pen.color);
  const bool thin = pen.width <= 1;
  // The thinnest line is one pixel of the design: one device pixel on every device
  // at ratio 1. Dash lengths are in pen widths, so they grow with it.
  const int thinWidth = std::max(1, canvas_.Scaled(1));
  if (thin && (pen.style == psSolid || pen.style == psInsideFrame)) {
    // The flat cap leaves the end point undrawn, as the figures expect.
    QPen p(color, thinWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setCosmetic(true);
    appliedQPen_ = p;
    painter_.setPen(p);
    return;
  }
  QPen p(color, thin ? thinWidth : canvas_.Scaled(pen.width));
  p.setCosmetic(thin);
  if (pen.style == psSolid || pen.style == psInsideFrame) {
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
  } else {
    // Dash lengths in pixels for the thin pen, in pen widths for wide ones.
    QList<qreal> dashes;
    switch (pen.style) {
      case psDash: dashes = thin ? QList<qreal>{18, 6} : QList<qreal>{3, 1}; break;
      case psDot: dashes = thin ? QList<qreal>{3, 3} : QList<qreal>{1, 1}; break;
      case psDashDot: dashes = thin ? QList<qreal>{9, 6, 3, 6} : QList<qreal>{3, 1, 1, 1}; break;
      default: dashes = thin ? QList<qreal>{9, 3, 3, 3, 3, 3} : QList<qreal>{3, 1, 1, 1, 1, 1}; break;
    }
    p.setDashPattern(dashes);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(thin ? Qt::MiterJoin : Qt::RoundJoin);
  }
  appliedQPen_ = p;
  painter_.setPen(p);
}

void TPainterTarget::ApplyBrush() {
  const TCanvas::BrushState& b = s_.brush;
  if (appliedBrushValid_ && appliedBrush_ == b &&
      (b.style != bsPattern || appliedBrushTextColor_ == s_.textColor))
    return;
  appliedBrush_ = b;
  appliedBrushTextColor_ = s_.textColor;
  appliedBrushValid_ = true;
  const QColor color = ToQColor(b.color);
  QBrush brush;
  switch (b.style) {
    case bsSolid: brush = QBrush(color, Qt::SolidPattern); break;
    case bsClear: brush = QBrush(Qt::NoBrush); break;
    case bsHorizontal: brush = QBrush(color, Qt::HorPattern); break;
    case bsVertical: brush = QBrush(color, Qt::VerPattern); break;
    // Forward diagonal runs from top-left down to bottom-right, backward the other way.
    case bsFDiagonal: brush = QBrush(color, Qt::FDiagPattern); break;
    case bsBDiagonal: brush = QBrush(color, Qt::BDiagPattern); break;
    case bsCross: brush = QBrush(color, Qt::CrossPattern); break;
    case bsDiagCross: brush = QBrush(color, Qt::DiagCrossPattern); break;
    case bsPattern:
      brush = b.pattern ? b.pattern->BrushFor(s_.textColor) : QBrush(color, Qt::SolidPattern);
      break;
  }
  // Hatches and patterns keep their size in the design: each of their pixels becomes a
  // block of device pixels, anchored where they are at ratio 1. Qt draws its hatches
  // at the device's resolution whatever the brush's transform, so they become
  // textures of their ratio-1 picture first.
  const double scale = canvas_.DeviceScale();
  if (scale != 1 && b.style != bsSolid && b.style != bsClear) {
    if (brush.style() != Qt::TexturePattern) brush = HatchTexture(brush);
    brush.setTransform(QTransform::fromScale(scale, scale));
  }
  painter_.setBrush(brush);
}

QBrush TPainterTarget::HatchTexture(const QBrush& hatch) {
  const QRgb color = hatch.color().rgb();
  for (const HatchTile& t : hatchTiles_)
    if (t.style == hatch.style() && t.color == color) return t.brush;
  // One period of every hatch is 8 x 8 pixels; the background stays transparent.
  QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
  tile.fill(Qt::transparent);
  {
    QPainter p(&tile);
    p.fillRect(tile.rect(), hatch);
  }
  constexpr std::size_t kMaxTiles = 64;
  if (hatchTiles_.size() >= kMaxTiles) hatchTiles_.erase(hatchTiles_.begin());
  hatchTiles_.push_back(HatchTile{hatch.style(), color, QBrush(tile)});
  return hatchTiles_.back().brush;
}

// ---- font

const TPainterTarget::CachedFont& TPainterTarget::SelectFont() {
  const TCanvas::FontState& f = s_.font;
  const int ppi = canvas_.PixelsPerInch();
  int pixelSize = int(std::lround(double(f.size) * ppi / 72.0));
  if (pixelSize < 1) pixelSize = 1;
  const TFontStyles style = f.style & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
  CachedFont* found = nullptr;
  for (auto& c : fontCache_)
    if (c->pixelSize == pixelSize && c->style == style && c->name == f.name) {
      found = c.get();
      break;
    }
  QPaintDevice* device = canvas_.Device();
  if (!found) {
    QFont font(ResolveFontFamily(f.name));
    font.setPixelSize(pixelSize);
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setUnderline(style & fsUnderline);
    font.setStrikeOut(style & fsStrikeOut);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    font.setKerning(false);
    auto entry =
        std::make_unique<CachedFont>(CachedFont{nextFontSerial_++, f.name, pixelSize, style, font,
                                                device ? QFontMetrics(font, device) : QFontMetrics(font)});
    constexpr std::size_t kCacheSize = 16;
    if (fontCache_.size() < kCacheSize) {
      fontCache_.push_back(std::move(entry));
      found = fontCache_.back().get();
    } else {
      fontCache_[fontCacheNext_] = std::move(entry);
      found = fontCache_[fontCacheNext_].get();
      fontCacheNext_ = (fontCacheNext_ + 1) % kCacheSize;
    }
  }
  if (device && appliedFontSerial_ != found->serial) {
    painter_.setFont(found->font);
    appliedFontSerial_ = found->serial;
  }
  return *found;
}

// ---- primitives

void TPainterTarget::SetPixel(int x, int y, TColor c) {
  const int dx = x + s_.origin.x();
  const int dy = y + s_.origin.y();
  const TRect& clip = s_.clipDevice;
  if (s_.clipped && (dx < clip.Left || dx >= clip.Right || dy < clip.Top || dy >= clip.Bottom)) return;
  // Straight into the image when nothing else could be sharing its pixels.
  QImage* image = canvas_.Image();
  if (image && image->isDetached() &&
      (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32 ||
       image->format() == QImage::Format_ARGB32_Premultiplied)) {
    if (dx < 0 || dy < 0 || dx >= image->width() || dy >= image->height()) return;
    reinterpret_cast<QRgb*>(image->scanLine(dy))[dx] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    return;
  }
  ApplyMode(pmCopy);
  painter_.fillRect(QRect(x, y, 1, 1), ToQColor(c));
}

// Qt cuts a broken line into dashes and strokes each dash with the stroker it strokes
// solid lines with, and that stroker keeps from the last solid line whether a figure is
// to be kept open: a dash whose ends meet is closed with a join after a solid polygon,
// left with two flat ends after a solid polyline. What came last differs from paint to
// paint of the same picture (a band skips the lines that miss it, a first paint after a
// resize has stroked nothing yet), so that a dash could gain or lose a pixel. A stroke of
// the same kind far outside the device settles it: nothing is drawn, and every dash is
// stroked as the solid line or figure under it would be.
void TPainterTarget::SettleDashStroker(bool open) {
  // The thinnest pen on an ordinary screen is Qt's one-pixel line, which has a stroker of
  // its own.
  if (!IsBroken(s_.pen.style) || (s_.pen.width <= 1 && canvas_.Scaled(1) <= 1)) return;
  // Other engines (PDF, printers) stroke in their own way and would keep the figure.
  const QPaintEngine* engine = painter_.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return;
  static const QPen settler(Qt::black, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  const QPoint far(-64 - s_.origin.x(), -64 - s_.origin.y());
  const QPoint figure[3] = {far, far + QPoint(4, 0), far + QPoint(0, 4)};
  const QBrush brush = painter_.brush();
  painter_.setPen(settler);
  if (open) {
    painter_.drawPolyline(figure, 3);
  } else {
    painter_.setBrush(Qt::NoBrush);
    painter_.drawPolygon(figure, 3);
    painter_.setBrush(brush);
  }
  painter_.setPen(appliedQPen_);
}

// A broken pen over a brush that is not clear paints its gaps in the brush colour
// (white for a pattern, whose brush colour is white): the figure is stroked once
// solid in that colour, and the dashes go over it.
template <class Draw>
void TPainterTarget::StrokeWithGaps(Draw draw) {
  const bool thin = s_.pen.width <= 1;
  QPen gaps(ToQColor(s_.brush.color), thin ? std::max(1, canvas_.Scaled(1)) : canvas_.Scaled(s_.pen.width),
            Qt::SolidLine, Qt::FlatCap, thin ? Qt::MiterJoin : Qt::RoundJoin);
  gaps.setCosmetic(thin);
  painter_.setPen(gaps);
  appliedPenValid_ = false;
  draw();
  ApplyPen();
}

void TPainterTarget::Convert(const TPoint* points, int count) {
  points_.resize(std::size_t(count));
  for (int i = 0; i < count; ++i) points_[std::size_t(i)] = QPoint(points[i].x, points[i].y);
}

void TPainterTarget::Polyline(const TPoint* points, int count) {
  Convert(points, count);
  ApplyMode(s_.penMode);
  if (s_.PaintsGaps()) StrokeWithGaps([&] { painter_.drawPolyline(points_.data(), count); });
  ApplyPen();
  if (StrokesNearClipOnly()) {
    StrokeNearClip(count);
    return;
  }
  if (DashesNearClipOnly() && StrokeDashesNearClip(count)) return;
  SettleDashStroker(true);
  painter_.drawPolyline(points_.data(), count);
}

bool TPainterTarget::RastersDevicePixels() const {
  const QPaintEngine* engine = painter_.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return false;
  const QTransform& t = painter_.deviceTransform();
  return t.type() <= QTransform::TxTranslate && t.dx() == s_.origin.x() && t.dy() == s_.origin.y();
}

bool TPainterTarget::DashesNearClipOnly() const {
  const TCanvas::PenState& pen = s_.pen;
  if (!IsBroken(pen.style) || pen.width <= 1 || s_.penMode != pmCopy || appliedQPen_.isCosmetic())
    return false;
  return RastersDevicePixels();
}

// Qt dashes a wide broken line across the whole device and strokes every dash it cut
// wherever the clip is, so each band of the picture pays for all the dashes of the line.
// The dashes are cut here as Qt cuts them (see TDashes), and those whose outline can reach
// the clip's rows, within the pen's width of their points, are stroked as one path with the
// solid pen Qt strokes each dash with: the same outlines filled together, as Qt fills
// them, less some that lie wholly in other rows. False when Qt is to stroke the line.
bool TPainterTarget::StrokeDashesNearClip(int count) {
  const QSize device(canvas_.DeviceWidth(), canvas_.DeviceHeight());
  const TRect deviceRect{0, 0, device.width(), device.height()};
  const TRect clip = s_.clipped ? IntersectRect(s_.clipDevice, deviceRect) : deviceRect;
  // A clip of every row leaves no dash out: Qt strokes the line as fast itself.
  if (clip.Top <= 0 && clip.Bottom >= device.height()) return false;
  if (clip.IsEmpty()) return true;
  const QRectF deviceInPoints(-s_.origin.x(), -s_.origin.y(), device.width(), device.height());
  const qreal width = appliedQPen_.widthF();
  if (!dashes_.Cut(points_.data(), count, width, appliedQPen_.dashPattern(), deviceInPoints)) return false;
  const qreal reach = width + 2;
  const qreal top = clip.Top - s_.origin.y() - reach, bottom = clip.Bottom - s_.origin.y() + reach;
  dashPath_.clear();
  // A path of nothing but separate two-point lines would be stroked by Qt's line rasterizer,
  // which puts edges otherwise than its stroker; a bend above the device keeps the path a
  // path whatever dashes are left.
  const qreal above = deviceInPoints.top() - width - 16;
  dashPath_.moveTo(deviceInPoints.left(), above);
  dashPath_.lineTo(deviceInPoints.left() + 1, above);
  dashPath_.lineTo(deviceInPoints.left() + 2, above);
  const QPointF* p = dashes_.Points();
  for (int i = 0; i < dashes_.Count(); ++i) {
    if (!dashes_.ReachesRows(i, top, bottom)) continue;
    const int from = dashes_.Start(i), to = dashes_.Start(i + 1);
    dashPath_.moveTo(p[from]);
    for (int k = from + 1; k < to; ++k) dashPath_.lineTo(p[k]);
  }
  if (dashPath_.elementCount() == 3) return true;
  if (solidDashPen_.color() != appliedQPen_.color() || solidDashPen_.widthF() != width ||
      solidDashPen_.style() != Qt::SolidLine) {
    solidDashPen_ = appliedQPen_;
    solidDashPen_.setStyle(Qt::SolidLine);
  }
  const QBrush brush = painter_.brush();
  painter_.setBrush(Qt::NoBrush);
  painter_.setPen(solidDashPen_);
  painter_.drawPath(dashPath_);
  painter_.setBrush(brush);
  painter_.setPen(appliedQPen_);
  return true;
}

bool TPainterTarget::StrokesNearClipOnly() const {
  const TCanvas::PenState& pen = s_.pen;
  if ((pen.style != psSolid && pen.style != psInsideFrame) || pen.width <= 1 || s_.penMode != pmCopy)
    return false;
  return RastersDevicePixels();
}

// Qt strokes a wide line with round ends as one outline of the whole line and fills it,
// so a line that crosses the clip (a band of the picture, or the window of a close view)
// costs its full length however little of it is seen. Segments far from the clip can be
// left out without changing a pixel in it: the outline of a segment, with its round ends
// and joins, lies within half the pen width of it, and a line cut where it leaves two
// such segments behind keeps every edge that crosses the clip and its winding there. The
// line is cut only at a vertex between two far segments of non-zero length, so that the
// join there, which depends on both, is far too; pieces without a near segment are left
// out. A line whose ends meet is joined there by Qt, and is cut only when that join is
// far as well.
void TPainterTarget::StrokeNearClip(int count) {
  const TRect device{0, 0, canvas_.DeviceWidth(), canvas_.DeviceHeight()};
  const TRect clip = s_.clipped ? IntersectRect(s_.clipDevice, device) : device;
  if (clip.IsEmpty()) return;
  const int reach = canvas_.Scaled(s_.pen.width) + 2;
  // The clip in the points' coordinates, grown by the reach of the pen.
  const int left = clip.Left - s_.origin.x() - reach, right = clip.Right - s_.origin.x() + reach;
  const int top = clip.Top - s_.origin.y() - reach, bottom = clip.Bottom - s_.origin.y() + reach;
  const QPoint* p = points_.data();
  const int segments = count - 1;
  farSegments_.resize(std::size_t(segments));
  bool anyFar = false;
  for (int i = 0; i < segments; ++i) {
    const QPoint a = p[i], b = p[i + 1];
    const bool far = std::max(a.x(), b.x()) < left || std::min(a.x(), b.x()) >= right ||
                     std::max(a.y(), b.y()) < top || std::min(a.y(), b.y()) >= bottom;
    farSegments_[std::size_t(i)] = far;
    anyFar |= far;
  }
  if (!anyFar) {
    StrokeRun(p, count);
    return;
  }
  // Vertex k lies between segments k - 1 and k.
  auto cuttable = [&](int k, int before, int after) {
    return farSegments_[std::size_t(before)] && farSegments_[std::size_t(after)] && p[before] != p[k] &&
           p[k] != p[after + 1];
  };
  if (p[0] == p[count - 1] && !cuttable(0, segments - 1, 0)) {
    // A ring whose closing join is near is stroked whole, or not at all when it is far.
    bool allFar = true;
    for (int i = 0; i < segments && allFar; ++i) allFar = farSegments_[std::size_t(i)];
    if (!allFar) StrokeRun(p, count);
    return;
  }
  int start = 0;
  bool near = false;
  for (int k = 1; k < count; ++k) {
    near |= !farSegments_[std::size_t(k - 1)];
    if (k == count - 1 || cuttable(k, k - 1, k)) {
      if (near) StrokeRun(p + start, k - start + 1);
      start = k;
      near = false;
    }
  }
}

// Fills the outline Qt's stroker would make for the run, put together from joins and
// caps kept between lines (see TRoundStroke), with the pen's colour and the winding
// rule, as Qt fills its stroke; lines it does not take are stroked by Qt.
void TPainterTarget::StrokeRun(const QPoint* p, int count) {
  const QSize device(canvas_.DeviceWidth(), canvas_.DeviceHeight());
  if (!roundStroke_.Outline(p, count, canvas_.Scaled(s_.pen.width), s_.origin, device, outline_)) {
    painter_.drawPolyline(p, count);
    return;
  }
  const QColor color = appliedQPen_.color();
  if (strokeBrush_.style() != Qt::SolidPattern || strokeBrush_.color() != color) strokeBrush_ = QBrush(color);
  const QBrush brush = painter_.brush();
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(strokeBrush_);
  painter_.drawPolygon(outline_.data(), int(outline_.size()), Qt::WindingFill);
  painter_.setBrush(brush);
  painter_.setPen(appliedQPen_);
}

void TPainterTarget::Polygon(const TPoint* points, int count) {
  Convert(points, count);
  ApplyMode(s_.penMode);
  ApplyBrush();
  if (s_.PaintsGaps()) {
    // Filled with the gap stroke, then outlined with the dashes alone.
    StrokeWithGaps([&] { painter_.drawPolygon(points_.data(), count, Qt::OddEvenFill); });
    painter_.setBrush(Qt::NoBrush);
    appliedBrushValid_ = false;
    SettleDashStroker(false);
    painter_.drawPolygon(points_.data(), count, Qt::OddEvenFill);
    return;
  }
  ApplyPen();
  SettleDashStroker(false);
  if (FillsNearClipOnly()) count = DropFarRuns(count);
  painter_.drawPolygon(points_.data(), count, Qt::OddEvenFill);
}

bool TPainterTarget::FillsNearClipOnly() const {
  if (s_.pen.style != psClear || s_.brush.style == bsClear) return false;
  return RastersDevicePixels();
}

// Qt fills a polygon row by row, each row from the edges that cross it, but converts and
// sorts every edge of the polygon first, wherever it lies; a band of the picture, or the
// window of a close view, pays for the whole outline of a large area. A run of vertices
// that all lie above the clip's rows (or all below them) can be replaced by its first and
// last vertex: the edges inside the run cross none of the clip's rows, and neither does
// the straight edge that takes their place, so every row of the clip keeps the same
// crossings and the same pixels. Polygons far enough off the device for Qt to clip
// their outline itself are left whole.
int TPainterTarget::DropFarRuns(int count) {
  constexpr int kMinPoints = 64;  // smaller ones cost little either way
  constexpr int kLimit = 30000;   // device pixels, well inside what Qt converts unclipped
  if (count < kMinPoints) return count;
  const TRect device{0, 0, canvas_.DeviceWidth(), canvas_.DeviceHeight()};
  const TRect clip = s_.clipped ? IntersectRect(s_.clipDevice, device) : device;
  if (clip.IsEmpty()) return count;
  // The clip's rows in the points' coordinates, with a pixel to spare either side.
  const int top = clip.Top - s_.origin.y() - 2, bottom = clip.Bottom - s_.origin.y() + 2;
  const int limitLeft = -kLimit - s_.origin.x(), limitRight = kLimit - s_.origin.x();
  const int limitTop = -kLimit - s_.origin.y(), limitBottom = kLimit - s_.origin.y();
  QPoint* p = points_.data();
  farSegments_.resize(std::size_t(count));
  int dropped = 0;
  for (int i = 0; i < count; ++i) {
    const QPoint q = p[i];
    if (q.x() < limitLeft || q.x() > limitRight || q.y() < limitTop || q.y() > limitBottom) return count;
    farSegments_[std::size_t(i)] = char(q.y() < top ? 1 : q.y() > bottom ? 2 : 0);
  }
  for (int i = 1; i + 1 < count; ++i) {
    const char side = farSegments_[std::size_t(i)];
    dropped +=
        side != 0 && farSegments_[std::size_t(i) - 1] == side && farSegments_[std::size_t(i) + 1] == side;
  }
  // Qt takes a polygon of four or five points for a rectangle and fills it another way.
  if (dropped == 0 || count - dropped <= 5) return count;
  int kept = 1;
  for (int i = 1; i + 1 < count; ++i) {
    const char side = farSegments_[std::size_t(i)];
    if (side != 0 && farSegments_[std::size_t(i) - 1] == side && farSegments_[std::size_t(i) + 1] == side)
      continue;
    p[kept++] = p[i];
  }
  p[kept++] = p[count - 1];
  return kept;
}

namespace {
// The geometry that strokes a figure over the pixels x1..x2-1, y1..y2-1: a stroked
// QRect covers its width plus one pixel with the thin pen; a wide pen kept inside
// the bounds is centred half its width in from them.
QRect FigureRect(int x1, int y1, int x2, int y2, int insideWidth) {
  if (insideWidth > 1) {
    const int half = insideWidth / 2;
    return QRect(x1 + half, y1 + half, std::max(0, x2 - x1 - insideWidth),
                 std::max(0, y2 - y1 - insideWidth));
  }
  return QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
}
}  // namespace

bool TPainterTarget::BeginFigure(int& x1, int& y1, int& x2, int& y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return false;
  ApplyMode(s_.penMode);
  ApplyPen();
  ApplyBrush();
  return true;
}

void TPainterTarget::Rectangle(int x1, int y1, int x2, int y2) {
  if (!BeginFigure(x1, y1, x2, y2)) return;
  if (s_.pen.style == psClear) {
    if (s_.brush.style != bsClear) painter_.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), painter_.brush());
    return;
  }
  const QRect r =
      FigureRect(x1, y1, x2, y2, s_.pen.style == psInsideFrame ? canvas_.Scaled(s_.pen.width) : 0);
  if (s_.PaintsGaps()) {
    StrokeWithGaps([&] { painter_.drawRect(r); });
    painter_.setBrush(Qt::NoBrush);
    appliedBrushValid_ = false;
  }
  SettleDashStroker(false);
  painter_.drawRect(r);
}

void TPainterTarget::Ellipse(int x1, int y1, int x2, int y2) {
  if (!BeginFigure(x1, y1, x2, y2)) return;
  const QRect r =
      FigureRect(x1, y1, x2, y2, s_.pen.style == psInsideFrame ? canvas_.Scaled(s_.pen.width) : 0);
  if (s_.PaintsGaps()) {
    StrokeWithGaps([&] { painter_.drawEllipse(r); });
    painter_.setBrush(Qt::NoBrush);
    appliedBrushValid_ = false;
  }
  SettleDashStroker(false);
  painter_.drawEllipse(r);
}

void TPainterTarget::FillRect(const TRect& r) {
  ApplyMode(s_.penMode);
  ApplyBrush();
  if (s_.brush.style == bsClear) return;
  painter_.fillRect(r.ToQRect(), painter_.brush());
}

void TPainterTarget::Line(QPoint from, QPoint to) {
  ApplyMode(s_.penMode);
  const QPoint line[2] = {from, to};
  if (s_.PaintsGaps()) StrokeWithGaps([&] { painter_.drawPolyline(line, 2); });
  ApplyPen();
  SettleDashStroker(true);
  painter_.drawPolyline(line, 2);
}

void TPainterTarget::Text(int x, int y, const QString& text) {
  const CachedFont& f = SelectFont();
  // Drawn from the face loaded once for every size where it can be.
  const QRawFont* face = TFontFaces::At(f.font, canvas_.Device());
  TFaceText laid;
  const bool fromFace = face && TFontFaces::Layout(*face, text, f.font.underline(), f.font.strikeOut(), laid);
  const int width = fromFace ? qRound(laid.width) : f.metrics.horizontalAdvance(text);
  const int ascent = fromFace ? qRound(face->ascent()) : f.metrics.ascent();
  const int descent = fromFace ? qRound(face->descent()) : f.metrics.descent();

  const unsigned align = s_.font.align;
  int dx = 0;
  switch (align & 6) {
    case TA_CENTER: dx = -width / 2; break;
    case TA_RIGHT: dx = -width; break;
    default: break;
  }
  int baseline = 0;
  switch (align & 24) {
    case TA_BASELINE: baseline = 0; break;
    case TA_BOTTOM: baseline = -descent; break;
    default: baseline = ascent; break;
  }

  ApplyMode(s_.penMode);
  const int turn = ((s_.font.escapement % 3600) + 3600) % 3600;
  const QTransform saved = painter_.transform();
  int ox = x;
  int oy = y;
  if (turn != 0) {
    painter_.translate(x, y);
    painter_.rotate(-turn / 10.0);
    ox = 0;
    oy = 0;
  }
  if (s_.brush.style != bsClear) {
    painter_.fillRect(QRect(ox + dx, oy + baseline - ascent, width, ascent + descent),
                      ToQColor(s_.brush.color));
  }
  painter_.setPen(ToQColor(s_.fontColor));
  appliedPenValid_ = false;
  if (fromFace && TFontFaces::DrawsAsQFont(laid, painter_.transform())) {
    if (turn != 0)
      if (const QRawFont* own = TFontFaces::Turned(f.font, *face, painter_.transform()))
        laid.run.setRawFont(*own);
    TFontFaces::Draw(painter_, QPointF(ox + dx, oy + baseline), laid);
  } else
    painter_.drawText(QPoint(ox + dx, oy + baseline), text);
  if (turn != 0) painter_.setTransform(saved);
}

// ---- images

void TPainterTarget::CopyRect(const TRect& dest, const QImage& src, const TRect& srcRect) {
  ApplyMode(pmCopy);
  const QPainter::CompositionMode mode = painter_.compositionMode();
  painter_.setCompositionMode(QPainter::CompositionMode_Source);
  if (&src == canvas_.Image()) {
    // Copying within one image: take the source out first.
    const QImage part = src.copy(srcRect.ToQRect());
    painter_.drawImage(dest.ToQRect(), part);
  } else {
    painter_.drawImage(dest.ToQRect(), src, srcRect.ToQRect());
  }
  painter_.setCompositionMode(mode);
}

void TPainterTarget::DrawImage(int x, int y, const QImage& image) {
  ApplyMode(pmCopy);
  painter_.drawImage(QPoint(x, y), image);
}

void TPainterTarget::StretchImage(const TRect& dest, const QImage& image) {
  ApplyMode(pmCopy);
  painter_.drawImage(dest.ToQRect(), image);
}

}  // namespace qx
