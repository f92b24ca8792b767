#include "platform/canvas.h"

#include "platform/font_faces.h"
#include "platform/paint_record.h"
#include "platform/painter_target.h"
#include "platform/text.h"

#include <QPaintDevice>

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

TCanvas::TCanvas() : painter_(std::make_unique<TPainterTarget>(*this)), target_(painter_.get()) {}

TCanvas::TCanvas(QPaintDevice* device) : TCanvas() { Begin(device); }

TCanvas::~TCanvas() { End(); }

void TCanvas::Begin(QPaintDevice* device) {
  End();
  if (!device) return;
  if (!painter_->Begin(device)) return;
  device_ = device;
  image_ = device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
}

void TCanvas::End() {
  painter_->End();
  device_ = nullptr;
  image_ = nullptr;
  state_.clipped = false;
  state_.origin = QPoint();
}

QPainter& TCanvas::Painter() { return painter_->Painter(); }

void TCanvas::InvalidateState() { painter_->InvalidateState(); }

void TCanvas::Sync() {
  if (device_) painter_->Sync();
}

int TCanvas::PixelsPerInch() const {
  if (ppiOverride_ > 0) return ppiOverride_;
  if (!device_) return 96;
  const int ppi = device_->logicalDpiX();
  return ppi > 0 ? ppi : 96;
}

int TCanvas::DeviceWidth() const { return device_ ? device_->width() : 0; }
int TCanvas::DeviceHeight() const { return device_ ? device_->height() : 0; }

void TCanvas::BeginRecording(TPaintRecorder* recorder) {
  recording_ = recorder != nullptr;
  if (!recorder) {
    target_ = painter_.get();
    return;
  }
  if (!record_) record_ = std::make_unique<TRecordTarget>(*this);
  record_->SetRecorder(recorder);
  target_ = record_.get();
}

// ---- brush setters

void TCanvas::SetBrushColor(TColor c) {
  BrushState& b = state_.brush;
  b.color = c;
  if (b.style == bsPattern || b.style == bsClear) b.style = bsSolid;
  b.pattern = nullptr;
}

void TCanvas::SetBrushStyle(TBrushStyle s) {
  if (s == bsPattern) return;
  BrushState& b = state_.brush;
  b.style = s;
  b.pattern = nullptr;
  if (s == bsClear) b.color = clWhite;
}

void TCanvas::SetBrushPattern(const TPatternBrush* pattern) {
  BrushState& b = state_.brush;
  b.color = clWhite;
  b.pattern = pattern;
  b.style = pattern ? bsPattern : bsSolid;
}

void TCanvas::RestoreStyle(const State& s) {
  state_.pen = s.pen;
  state_.penMode = s.penMode;
  state_.brush = s.brush;
  state_.textColor = s.textColor;
  if (!(state_.font == s.font)) state_.font = s.font;
  state_.fontColor = s.fontColor;
}

// ---- font

void TCanvas::SetFontName(std::string_view name) {
  if (state_.font.name != name) state_.font.name.assign(name);
}

QFont TCanvas::CurrentFont() { return painter_->SelectFont().font; }

const QFontMetrics& TCanvas::FontMetrics() { return painter_->SelectFont().metrics; }

const QString& TCanvas::Decode(std::string_view cp1251) {
  FromCp1251(cp1251, textBuffer_);
  return textBuffer_;
}

// ---- primitives

TColor TCanvas::GetPixel(int x, int y) const {
  if (!image_) return clWhite;
  const int dx = x + state_.origin.x();
  const int dy = y + state_.origin.y();
  if (dx < 0 || dy < 0 || dx >= image_->width() || dy >= image_->height()) return clWhite;
  return FromQRgb(image_->pixel(dx, dy));
}

void TCanvas::LineTo(int x, int y) {
  const QPoint to(x, y);
  if (device_ && state_.pen.style != psClear && to != penPos_) target_->Line(penPos_, to);
  penPos_ = to;
}

// ---- text

void TCanvas::TextOut(int x, int y, std::string_view cp1251) { TextOut(x, y, Decode(cp1251)); }

void TCanvas::TextOut(int x, int y, const QString& text) {
  state_.textColor = state_.fontColor;
  if (device_ && !text.isEmpty() && state_.font.size > 0) target_->Text(x, y, text);
}

void TCanvas::HaloTextOut(int x, int y, std::string_view cp1251, int radius) {
  HaloTextOut(x, y, Decode(cp1251), radius);
}

void TCanvas::HaloTextOut(int x, int y, const QString& text, int radius) {
  state_.textColor = state_.fontColor;
  if (device_ && !text.isEmpty() && state_.font.size > 0 && radius > 0)
    target_->HaloText(x, y, text, std::min(radius, kMaxHaloPixels));
}

int TCanvas::TextWidth(std::string_view cp1251) {
  return TFontFaces::Advance(CurrentFont(), FontMetrics(), device_, Decode(cp1251));
}

int TCanvas::TextHeight(std::string_view cp1251) {
  (void)cp1251;
  return TFontFaces::Height(CurrentFont(), FontMetrics(), device_);
}

QSize TCanvas::TextExtent(std::string_view cp1251) { return TextExtent(Decode(cp1251)); }

QSize TCanvas::TextExtent(const QString& text) {
  const QFont font = CurrentFont();
  const QFontMetrics& metrics = FontMetrics();
  return QSize(TFontFaces::Advance(font, metrics, device_, text), TFontFaces::Height(font, metrics, device_));
}

// ---- images

void TCanvas::CopyRect(const TRect& dest, const QImage& src, const TRect& srcRect) {
  if (device_ && !dest.IsEmpty() && !srcRect.IsEmpty() && !src.isNull())
    target_->CopyRect(dest, src, srcRect);
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& src, const TRect& srcRect) {
  if (!src.image_) return;
  const QPoint o = src.state_.origin;
  const TRect shifted{srcRect.Left + o.x(), srcRect.Top + o.y(), srcRect.Right + o.x(),
                      srcRect.Bottom + o.y()};
  CopyRect(dest, *src.image_, shifted);
}

void TCanvas::DrawImage(int x, int y, const QImage& image) {
  if (device_ && !image.isNull()) target_->DrawImage(x, y, image);
}

void TCanvas::DrawImage(const TRect& dest, const QImage& image) {
  if (device_ && !image.isNull() && !dest.IsEmpty()) target_->StretchImage(dest, image);
}

// ---- clipping and origin

TRect TCanvas::ClipBox() const {
  const TRect device{0, 0, DeviceWidth(), DeviceHeight()};
  const TRect box = state_.clipped ? IntersectRect(state_.clipDevice, device) : device;
  if (box.IsEmpty()) return TRect{};
  const QPoint o = state_.origin;
  return TRect{box.Left - o.x(), box.Top - o.y(), box.Right - o.x(), box.Bottom - o.y()};
}

void TCanvas::SetClipRect(const TRect& r) {
  const QPoint o = state_.origin;
  state_.clipped = true;
  state_.clipDevice = TRect{r.Left + o.x(), r.Top + o.y(), r.Right + o.x(), r.Bottom + o.y()};
  if (state_.clipDevice.IsEmpty()) state_.clipDevice = TRect{};
  if (device_) painter_->SetClipRect(r);
}

void TCanvas::ResetClip() {
  state_.clipped = false;
  if (device_) painter_->ResetClip();
}

void TCanvas::SetOrigin(int x, int y) {
  state_.origin = QPoint(x, y);
  if (device_) painter_->SetOrigin(state_.origin);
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
