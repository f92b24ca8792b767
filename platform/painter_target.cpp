#include "platform/painter_target.h"

#include "platform/font_faces.h"
#include "platform/halo_band.h"

#include <QPaintDevice>
#include <QPaintEngine>

#include <algorithm>
#include <cmath>

namespace qx {

namespace {
// The dash patterns of the broken styles: lengths in pixels for the thin pen, in pen
// widths for wide ones.
const QList<qreal>& ThinPattern(TPenStyle style) {
  static const QList<qreal> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
  return style == psDash ? dash : style == psDot ? dot : style == psDashDot ? dashDot : dashDotDot;
}
const QList<qreal>& WidePattern(TPenStyle style) {
  static const QList<qreal> dash{3, 1}, dot{1, 1}, dashDot{3, 1, 1, 1}, dashDotDot{3, 1, 1, 1, 1, 1};
  return style == psDash ? dash : style == psDot ? dot : style == psDashDot ? dashDot : dashDotDot;
}
}  // namespace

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
    p.setDashPattern(thin ? ThinPattern(pen.style) : WidePattern(pen.style));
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
  if (StrokesOwnOutline()) {
    StrokeOwnOutline(points_.data(), count);
    return;
  }
  if (s_.PaintsGaps()) StrokeWithGaps([&] { painter_.drawPolyline(points_.data(), count); });
  ApplyPen();
  SettleDashStroker(true);
  painter_.drawPolyline(points_.data(), count);
}

bool TPainterTarget::RastersDevicePixels() const {
  const QPaintEngine* engine = painter_.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return false;
  const QTransform& t = painter_.deviceTransform();
  return t.type() <= QTransform::TxTranslate && t.dx() == s_.origin.x() && t.dy() == s_.origin.y();
}

bool TPainterTarget::StrokesOwnOutline() const {
  const TCanvas::PenState& pen = s_.pen;
  if (pen.style == psClear || pen.width <= 1 || s_.penMode != pmCopy) return false;
  return RastersDevicePixels();
}

// A wide line is the union of convex pieces (see TRoundStroke), and a broken one the
// union of its dashes' pieces, the dashes cut from the whole line (see TDashes): both
// depend on the line and the device alone. A piece that cannot reach the clip covers no
// pixel in it, so the paint leaves it out: a line crossing the clip (a band of the
// picture, the window of a close view) costs what is seen of it, and every band shows
// the pixels of the whole picture. A broken pen over a brush that is not clear paints
// its gaps first: the whole line with flat ends in the brush colour (white for a
// pattern, whose brush colour is white), the dashes over it.
void TPainterTarget::StrokeOwnOutline(const QPoint* points, int count) {
  const TRect deviceRect{0, 0, canvas_.DeviceWidth(), canvas_.DeviceHeight()};
  const TRect clip = s_.clipped ? IntersectRect(s_.clipDevice, deviceRect) : deviceRect;
  if (clip.IsEmpty() || count < 1) return;
  const double ox = s_.origin.x(), oy = s_.origin.y();
  const QRectF device(-ox, -oy, deviceRect.Right, deviceRect.Bottom);
  const QRectF seen(clip.Left - ox, clip.Top - oy, clip.Width(), clip.Height());
  const double width = canvas_.Scaled(s_.pen.width);
  pointsF_.resize(std::size_t(count));
  for (int i = 0; i < count; ++i) pointsF_[std::size_t(i)] = QPointF(points[i]);
  const bool broken = IsBroken(s_.pen.style);
  if (broken && s_.PaintsGaps()) {
    stroke_.Begin(width, device, seen, outline_);
    stroke_.Add(pointsF_.data(), count, TRoundStroke::Ends::Flat);
    FillOutline(ToQColor(s_.brush.color));
  }
  stroke_.Begin(width, device, seen, outline_);
  if (!broken) {
    stroke_.Add(pointsF_.data(), count, TRoundStroke::Ends::Round);
  } else {
    dashes_.Cut(points, count, width, WidePattern(s_.pen.style), device);
    const double reach = width / 2 + 1;
    const QRectF near = seen.adjusted(-reach, -reach, reach, reach);
    const QPointF* p = dashes_.Points();
    for (int i = 0; i < dashes_.Count(); ++i) {
      const QRectF& b = dashes_.Bounds(i);
      if (b.right() < near.left() || b.left() > near.right() || b.bottom() < near.top() ||
          b.top() > near.bottom())
        continue;
      stroke_.Add(p + dashes_.Start(i), dashes_.Start(i + 1) - dashes_.Start(i), TRoundStroke::Ends::Flat);
    }
  }
  FillOutline(ToQColor(s_.pen.color));
}

void TPainterTarget::FillOutline(const QColor& color) {
  if (outline_.isEmpty()) return;
  if (strokeBrush_.style() != Qt::SolidPattern || strokeBrush_.color() != color) strokeBrush_ = QBrush(color);
  painter_.fillPath(outline_, strokeBrush_);
}

void TPainterTarget::Polygon(const TPoint* points, int count) {
  Convert(points, count);
  ApplyMode(s_.penMode);
  ApplyBrush();
  if (StrokesOwnOutline()) {
    // The fill, then the outline over it: a ring through the first point again, joined
    // there as at every other corner.
    ring_.assign(points_.begin(), points_.end());
    if (count > 0) ring_.push_back(points_[0]);
    if (s_.brush.style != bsClear && count > 0) {
      painter_.setPen(Qt::NoPen);
      appliedPenValid_ = false;
      count = DropFarRuns(count);
      painter_.drawPolygon(points_.data(), count, Qt::OddEvenFill);
    }
    StrokeOwnOutline(ring_.data(), int(ring_.size()));
    return;
  }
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
  if (StrokesOwnOutline()) {
    const QPoint line[2] = {from, to};
    StrokeOwnOutline(line, 2);
    return;
  }
  const QPoint line[2] = {from, to};
  if (s_.PaintsGaps()) StrokeWithGaps([&] { painter_.drawPolyline(line, 2); });
  ApplyPen();
  SettleDashStroker(true);
  painter_.drawPolyline(line, 2);
}

TPainterTarget::Lettering TPainterTarget::Lay(const QString& text) {
  Lettering l;
  l.font = &SelectFont();
  // Drawn from the face loaded once for every size where it can be.
  l.face = TFontFaces::At(l.font->font, canvas_.Device());
  l.fromFace =
      l.face && TFontFaces::Layout(*l.face, text, l.font->font.underline(), l.font->font.strikeOut(), l.laid);
  const int width = l.fromFace ? qRound(l.laid.width) : l.font->metrics.horizontalAdvance(text);
  const int ascent = l.fromFace ? qRound(l.face->ascent()) : l.font->metrics.ascent();
  const int descent = l.fromFace ? qRound(l.face->descent()) : l.font->metrics.descent();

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
  l.turn = ((s_.font.escapement % 3600) + 3600) % 3600;
  l.start = QPoint(dx, baseline);
  l.box = QRect(dx, baseline - ascent, width, ascent + descent);
  return l;
}

QTransform TPainterTarget::TextFrame(const QTransform& base, int x, int y, int turn) {
  QTransform t = base;
  t.translate(x, y);
  if (turn != 0) t.rotate(-turn / 10.0);
  return t;
}

void TPainterTarget::DrawLetters(QPainter& painter, Lettering& l, const QString& text) {
  if (l.fromFace && TFontFaces::DrawsAsQFont(l.laid, painter.transform())) {
    if (l.turn != 0)
      if (const QRawFont* own = TFontFaces::Turned(l.font->font, *l.face, painter.transform()))
        l.laid.run.setRawFont(*own);
    TFontFaces::Draw(painter, QPointF(l.start), l.laid);
  } else
    painter.drawText(l.start, text);
}

void TPainterTarget::Text(int x, int y, const QString& text) {
  Lettering l = Lay(text);
  ApplyMode(s_.penMode);
  const QTransform saved = painter_.transform();
  if (l.turn != 0) {
    painter_.translate(x, y);
    painter_.rotate(-l.turn / 10.0);
  } else {
    // Unturned, the text is placed in logical pixels.
    l.start += QPoint(x, y);
    l.box.translate(x, y);
  }
  if (s_.brush.style != bsClear) painter_.fillRect(l.box, ToQColor(s_.brush.color));
  painter_.setPen(ToQColor(s_.fontColor));
  appliedPenValid_ = false;
  DrawLetters(painter_, l, text);
  if (l.turn != 0) painter_.setTransform(saved);
}

QRect TPainterTarget::HaloArea(const Lettering& l, const QTransform& frame, int radius) const {
  // The device pixels the letters may touch: the line's box and the ink of each glyph
  // laid out in the face (marks above the ascent, slanted letters' overhang), with two
  // pixels for the rasteriser's rounding; for a text QFont draws, a line height more on
  // every side. What lies beyond the clip by more than the band's reach cannot colour
  // what the clip lets through, so a band of a shared-out paint spreads only its own
  // rows. Turned letters cut by the edge of their image may land a pixel apart from
  // where they land whole: they keep to the device's.
  QRectF ink = l.box;
  if (l.fromFace) {
    const QList<quint32> glyphs = l.laid.run.glyphIndexes();
    const QList<QPointF> at = l.laid.run.positions();
    for (qsizetype i = 0; i < glyphs.size() && i < at.size(); ++i)
      ink |= l.face->boundingRect(glyphs[i]).translated(at[i] + QPointF(l.start));
    ink.adjust(-2, -2, 2, 2);
  } else {
    const int margin = l.box.height() + 2;
    ink.adjust(-margin, -margin, margin, margin);
  }
  const TRect device{0, 0, canvas_.DeviceWidth(), canvas_.DeviceHeight()};
  const QRect seen = (s_.clipped && l.turn == 0 ? IntersectRect(s_.clipDevice, device) : device).ToQRect();
  return frame.mapRect(ink)
      .toAlignedRect()
      .adjusted(-radius, -radius, radius, radius)
      .intersected(seen.adjusted(-radius, -radius, radius, radius));
}

void TPainterTarget::HaloText(int x, int y, const QString& text, int radius) {
  // The band as it is defined, the text at every offset.
  auto byOffsets = [&] {
    for (int oy = -radius; oy <= radius; ++oy)
      for (int ox = -radius; ox <= radius; ++ox)
        if ((ox || oy) && WithinHalo(ox, oy, radius)) Text(x + ox, y + oy, text);
  };
  // So for an inverting pen, an opaque box or a device that is not an image of our own
  // pixels.
  if (s_.penMode != pmCopy || s_.brush.style != bsClear || !RastersDevicePixels()) return byOffsets();
  Lettering l = Lay(text);
  const QPoint o = s_.origin;
  const QTransform frame = TextFrame(QTransform::fromTranslate(o.x(), o.y()), x, y, l.turn);
  if (l.turn != 0 && !(l.fromFace && TFontFaces::DrawsAsQFont(l.laid, frame))) {
    // Turned letters filled as outlines do not land on the same pixels when moved by a
    // whole pixel (the rounding of their edges moves with them): drawn at every offset.
    return byOffsets();
  }
  const QRect area = HaloArea(l, frame, radius);
  if (area.isEmpty()) return;

  // The letters drawn once, white on clear, in the same place of their own image.
  QImage letters(area.size(), QImage::Format_ARGB32_Premultiplied);
  letters.fill(Qt::transparent);
  {
    QPainter p(&letters);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(l.font->font);
    p.setPen(Qt::white);
    p.setTransform(
        TextFrame(QTransform::fromTranslate(o.x() - area.left(), o.y() - area.top()), x, y, l.turn));
    DrawLetters(p, l, text);
  }
  const QColor c = ToQColor(s_.fontColor);
  ApplyMode(pmCopy);
  painter_.drawImage(QPoint(area.left() - o.x(), area.top() - o.y()),
                     SpreadLetters(letters, radius, qRgb(c.red(), c.green(), c.blue())));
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
