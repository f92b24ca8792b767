// A small drawing canvas over QPainter with the pen, brush and font vocabulary
// the map drawing is written in: RGB colours with red in the low byte, eight pen
// styles, an inverting pen mode, hatched and 8 x 8 pattern brushes, fonts with a
// text alignment and an escapement, and polylines/polygons from 16-bit point
// arrays with an explicit count. It draws on any QPaintDevice (window surfaces,
// off-screen images, printers, PDF) without knowing which one it is.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTransform>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class QPaintDevice;

namespace qx {

class TPaintRecorder;
class TPainterTarget;
class TRecordTarget;

// ---------------------------------------------------------------- colours

// 0x00BBGGRR: red in the low byte, as colour numbers are stored in the data.
using TColor = std::uint32_t;

constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr std::uint8_t GetRValue(TColor c) { return std::uint8_t(c & 0xFF); }
constexpr std::uint8_t GetGValue(TColor c) { return std::uint8_t((c >> 8) & 0xFF); }
constexpr std::uint8_t GetBValue(TColor c) { return std::uint8_t((c >> 16) & 0xFF); }

constexpr TColor clBlack = RGB(0, 0, 0);
constexpr TColor clWhite = RGB(255, 255, 255);

// The high byte is ignored.
inline QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline TColor FromQColor(const QColor& c) {
  return RGB(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}
// The colour of a QImage pixel value (qRgb layout) as a TColor.
inline TColor FromQRgb(QRgb v) {
  return RGB(std::uint8_t(qRed(v)), std::uint8_t(qGreen(v)), std::uint8_t(qBlue(v)));
}

// ---------------------------------------------------------------- geometry

// One vertex of a point array: view pixels (or grid units before conversion).
struct TPoint {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};
static_assert(sizeof(TPoint) == 4);

// Right and bottom are exclusive: the rectangle covers Left..Right-1, Top..Bottom-1.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
  static TRect FromQRect(const QRect& r) {
    return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// The common part of a and b; the empty rectangle {0,0,0,0} when they do not overlap.
TRect IntersectRect(const TRect& a, const TRect& b);
// The smallest rectangle holding both; an empty operand does not count.
TRect UnionRect(const TRect& a, const TRect& b);

// ---------------------------------------------------------------- styles

enum TPenStyle : std::uint8_t {
  psSolid,
  psDash,
  psDot,
  psDashDot,
  psDashDotDot,
  psClear,        // no line at all
  psInsideFrame,  // solid; Rectangle/Ellipse keep a wide pen inside the bounds
};

enum TPenMode : std::uint8_t {
  pmCopy,
  pmNotXor,  // NOT (pen XOR surface): drawing the same figure twice restores the pixels
};

enum TBrushStyle : std::uint8_t {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross,
  bsPattern,  // set by SetBrushPattern, not by SetBrushStyle
};

// Dashed and dotted styles: the ones drawn with gaps.
constexpr bool IsBroken(TPenStyle s) {
  return s == psDash || s == psDot || s == psDashDot || s == psDashDotDot;
}

// Font style bits.
using TFontStyles = std::uint8_t;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;
constexpr TFontStyles fsUnderline = 4;
constexpr TFontStyles fsStrikeOut = 8;

// Text alignment flags with the values of the Windows TA_ constants: one horizontal
// and one vertical flag are or-ed together; the default 0 is TA_LEFT | TA_TOP.
constexpr unsigned TA_LEFT = 0;
constexpr unsigned TA_RIGHT = 2;
constexpr unsigned TA_CENTER = 6;
constexpr unsigned TA_TOP = 0;
constexpr unsigned TA_BOTTOM = 8;
constexpr unsigned TA_BASELINE = 24;

// An 8 x 8 monochrome fill pattern. Row bytes top first, the most significant bit
// the leftmost pixel. Painted opaque: 0 bits in the canvas's text colour, 1 bits
// white. Make one per pattern at start-up and reuse it; the textures for each
// colour are made on first use and kept. Canvases on several threads may share one.
class TPatternBrush {
public:
  explicit TPatternBrush(const std::array<std::uint8_t, 8>& rows);
  TPatternBrush(const TPatternBrush&) = delete;
  TPatternBrush& operator=(const TPatternBrush&) = delete;

  const std::array<std::uint8_t, 8>& Rows() const { return rows_; }
  // The texture brush with 0 bits in `zeroColor` and 1 bits white.
  QBrush BrushFor(TColor zeroColor) const;

private:
  std::array<std::uint8_t, 8> rows_{};
  struct Entry {
    TColor color;
    QBrush brush;
  };
  mutable std::mutex mutex_;  // guards cache_
  mutable std::vector<Entry> cache_;
};

// Family that a font name of the data resolves to ("Arial CYR" -> "Liberation Sans",
// "TIMES NEW ROMAN CYR" -> "Liberation Serif", "MS Sans Serif" -> "Liberation Sans",
// case-insensitive); other names are kept as they are.
QString ResolveFontFamily(std::string_view name);

// ---------------------------------------------------------------- canvas

// Where a canvas's primitives go: the canvas checks that there is something to draw and
// hands each one over, with its state (TCanvas::Snapshot) as it stands, to a target that
// paints it or records it.
class TCanvasTarget {
public:
  virtual ~TCanvasTarget() = default;
  virtual void SetPixel(int x, int y, TColor c) = 0;
  // At least 2 points; the pen is not clear.
  virtual void Polyline(const TPoint* points, int count) = 0;
  // At least 2 points.
  virtual void Polygon(const TPoint* points, int count) = 0;
  // Corners as the caller gave them, in any order.
  virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
  virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
  // A rectangle that is not empty.
  virtual void FillRect(const TRect& r) = 0;
  // From one pen position to another, different one; the pen is not clear.
  virtual void Line(QPoint from, QPoint to) = 0;
  // Text that is not empty, in a font of positive size.
  virtual void Text(int x, int y, const QString& text) = 0;
  // The same, with a radius of 1 to TCanvas::kMaxHaloPixels.
  virtual void HaloText(int x, int y, const QString& text, int radius) = 0;
  // Non-empty rectangles and images.
  virtual void CopyRect(const TRect& dest, const QImage& src, const TRect& srcRect) = 0;
  virtual void DrawImage(int x, int y, const QImage& image) = 0;
  virtual void StretchImage(const TRect& dest, const QImage& image) = 0;
};

// Drawing state and primitives on one paint device. The canvas holds the state and
// hands each primitive to its target: the painter target (painter_target.h) paints it,
// the record target of a recording (paint_record.h) keeps it for the bands. State
// setters are cheap: the QPainter is changed only at the next primitive and only when
// the state differs from what the painter has. Antialiasing is always off.
//
// Coordinates are logical pixels: device pixels shifted by SetOrigin. Clipping is
// given and reported in logical pixels.
class TCanvas {
public:
  TCanvas();
  // Begins painting on `device` at once.
  explicit TCanvas(QPaintDevice* device);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // Binds the canvas to a device (ending any earlier binding) and resets the clip,
  // the origin and the painter state; the pen, brush and font settings are kept.
  void Begin(QPaintDevice* device);
  // Lets go of the device; drawing calls then do nothing.
  void End();
  bool IsActive() const { return device_ != nullptr; }
  QPaintDevice* Device() const { return device_; }
  // The image the canvas draws on, or nullptr when the device is not a QImage.
  QImage* Image() const { return image_; }
  // The underlying painter (for drawing the canvas does not offer). Call Sync()
  // before using it so that pending pen/brush changes are applied, and call
  // InvalidateState() afterwards when its state was changed behind the canvas.
  QPainter& Painter();
  void Sync();
  void InvalidateState();

  // Pixels per inch of the device (LOGPIXELSX). A value set here wins over the device's.
  int PixelsPerInch() const;
  void SetPixelsPerInch(int ppi) { ppiOverride_ = ppi; }
  // Device size in device pixels (0 when unbound).
  int DeviceWidth() const;
  int DeviceHeight() const;

  // Device pixels per pixel of the picture's design (a screen's device pixel ratio;
  // 1 on ordinary screens, printers and images). Pen widths, fill patterns and hatches
  // and point-symbol blocks grow by it, so that a picture drawn in device pixels looks
  // as it does at ratio 1 at the same physical size; fonts grow through the pixels
  // per inch, which the device reports. Kept across Begin.
  void SetDeviceScale(double scale) { deviceScale_ = scale > 0 ? scale : 1; }
  double DeviceScale() const { return deviceScale_; }
  // A length of the picture's design in device pixels: rounded v * DeviceScale().
  int Scaled(int v) const { return deviceScale_ == 1 ? v : int(std::lround(v * deviceScale_)); }

  // ---- pen
  void SetPenColor(TColor c) { state_.pen.color = c; }
  void SetPenStyle(TPenStyle s) { state_.pen.style = s; }
  // 0 and 1 both give the thinnest (one pixel) line; negative counts as 0.
  void SetPenWidth(int w) { state_.pen.width = w < 0 ? 0 : w; }
  void SetPenMode(TPenMode m) { state_.penMode = m; }
  TColor PenColor() const { return state_.pen.color; }
  TPenStyle PenStyle() const { return state_.pen.style; }
  int PenWidth() const { return state_.pen.width; }
  TPenMode PenMode() const { return state_.penMode; }

  // ---- brush
  // Setting a colour removes a pattern; a pattern or clear style becomes bsSolid.
  void SetBrushColor(TColor c);
  // bsClear also turns the brush colour white; bsPattern is ignored here.
  void SetBrushStyle(TBrushStyle s);
  // Selects a pattern; the brush colour becomes white and the style bsPattern.
  // The pattern must outlive its use on the canvas. nullptr selects a solid brush.
  void SetBrushPattern(const TPatternBrush* pattern);
  TColor BrushColor() const { return state_.brush.color; }
  TBrushStyle BrushStyle() const { return state_.brush.style; }
  const TPatternBrush* BrushPattern() const { return state_.brush.pattern; }
  // Colour of a pattern brush's 0 bits. TextOut sets it to the font colour.
  void SetTextColor(TColor c) { state_.textColor = c; }
  TColor TextColor() const { return state_.textColor; }

  // ---- font
  // `name` as the data spells it (ASCII); see ResolveFontFamily.
  void SetFontName(std::string_view name);
  // Points; the pixel height follows from PixelsPerInch. Non-positive sizes give no text.
  void SetFontSize(int points) { state_.font.size = points; }
  void SetFontStyle(TFontStyles s) { state_.font.style = s; }
  void SetFontColor(TColor c) { state_.fontColor = c; }
  // TA_ flags.
  void SetTextAlign(unsigned flags) { state_.font.align = flags; }
  // Tenths of a degree, counter-clockwise about the text's reference point.
  void SetEscapement(int tenths) { state_.font.escapement = tenths; }
  const std::string& FontName() const { return state_.font.name; }
  int FontSize() const { return state_.font.size; }
  TFontStyles FontStyle() const { return state_.font.style; }
  TColor FontColor() const { return state_.fontColor; }
  unsigned TextAlign() const { return state_.font.align; }
  int Escapement() const { return state_.font.escapement; }
  // The QFont the current settings give on this canvas's device (resolved family,
  // pixel size from PixelsPerInch).
  QFont CurrentFont();
  // That font's metrics on the device.
  const QFontMetrics& FontMetrics();

  // ---- primitives (all use the current pen mode)
  void SetPixel(int x, int y, TColor c) {
    if (device_) target_->SetPixel(x, y, c);
  }
  // The pixel's colour on an image device; clWhite elsewhere or outside the image.
  TColor GetPixel(int x, int y) const;
  // Nothing is drawn for fewer than 2 points.
  void Polyline(const TPoint* points, int count) {
    if (device_ && points && count >= 2 && state_.pen.style != psClear) target_->Polyline(points, count);
  }
  // Filled by the even-odd rule with the brush, outlined with the pen; the
  // closing edge is implied. Nothing is drawn for fewer than 2 points.
  void Polygon(const TPoint* points, int count) {
    if (device_ && points && count >= 2) target_->Polygon(points, count);
  }
  // Outline with the pen, inside with the brush; covers x1..x2-1, y1..y2-1.
  void Rectangle(int x1, int y1, int x2, int y2) {
    if (device_) target_->Rectangle(x1, y1, x2, y2);
  }
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  // The ellipse inscribed in the rectangle x1..x2-1, y1..y2-1.
  void Ellipse(int x1, int y1, int x2, int y2) {
    if (device_) target_->Ellipse(x1, y1, x2, y2);
  }
  // Fills with the brush only, no outline.
  void FillRect(const TRect& r) {
    if (device_ && !r.IsEmpty()) target_->FillRect(r);
  }
  // Pen position for LineTo; LineTo draws to (x, y) without its end pixel.
  void MoveTo(int x, int y) { penPos_ = QPoint(x, y); }
  void LineTo(int x, int y);
  QPoint PenPos() const { return penPos_; }

  // ---- text (CP1251 bytes)
  // Drawn at the reference point (x, y) after the alignment flags, rotated by the
  // escapement; opaque in the brush colour unless the brush style is bsClear.
  void TextOut(int x, int y, std::string_view cp1251);
  void TextOut(int x, int y, const QString& text);
  // The band of `radius` pixels around the letters TextOut would draw, in the font
  // colour: the text drawn at every whole offset (dx, dy) within the radius (see
  // WithinHalo), so that a name drawn over it shows no line beneath. Nothing for a
  // radius below 1; one above kMaxHaloPixels draws as that.
  void HaloTextOut(int x, int y, std::string_view cp1251, int radius);
  void HaloTextOut(int x, int y, const QString& text, int radius);
  static constexpr int kMaxHaloPixels = 16;
  int TextWidth(std::string_view cp1251);
  int TextHeight(std::string_view cp1251);
  QSize TextExtent(std::string_view cp1251);
  QSize TextExtent(const QString& text);

  // ---- images
  // Copies srcRect of the source canvas's image onto dest, stretched when the sizes differ.
  // Does nothing when the source has no image.
  void CopyRect(const TRect& dest, const TCanvas& src, const TRect& srcRect);
  void CopyRect(const TRect& dest, const QImage& src, const TRect& srcRect);
  // Blits an image with its top-left corner at (x, y), in copy mode.
  void DrawImage(int x, int y, const QImage& image);
  // The same, stretched over dest by repeating pixels (no smoothing).
  void DrawImage(const TRect& dest, const QImage& image);

  // ---- clipping and origin
  // The clip rectangle in logical pixels: the clip set, or the whole device.
  TRect ClipBox() const;
  // Restricts drawing to r (logical pixels); replaces an earlier clip.
  void SetClipRect(const TRect& r);
  void ResetClip();
  // Logical (0, 0) is drawn at device pixel (x, y). Resets to (0, 0) in Begin.
  void SetOrigin(int x, int y);
  QPoint Origin() const { return state_.origin; }

  // ---- recording (drawing a picture on several threads, see band_paint.h)
  // While a recorder is set, the primitives do not paint: each one is handed to the
  // recorder with the state it is drawn with. State setters, clipping, the origin and
  // the text metrics work as usual, so the code drawing cannot tell the difference.
  void BeginRecording(TPaintRecorder* recorder);
  void EndRecording() { BeginRecording(nullptr); }
  bool Recording() const { return recording_; }

  struct PenState {
    TColor color = clBlack;
    TPenStyle style = psSolid;
    int width = 1;
    friend bool operator==(const PenState&, const PenState&) = default;
  };
  struct BrushState {
    TColor color = clWhite;
    TBrushStyle style = bsSolid;
    const TPatternBrush* pattern = nullptr;
    friend bool operator==(const BrushState&, const BrushState&) = default;
  };
  struct FontState {
    std::string name = "Arial";
    int size = 10;
    TFontStyles style = 0;
    unsigned align = TA_LEFT | TA_TOP;
    int escapement = 0;
    friend bool operator==(const FontState&, const FontState&) = default;
  };
  // Everything a primitive is drawn with.
  struct State {
    PenState pen;
    TPenMode penMode = pmCopy;
    BrushState brush;
    TColor textColor = clBlack;
    FontState font;
    TColor fontColor = clBlack;
    QPoint origin;
    bool clipped = false;
    TRect clipDevice;  // device pixels, so that moving the origin keeps it in place
    friend bool operator==(const State&, const State&) = default;
    // A broken pen over a brush that is not clear paints its gaps in the brush colour.
    bool PaintsGaps() const { return IsBroken(pen.style) && brush.style != bsClear && penMode == pmCopy; }
  };
  bool SameState(const State& s) const {
    // The font's name last: the other fields tell most states apart more cheaply.
    return state_.pen == s.pen && state_.penMode == s.penMode && state_.brush == s.brush &&
           state_.textColor == s.textColor && state_.fontColor == s.fontColor && state_.origin == s.origin &&
           state_.clipped == s.clipped && state_.clipDevice == s.clipDevice && state_.font == s.font;
  }
  const State& Snapshot() const { return state_; }
  // Takes the pen, brush, font and colours of a snapshot; the origin and the clip stay.
  void RestoreStyle(const State& s);

private:
  const QString& Decode(std::string_view cp1251);

  QPaintDevice* device_ = nullptr;
  QImage* image_ = nullptr;
  int ppiOverride_ = 0;
  double deviceScale_ = 1;
  State state_;
  QPoint penPos_;
  QString textBuffer_;  // reused decoding buffer

  std::unique_ptr<TPainterTarget> painter_;  // always there; draws unless recording
  std::unique_ptr<TRecordTarget> record_;    // made at the first recording
  TCanvasTarget* target_ = nullptr;          // the one the primitives go to
  bool recording_ = false;
};

}  // namespace qx
