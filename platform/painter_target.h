// The target that paints a canvas's primitives with a QPainter on the canvas's device.
// It keeps what the painter was last given (pen, brush, raster mode, font) so that the
// canvas's cheap state setters cost a painter change only when a primitive needs one,
// caches fonts and hatch textures, and strokes dashes the same whatever came before.
#pragma once

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPoint>

#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/dashes.h"
#include "platform/font_faces.h"
#include "platform/round_stroke.h"

class QPaintDevice;

namespace qx {

class TPainterTarget final : public TCanvasTarget {
public:
  // Draws with the state of `canvas`, which owns the target.
  explicit TPainterTarget(const TCanvas& canvas);
  TPainterTarget(const TPainterTarget&) = delete;
  TPainterTarget& operator=(const TPainterTarget&) = delete;

  // Starts the painter on `device` with a fresh painter state; false when it cannot.
  bool Begin(QPaintDevice* device);
  void End();
  QPainter& Painter() { return painter_; }
  // Gives the painter the canvas's pen, brush and raster mode now.
  void Sync();
  // Forgets what the painter was given: the next primitive applies everything again.
  void InvalidateState();

  // The painter's clip and transform follow the canvas's; `r` in logical pixels.
  void SetClipRect(const TRect& r) { painter_.setClipRect(r.ToQRect(), Qt::ReplaceClip); }
  void ResetClip() { painter_.setClipping(false); }
  void SetOrigin(QPoint origin) { painter_.setTransform(QTransform::fromTranslate(origin.x(), origin.y())); }

  struct CachedFont {
    int serial = 0;
    std::string name;
    int pixelSize = 0;
    TFontStyles style = 0;
    QFont font;
    QFontMetrics metrics;
  };
  // The canvas's current font on its device, selected into the painter while it paints.
  const CachedFont& SelectFont();

  void SetPixel(int x, int y, TColor c) override;
  void Polyline(const TPoint* points, int count) override;
  void Polygon(const TPoint* points, int count) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void FillRect(const TRect& r) override;
  void Line(QPoint from, QPoint to) override;
  void Text(int x, int y, const QString& text) override;
  void HaloText(int x, int y, const QString& text, int radius) override;
  void CopyRect(const TRect& dest, const QImage& src, const TRect& srcRect) override;
  void DrawImage(int x, int y, const QImage& image) override;
  void StretchImage(const TRect& dest, const QImage& image) override;

private:
  // A text laid out in the canvas's font and alignment, about its reference point.
  struct Lettering {
    const CachedFont* font = nullptr;
    const QRawFont* face = nullptr;
    TFaceText laid;
    bool fromFace = false;  // laid out in face; else QFont draws it
    int turn = 0;           // tenths of a degree, 0-3599
    QPoint start;           // the baseline's start
    QRect box;              // the line's box
  };
  Lettering Lay(const QString& text);
  // `base` moved to the reference point (x, y) and turned with the text.
  static QTransform TextFrame(const QTransform& base, int x, int y, int turn);
  // The device pixels a halo of `radius` around l's letters, placed by `frame`, needs
  // to spread for the clip.
  QRect HaloArea(const Lettering& l, const QTransform& frame, int radius) const;
  // Draws the letters with `painter`'s pen, its transform placing the text's frame.
  static void DrawLetters(QPainter& painter, Lettering& l, const QString& text);
  void ResetPainterState();
  void ApplyMode(TPenMode mode);
  void ApplyPen();
  void ApplyBrush();
  // A hatch brush as a texture of its ratio-1 pixels (kept per style and colour).
  QBrush HatchTexture(const QBrush& hatch);
  template <class Draw>
  void StrokeWithGaps(Draw draw);
  // Before the dashes of a stroked pen are drawn: leaves Qt's stroker as a solid `open`
  // line (or a closed figure) leaves it, so that the dashes do not depend on what was
  // stroked before them.
  void SettleDashStroker(bool open);
  // Orders the corners of a figure and applies the state it is drawn with; false when
  // there is nothing to draw.
  bool BeginFigure(int& x1, int& y1, int& x2, int& y2);
  // The point array as Qt's points, in a buffer kept between calls.
  void Convert(const TPoint* points, int count);
  // Whether the painter is Qt's raster engine drawing the points, plus the origin, as the
  // device's own pixels (the condition of the strokes and fills near the clip below).
  bool RastersDevicePixels() const;
  // Whether a line or polygon outline of the current pen is stroked by our own dashes
  // and outlines (a wide pen on the raster engine) rather than by Qt's pen.
  bool StrokesOwnOutline() const;
  // Strokes the polyline of `count` points that way; see the definition.
  void StrokeOwnOutline(const QPoint* points, int count);
  // Fills outline_ in `color` with the winding rule: the union of its pieces.
  void FillOutline(const QColor& color);
  // Whether a polygon of the current state may leave out what lies above and below the
  // clip's rows (a fill without outline on the raster engine).
  bool FillsNearClipOnly() const;
  // Leaves out of the converted polygon of `count` points the runs of vertices that no
  // row of the clip can see; answers the points left. See the definition.
  int DropFarRuns(int count);

  const TCanvas& canvas_;
  const TCanvas::State& s_;  // the canvas's state
  QPainter painter_;

  // What the painter currently has; `*Valid_` false forces the next apply.
  TCanvas::PenState appliedPen_;
  QPen appliedQPen_;  // the pen ApplyPen gave the painter
  bool appliedPenValid_ = false;
  TCanvas::BrushState appliedBrush_;
  TColor appliedBrushTextColor_ = 0;
  bool appliedBrushValid_ = false;
  TPenMode appliedMode_ = pmCopy;
  bool appliedModeValid_ = false;
  int appliedFontSerial_ = 0;  // 0: none
  int nextFontSerial_ = 1;

  struct HatchTile {
    Qt::BrushStyle style;
    QRgb color;
    QBrush brush;
  };
  std::vector<HatchTile> hatchTiles_;

  std::vector<std::unique_ptr<CachedFont>> fontCache_;
  std::size_t fontCacheNext_ = 0;
  std::vector<QPoint> points_;     // reused conversion buffer for point arrays
  std::vector<char> farSegments_;  // reused by DropFarRuns
  std::vector<QPoint> ring_;       // a polygon's outline, closed
  std::vector<QPointF> pointsF_;   // the converted points for the outlines
  TDashes dashes_;
  TRoundStroke stroke_;
  QPainterPath outline_;  // reused by StrokeOwnOutline
  QBrush strokeBrush_;    // the colour an outline is filled with
};

}  // namespace qx
