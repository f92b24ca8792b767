#include "platform/canvas.h"

#include "platform/font_faces.h"
#include "platform/paint_record.h"
#include "platform/text.h"

#include <QPaintDevice>
#include <QPaintEngine>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace qx {

// ---------------------------------------------------------------- rectangles

TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty()) return TRect{};
  return r;
}

TRect UnionRect(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) return b.IsEmpty() ? TRect{} : b;
  if (b.IsEmpty()) return a;
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

// ---------------------------------------------------------------- patterns

TPatternBrush::TPatternBrush(const std::array<std::uint8_t, 8>& rows) : rows_(rows) {}

QBrush TPatternBrush::BrushFor(TColor zeroColor) const {
  zeroColor &= 0xFFFFFF;
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const Entry& e : cache_)
    if (e.color == zeroColor) return e.brush;
  QImage tile(8, 8, QImage::Format_RGB32);
  const QRgb zero = qRgb(GetRValue(zeroColor), GetGValue(zeroColor), GetBValue(zeroColor));
  const QRgb one = qRgb(255, 255, 255);
  for (int y = 0; y < 8; ++y) {
    auto* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
    for (int x = 0; x < 8; ++x) line[x] = ((rows_[std::size_t(y)] >> (7 - x)) & 1) ? one : zero;
  }
  // The map uses a handful of colours; a caller cycling through many keeps the newest.
  constexpr std::size_t kMaxColors = 64;
  if (cache_.size() >= kMaxColors) cache_.erase(cache_.begin());
  cache_.push_back(Entry{zeroColor, QBrush(tile)});
  return cache_.back().brush;
}

// ---------------------------------------------------------------- fonts

QString ResolveFontFamily(std::string_view name) {
  std::string upper;
  upper.reserve(name.size());
  for (char c : name) upper.push_back(char(std::toupper(static_cast<unsigned char>(c))));
  while (!upper.empty() && upper.back() == ' ') upper.pop_back();
  // The Cyrillic variants of the Windows fonts carry a " CYR" suffix.
  if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, " CYR") == 0) upper.resize(upper.size() - 4);

  struct Alias {
    const char* name;
    const char* family;
  };
  static constexpr Alias kAliases[] = {
      {"ARIAL", "Liberation Sans"},    {"MS SANS SERIF", "Liberation Sans"},
      {"HELV", "Liberation Sans"},     {"HELVETICA", "Liberation Sans"},
      {"SYSTEM", "Liberation Sans"},   {"TIMES NEW ROMAN", "Liberation Serif"},
      {"TIMES", "Liberation Serif"},   {"MS SERIF", "Liberation Serif"},
      {"TMS RMN", "Liberation Serif"}, {"COURIER NEW", "Liberation Mono"},
      {"COURIER", "Liberation Mono"},
  };
  for (const Alias& a : kAliases)
    if (upper == a.name) return QString::fromLatin1(a.family);
  return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// ---------------------------------------------------------------- canvas

TCanvas::TCanvas() { points_.reserve(8192); }

TCanvas::TCanvas(QPaintDevice* device) : TCanvas() { Begin(device); }

TCanvas::~TCanvas() { End(); }

void TCanvas::Begin(QPaintDevice* device) {
  End();
  if (!device) return;
  if (!painter_.begin(device)) return;
  device_ = device;
  image_ = device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
  ResetPainterState();
}

void TCanvas::End() {
  if (painter_.isActive()) painter_.end();
  replayValid_ = false;
  replayState_ = nullptr;
  device_ = nullptr;
  image_ = nullptr;
  clipped_ = false;
  origin_ = QPoint();
  InvalidateState();
}

void TCanvas::ResetPainterState() {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, false);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter_.setBackgroundMode(Qt::TransparentMode);
  painter_.resetTransform();
  painter_.setClipping(false);
  clipped_ = false;
  origin_ = QPoint();
  InvalidateState();
}

void TCanvas::InvalidateState() {
  appliedPenValid_ = false;
  appliedBrushValid_ = false;
  appliedModeValid_ = false;
  appliedFontSerial_ = 0;
}

void TCanvas::Sync() {
  if (!device_) return;
  ApplyMode(penMode_);
  ApplyPen();
  ApplyBrush();
}

int TCanvas::PixelsPerInch() const {
  if (ppiOverride_ > 0) return ppiOverride_;
  if (!device_) return 96;
  const int ppi = device_->logicalDpiX();
  return ppi > 0 ? ppi : 96;
}

int TCanvas::DeviceWidth() const { return device_ ? device_->width() : 0; }
int TCanvas::DeviceHeight() const { return device_ ? device_->height() : 0; }

// ---- state application

void TCanvas::ApplyMode(TPenMode mode) {
  if (appliedModeValid_ && appliedMode_ == mode) return;
  appliedMode_ = mode;
  appliedModeValid_ = true;
  QPaintEngine* engine = painter_.paintEngine();
  if (mode == pmNotXor && engine && engine->hasFeature(QPaintEngine::RasterOpModes))
    painter_.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  else
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCanvas::ApplyPen() {
  if (appliedPenValid_ && appliedPen_ == pen_) return;
  appliedPen_ = pen_;
  appliedPenValid_ = true;
  if (pen_.style == psClear) {
    appliedQPen_ = QPen(Qt::NoPen);
    painter_.setPen(appliedQPen_);
    return;
  }
  const QColor color = ToQColor(pen_.color);
  const bool thin = pen_.width <= 1;
  // The thinnest line is one pixel of the design: one device pixel on every device
  // at ratio 1. Dash lengths are in pen widths, so they grow with it.
  const int thinWidth = std::max(1, Scaled(1));
  if (thin && (pen_.style == psSolid || pen_.style == psInsideFrame)) {
    // The flat cap leaves the end point undrawn, as the figures expect.
    QPen p(color, thinWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setCosmetic(true);
    appliedQPen_ = p;
    painter_.setPen(p);
    return;
  }
  QPen p(color, thin ? thinWidth : Scaled(pen_.width));
  p.setCosmetic(thin);
  if (pen_.style == psSolid || pen_.style == psInsideFrame) {
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
  } else {
    // Dash lengths in pixels for the thin pen, in pen widths for wide ones.
    QList<qreal> dashes;
    switch (pen_.style) {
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

void TCanvas::ApplyBrush() {
  if (appliedBrushValid_ && appliedBrush_ == brush_ &&
      (brush_.style != bsPattern || appliedBrushTextColor_ == textColor_))
    return;
  appliedBrush_ = brush_;
  appliedBrushTextColor_ = textColor_;
  appliedBrushValid_ = true;
  const QColor color = ToQColor(brush_.color);
  QBrush brush;
  switch (brush_.style) {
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
      brush = brush_.pattern ? brush_.pattern->BrushFor(textColor_) : QBrush(color, Qt::SolidPattern);
      break;
  }
  // Hatches and patterns keep their size in the design: each of their pixels becomes a
  // block of device pixels, anchored where they are at ratio 1. Qt draws its hatches
  // at the device's resolution whatever the brush's transform, so they become
  // textures of their ratio-1 picture first.
  if (deviceScale_ != 1 && brush_.style != bsSolid && brush_.style != bsClear) {
    if (brush.style() != Qt::TexturePattern) brush = HatchTexture(brush);
    brush.setTransform(QTransform::fromScale(deviceScale_, deviceScale_));
  }
  painter_.setBrush(brush);
}

QBrush TCanvas::HatchTexture(const QBrush& hatch) {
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

// ---- brush setters

void TCanvas::SetBrushColor(TColor c) {
  brush_.color = c;
  if (brush_.style == bsPattern || brush_.style == bsClear) brush_.style = bsSolid;
  brush_.pattern = nullptr;
}

void TCanvas::SetBrushStyle(TBrushStyle s) {
  if (s == bsPattern) return;
  brush_.style = s;
  brush_.pattern = nullptr;
  if (s == bsClear) brush_.color = clWhite;
}

void TCanvas::SetBrushPattern(const TPatternBrush* pattern) {
  brush_.color = clWhite;
  brush_.pattern = pattern;
  brush_.style = pattern ? bsPattern : bsSolid;
}

// ---- font

void TCanvas::SetFontName(std::string_view name) {
  if (font_.name != name) font_.name.assign(name);
}

const TCanvas::CachedFont& TCanvas::SelectFont() {
  const int ppi = PixelsPerInch();
  int pixelSize = int(std::lround(double(font_.size) * ppi / 72.0));
  if (pixelSize < 1) pixelSize = 1;
  const TFontStyles style = font_.style & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
  CachedFont* found = nullptr;
  for (auto& f : fontCache_)
    if (f->key.pixelSize == pixelSize && f->key.style == style && f->key.name == font_.name) {
      found = f.get();
      break;
    }
  if (!found) {
    QFont font(ResolveFontFamily(font_.name));
    font.setPixelSize(pixelSize);
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setUnderline(style & fsUnderline);
    font.setStrikeOut(style & fsStrikeOut);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    font.setKerning(false);
    auto entry = std::make_unique<CachedFont>(
        CachedFont{nextFontSerial_++, FontKey{font_.name, pixelSize, style}, font,
                   device_ ? QFontMetrics(font, device_) : QFontMetrics(font)});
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
  if (device_ && appliedFontSerial_ != found->serial) {
    painter_.setFont(found->font);
    appliedFontSerial_ = found->serial;
  }
  return *found;
}

QFont TCanvas::CurrentFont() { return SelectFont().font; }

const QString& TCanvas::Decode(std::string_view cp1251) {
  FromCp1251(cp1251, textBuffer_);
  return textBuffer_;
}

// ---- primitives

void TCanvas::SetPixel(int x, int y, TColor c) {
  if (!device_) return;
  const int dx = x + origin_.x();
  const int dy = y + origin_.y();
  if (recorder_) {
    recorder_->Add(TPaintOp::SetPixel, *this, x, y, int(c), 0, TRect{dx, dy, dx + 1, dy + 1});
    return;
  }
  if (clipped_ &&
      (dx < clipDevice_.Left || dx >= clipDevice_.Right || dy < clipDevice_.Top || dy >= clipDevice_.Bottom))
    return;
  // Straight into the image when nothing else could be sharing its pixels.
  if (image_ && image_->isDetached() &&
      (image_->format() == QImage::Format_RGB32 || image_->format() == QImage::Format_ARGB32 ||
       image_->format() == QImage::Format_ARGB32_Premultiplied)) {
    if (dx < 0 || dy < 0 || dx >= image_->width() || dy >= image_->height()) return;
    reinterpret_cast<QRgb*>(image_->scanLine(dy))[dx] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    return;
  }
  ApplyMode(pmCopy);
  painter_.fillRect(QRect(x, y, 1, 1), ToQColor(c));
}

TColor TCanvas::GetPixel(int x, int y) const {
  if (!image_) return clWhite;
  const int dx = x + origin_.x();
  const int dy = y + origin_.y();
  if (dx < 0 || dy < 0 || dx >= image_->width() || dy >= image_->height()) return clWhite;
  return FromQRgb(image_->pixel(dx, dy));
}

namespace {
// The device pixels a figure through these points can touch with a pen of this width.
TRect PointBounds(const TPoint* points, int count, QPoint origin, int penWidth) {
  int left = points[0].x, right = left, top = points[0].y, bottom = top;
  for (int i = 1; i < count; ++i) {
    left = std::min<int>(left, points[i].x);
    right = std::max<int>(right, points[i].x);
    top = std::min<int>(top, points[i].y);
    bottom = std::max<int>(bottom, points[i].y);
  }
  const int m = penWidth + 2;
  return TRect{left + origin.x() - m, top + origin.y() - m, right + origin.x() + m + 1,
               bottom + origin.y() + m + 1};
}

TRect CornerBounds(int x1, int y1, int x2, int y2, QPoint origin, int penWidth) {
  const int m = penWidth + 2;
  return TRect{std::min(x1, x2) + origin.x() - m, std::min(y1, y2) + origin.y() - m,
               std::max(x1, x2) + origin.x() + m + 1, std::max(y1, y2) + origin.y() + m + 1};
}
}  // namespace

bool TCanvas::Broken() const {
  return pen_.style == psDash || pen_.style == psDot || pen_.style == psDashDot || pen_.style == psDashDotDot;
}

bool TCanvas::PaintsGaps() const { return Broken() && brush_.style != bsClear && penMode_ == pmCopy; }

// Qt cuts a broken line into dashes and strokes each dash with the stroker it strokes
// solid lines with, and that stroker keeps from the last solid line whether a figure is
// to be kept open: a dash whose ends meet is closed with a join after a solid polygon,
// left with two flat ends after a solid polyline. What came last differs from paint to
// paint of the same picture (a band skips the lines that miss it, a first paint after a
// resize has stroked nothing yet), so that a dash could gain or lose a pixel. A stroke of
// the same kind far outside the device settles it: nothing is drawn, and every dash is
// stroked as the solid line or figure under it would be.
void TCanvas::SettleDashStroker(bool open) {
  // The thinnest pen on an ordinary screen is Qt's one-pixel line, which has a stroker of
  // its own.
  if (!Broken() || (pen_.width <= 1 && Scaled(1) <= 1)) return;
  // Other engines (PDF, printers) stroke in their own way and would keep the figure.
  const QPaintEngine* engine = painter_.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return;
  static const QPen settler(Qt::black, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  const QPoint far(-64 - origin_.x(), -64 - origin_.y());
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
void TCanvas::StrokeWithGaps(Draw draw) {
  const bool thin = pen_.width <= 1;
  QPen gaps(ToQColor(brush_.color), thin ? std::max(1, Scaled(1)) : Scaled(pen_.width), Qt::SolidLine,
            Qt::FlatCap, thin ? Qt::MiterJoin : Qt::RoundJoin);
  gaps.setCosmetic(thin);
  painter_.setPen(gaps);
  appliedPenValid_ = false;
  draw();
  ApplyPen();
}

void TCanvas::Polyline(const TPoint* points, int count) {
  if (!device_ || !points || count < 2 || pen_.style == psClear) return;
  if (recorder_) {
    recorder_->AddPoints(TPaintOp::Polyline, *this, points, count,
                         PointBounds(points, count, origin_, Scaled(pen_.width)));
    return;
  }
  points_.resize(std::size_t(count));
  for (int i = 0; i < count; ++i) points_[std::size_t(i)] = QPoint(points[i].x, points[i].y);
  ApplyMode(penMode_);
  if (PaintsGaps()) StrokeWithGaps([&] { painter_.drawPolyline(points_.data(), count); });
  ApplyPen();
  SettleDashStroker(true);
  painter_.drawPolyline(points_.data(), count);
}

void TCanvas::Polygon(const TPoint* points, int count) {
  if (!device_ || !points || count < 2) return;
  if (recorder_) {
    recorder_->AddPoints(TPaintOp::Polygon, *this, points, count,
                         PointBounds(points, count, origin_, pen_.style == psClear ? 0 : Scaled(pen_.width)));
    return;
  }
  points_.resize(std::size_t(count));
  for (int i = 0; i < count; ++i) points_[std::size_t(i)] = QPoint(points[i].x, points[i].y);
  ApplyMode(penMode_);
  ApplyBrush();
  if (PaintsGaps()) {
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
  painter_.drawPolygon(points_.data(), count, Qt::OddEvenFill);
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

bool TCanvas::BeginFigure(int& x1, int& y1, int& x2, int& y2) {
  if (!device_) return false;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return false;
  ApplyMode(penMode_);
  ApplyPen();
  ApplyBrush();
  return true;
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (recorder_ && device_) {
    recorder_->Add(TPaintOp::Rectangle, *this, x1, y1, x2, y2,
                   CornerBounds(x1, y1, x2, y2, origin_, Scaled(pen_.width)));
    return;
  }
  if (!BeginFigure(x1, y1, x2, y2)) return;
  if (pen_.style == psClear) {
    if (brush_.style != bsClear) painter_.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), painter_.brush());
    return;
  }
  const QRect r = FigureRect(x1, y1, x2, y2, pen_.style == psInsideFrame ? Scaled(pen_.width) : 0);
  if (PaintsGaps()) {
    StrokeWithGaps([&] { painter_.drawRect(r); });
    painter_.setBrush(Qt::NoBrush);
    appliedBrushValid_ = false;
  }
  SettleDashStroker(false);
  painter_.drawRect(r);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (recorder_ && device_) {
    recorder_->Add(TPaintOp::Ellipse, *this, x1, y1, x2, y2,
                   CornerBounds(x1, y1, x2, y2, origin_, Scaled(pen_.width)));
    return;
  }
  if (!BeginFigure(x1, y1, x2, y2)) return;
  const QRect r = FigureRect(x1, y1, x2, y2, pen_.style == psInsideFrame ? Scaled(pen_.width) : 0);
  if (PaintsGaps()) {
    StrokeWithGaps([&] { painter_.drawEllipse(r); });
    painter_.setBrush(Qt::NoBrush);
    appliedBrushValid_ = false;
  }
  SettleDashStroker(false);
  painter_.drawEllipse(r);
}

void TCanvas::FillRect(const TRect& r) {
  if (!device_ || r.IsEmpty()) return;
  if (recorder_) {
    recorder_->Add(TPaintOp::FillRect, *this, r.Left, r.Top, r.Right, r.Bottom,
                   CornerBounds(r.Left, r.Top, r.Right, r.Bottom, origin_, 0));
    return;
  }
  ApplyMode(penMode_);
  ApplyBrush();
  if (brush_.style == bsClear) return;
  painter_.fillRect(r.ToQRect(), painter_.brush());
}

void TCanvas::MoveTo(int x, int y) { penPos_ = QPoint(x, y); }

void TCanvas::LineTo(int x, int y) {
  const QPoint to(x, y);
  if (recorder_ && device_ && pen_.style != psClear && to != penPos_) {
    recorder_->Add(TPaintOp::LineTo, *this, penPos_.x(), penPos_.y(), x, y,
                   CornerBounds(penPos_.x(), penPos_.y(), x, y, origin_, Scaled(pen_.width)));
  } else if (device_ && pen_.style != psClear && to != penPos_) {
    ApplyMode(penMode_);
    const QPoint line[2] = {penPos_, to};
    if (PaintsGaps()) StrokeWithGaps([&] { painter_.drawPolyline(line, 2); });
    ApplyPen();
    SettleDashStroker(true);
    painter_.drawPolyline(line, 2);
  }
  penPos_ = to;
}

// ---- text

void TCanvas::TextOut(int x, int y, std::string_view cp1251) { DrawTextAt(x, y, Decode(cp1251)); }

void TCanvas::TextOut(int x, int y, const QString& text) { DrawTextAt(x, y, text); }

void TCanvas::DrawTextAt(int x, int y, const QString& text) {
  textColor_ = fontColor_;
  if (!device_ || text.isEmpty() || font_.size <= 0) return;
  if (recorder_) {
    recorder_->AddText(*this, x, y, text, TextBounds(x, y, text));
    return;
  }
  const CachedFont& f = SelectFont();
  // Drawn from the face loaded once for every size where it can be.
  const QRawFont* face = TFontFaces::At(f.font, device_);
  TFaceText laid;
  const bool fromFace = face && TFontFaces::Layout(*face, text, f.font.underline(), f.font.strikeOut(), laid);
  const int width = fromFace ? qRound(laid.width) : f.metrics.horizontalAdvance(text);
  const int ascent = fromFace ? qRound(face->ascent()) : f.metrics.ascent();
  const int descent = fromFace ? qRound(face->descent()) : f.metrics.descent();

  int dx = 0;
  switch (font_.align & 6) {
    case TA_CENTER: dx = -width / 2; break;
    case TA_RIGHT: dx = -width; break;
    default: break;
  }
  int baseline = 0;
  switch (font_.align & 24) {
    case TA_BASELINE: baseline = 0; break;
    case TA_BOTTOM: baseline = -descent; break;
    default: baseline = ascent; break;
  }

  ApplyMode(penMode_);
  const int turn = ((font_.escapement % 3600) + 3600) % 3600;
  const QTransform saved = painter_.transform();
  int ox = x;
  int oy = y;
  if (turn != 0) {
    painter_.translate(x, y);
    painter_.rotate(-turn / 10.0);
    ox = 0;
    oy = 0;
  }
  if (brush_.style != bsClear) {
    painter_.fillRect(QRect(ox + dx, oy + baseline - ascent, width, ascent + descent),
                      ToQColor(brush_.color));
  }
  painter_.setPen(ToQColor(fontColor_));
  appliedPenValid_ = false;
  if (fromFace && TFontFaces::DrawsAsQFont(laid, painter_.transform()))
    TFontFaces::Draw(painter_, QPointF(ox + dx, oy + baseline), laid);
  else
    painter_.drawText(QPoint(ox + dx, oy + baseline), text);
  if (turn != 0) painter_.setTransform(saved);
}

TRect TCanvas::TextBounds(int x, int y, const QString& text) {
  const CachedFont& f = SelectFont();
  // Whatever the alignment and the turn, the text stays within its length of the
  // reference point; underline and strike-out lie inside the line height. The widest
  // character stands for each, which needs no layout of the text.
  const int height = TFontFaces::Height(f.font, f.metrics, device_);
  const int reach = int(text.size()) * TFontFaces::MaxWidth(f.font, f.metrics, device_) + height + 4;
  const int cx = x + origin_.x(), cy = y + origin_.y();
  if (font_.escapement % 3600 != 0) return TRect{cx - reach, cy - reach, cx + reach + 1, cy + reach + 1};
  // Unturned, it keeps to the rows of its line, so that it is drawn only in the bands it
  // crosses: a line height more above and below holds marks that rise past the ascent.
  int top = cy;
  switch (font_.align & 24) {
    case TA_BASELINE: top = cy - TFontFaces::Ascent(f.font, f.metrics, device_); break;
    case TA_BOTTOM: top = cy - height; break;
    default: break;
  }
  return TRect{cx - reach, top - height - 2, cx + reach + 1, top + 2 * height + 3};
}

int TCanvas::TextWidth(std::string_view cp1251) {
  const CachedFont& f = SelectFont();
  return TFontFaces::Advance(f.font, f.metrics, device_, Decode(cp1251));
}

int TCanvas::TextHeight(std::string_view cp1251) {
  (void)cp1251;
  const CachedFont& f = SelectFont();
  return TFontFaces::Height(f.font, f.metrics, device_);
}

QSize TCanvas::TextExtent(std::string_view cp1251) {
  const CachedFont& f = SelectFont();
  return QSize(TFontFaces::Advance(f.font, f.metrics, device_, Decode(cp1251)),
               TFontFaces::Height(f.font, f.metrics, device_));
}

// ---- images

void TCanvas::CopyRect(const TRect& dest, const QImage& src, const TRect& srcRect) {
  if (!device_ || dest.IsEmpty() || srcRect.IsEmpty() || src.isNull()) return;
  if (recorder_) {
    // The part copied is taken now: the source may change before the copy is drawn.
    recorder_->AddImage(TPaintOp::CopyRect, *this, dest.Left, dest.Top, dest.Right, dest.Bottom,
                        src.copy(srcRect.ToQRect()),
                        CornerBounds(dest.Left, dest.Top, dest.Right, dest.Bottom, origin_, 0));
    return;
  }
  ApplyMode(pmCopy);
  const QPainter::CompositionMode mode = painter_.compositionMode();
  painter_.setCompositionMode(QPainter::CompositionMode_Source);
  if (&src == image_) {
    // Copying within one image: take the source out first.
    const QImage part = src.copy(srcRect.ToQRect());
    painter_.drawImage(dest.ToQRect(), part);
  } else {
    painter_.drawImage(dest.ToQRect(), src, srcRect.ToQRect());
  }
  painter_.setCompositionMode(mode);
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& src, const TRect& srcRect) {
  if (!src.image_) return;
  const TRect shifted{srcRect.Left + src.origin_.x(), srcRect.Top + src.origin_.y(),
                      srcRect.Right + src.origin_.x(), srcRect.Bottom + src.origin_.y()};
  CopyRect(dest, *src.image_, shifted);
}

void TCanvas::DrawImage(int x, int y, const QImage& image) {
  if (!device_ || image.isNull()) return;
  if (recorder_) {
    recorder_->AddImage(TPaintOp::DrawImage, *this, x, y, 0, 0, image,
                        TRect{x + origin_.x(), y + origin_.y(), x + origin_.x() + image.width(),
                              y + origin_.y() + image.height()});
    return;
  }
  ApplyMode(pmCopy);
  painter_.drawImage(QPoint(x, y), image);
}

void TCanvas::DrawImage(const TRect& dest, const QImage& image) {
  if (!device_ || image.isNull() || dest.IsEmpty()) return;
  if (recorder_) {
    recorder_->AddImage(TPaintOp::StretchImage, *this, dest.Left, dest.Top, dest.Right, dest.Bottom, image,
                        CornerBounds(dest.Left, dest.Top, dest.Right - 1, dest.Bottom - 1, origin_, 0));
    return;
  }
  ApplyMode(pmCopy);
  painter_.drawImage(dest.ToQRect(), image);
}

// ---- clipping and origin

TRect TCanvas::ClipBox() const {
  const TRect device{0, 0, DeviceWidth(), DeviceHeight()};
  const TRect box = clipped_ ? IntersectRect(clipDevice_, device) : device;
  if (box.IsEmpty()) return TRect{};
  return TRect{box.Left - origin_.x(), box.Top - origin_.y(), box.Right - origin_.x(),
               box.Bottom - origin_.y()};
}

void TCanvas::SetClipRect(const TRect& r) {
  replayValid_ = false;
  clipped_ = true;
  clipDevice_ =
      TRect{r.Left + origin_.x(), r.Top + origin_.y(), r.Right + origin_.x(), r.Bottom + origin_.y()};
  if (clipDevice_.IsEmpty()) clipDevice_ = TRect{};
  if (device_) painter_.setClipRect(r.ToQRect(), Qt::ReplaceClip);
}

void TCanvas::ResetClip() {
  replayValid_ = false;
  clipped_ = false;
  if (device_) painter_.setClipping(false);
}

void TCanvas::SetOrigin(int x, int y) {
  origin_ = QPoint(x, y);
  replayValid_ = false;
  if (device_) painter_.setTransform(QTransform::fromTranslate(x, y));
}

// ---- replay

void TCanvas::RestoreForReplay(const State& s) {
  pen_ = s.pen;
  penMode_ = s.penMode;
  brush_ = s.brush;
  textColor_ = s.textColor;
  if (!(font_ == s.font)) font_ = s.font;
  fontColor_ = s.fontColor;
  TRect clip = s.clipped ? s.clipDevice : TRect{0, 0, DeviceWidth(), DeviceHeight()};
  if (!band_.IsEmpty()) clip = IntersectRect(clip, band_);
  if (replayValid_ && clip == replayClip_ && s.origin == replayOrigin_) return;
  // The clip is given in device pixels, before the origin moves the drawing.
  painter_.resetTransform();
  painter_.setClipRect(clip.ToQRect(), Qt::ReplaceClip);
  painter_.setTransform(QTransform::fromTranslate(s.origin.x(), s.origin.y()));
  origin_ = s.origin;
  clipped_ = true;
  clipDevice_ = clip;
  replayOrigin_ = s.origin;
  replayClip_ = clip;
  replayValid_ = true;
}

void TCanvas::ReplayAll(const TPaintBatch& batch) {
  if (batch.commands.empty() || !device_ || recorder_) return;
  const State saved = Snapshot();
  for (const TPaintCommand& c : batch.commands) Replay(batch, c);
  replayState_ = nullptr;
  pen_ = saved.pen;
  penMode_ = saved.penMode;
  brush_ = saved.brush;
  textColor_ = saved.textColor;
  font_ = saved.font;
  fontColor_ = saved.fontColor;
  SetOrigin(saved.origin.x(), saved.origin.y());
  if (saved.clipped) {
    SetClipRect(TRect{saved.clipDevice.Left - saved.origin.x(), saved.clipDevice.Top - saved.origin.y(),
                      saved.clipDevice.Right - saved.origin.x(), saved.clipDevice.Bottom - saved.origin.y()});
  } else {
    ResetClip();
  }
  InvalidateState();
}

// A band leaves out the end of a wide broken line past the last segment that can reach its
// rows. Qt dashes a line from its start, and how it moves the pattern along segments
// outside the device does not add up to their length, so the line is kept from its start:
// every dash up to the cut is the whole line's. Two more segments are kept past that last
// one, so that its joins and edges are stroked as in the whole line; the cut vertex lies
// beyond a segment that misses the band. Lines that paint their gaps keep the whole line.
bool TCanvas::CutsBrokenLineToBand() const {
  if (band_.IsEmpty() || !Broken() || pen_.width <= 1 || penMode_ != pmCopy || PaintsGaps()) return false;
  const QPaintEngine* engine = painter_.paintEngine();
  return engine && engine->type() == QPaintEngine::Raster;
}

void TCanvas::BrokenLineUpToBand(const TPoint* points, int count) {
  if (!device_ || !points || count < 2) return;
  const int reach = Scaled(pen_.width) + 2;
  const TRect& clip = replayClip_;
  auto touches = [&](int i) {  // segment i runs from points[i] to points[i + 1]
    const TPoint& p = points[i];
    const TPoint& q = points[i + 1];
    const int left = std::min(p.x, q.x) + origin_.x() - reach,
              right = std::max(p.x, q.x) + origin_.x() + reach;
    const int top = std::min(p.y, q.y) + origin_.y() - reach,
              bottom = std::max(p.y, q.y) + origin_.y() + reach;
    return right >= clip.Left && left < clip.Right && bottom >= clip.Top && top < clip.Bottom;
  };
  constexpr int kSpare = 2;
  int last = count - 2;
  while (last >= 0 && !touches(last)) --last;
  if (last < 0) return;  // no segment comes near the band
  Polyline(points, std::min(count, last + kSpare + 2));
}

void TCanvas::Replay(const TPaintBatch& batch, const TPaintCommand& c) {
  if (!device_ || recorder_) return;
  const State& s = batch.states[c.state];
  if (replayState_ != &s) {
    RestoreForReplay(s);
    replayState_ = &s;
  }
  switch (c.op) {
    case TPaintOp::SetPixel: SetPixel(c.a, c.b, TColor(c.c)); break;
    case TPaintOp::Polyline:
      if (CutsBrokenLineToBand())
        BrokenLineUpToBand(batch.points.data() + c.first, int(c.count));
      else
        Polyline(batch.points.data() + c.first, int(c.count));
      break;
    case TPaintOp::Polygon: Polygon(batch.points.data() + c.first, int(c.count)); break;
    case TPaintOp::Rectangle: Rectangle(c.a, c.b, c.c, c.d); break;
    case TPaintOp::Ellipse: Ellipse(c.a, c.b, c.c, c.d); break;
    case TPaintOp::FillRect: FillRect(TRect{c.a, c.b, c.c, c.d}); break;
    case TPaintOp::LineTo:
      MoveTo(c.a, c.b);
      LineTo(c.c, c.d);
      break;
    case TPaintOp::TextOut: DrawTextAt(c.a, c.b, batch.texts[c.first]); break;
    case TPaintOp::CopyRect: {
      const QImage& image = batch.images[c.first];
      CopyRect(TRect{c.a, c.b, c.c, c.d}, image, TRect{0, 0, image.width(), image.height()});
      break;
    }
    case TPaintOp::DrawImage: DrawImage(c.a, c.b, batch.images[c.first]); break;
    case TPaintOp::StretchImage: DrawImage(TRect{c.a, c.b, c.c, c.d}, batch.images[c.first]); break;
  }
  // Text drawing sets the painter's pen behind the state cache; a later command of the
  // same state must apply its pen again.
  if (c.op == TPaintOp::TextOut) replayState_ = nullptr;
}

}  // namespace qx

#if defined(__SANITIZE_ADDRESS__)  // gcc
#define QX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)  // clang
#if __has_feature(address_sanitizer)
#define QX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(QX_ADDRESS_SANITIZER)
// Fontconfig keeps its configuration until the process ends; every program that
// shows text would otherwise report it as a leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
#endif
