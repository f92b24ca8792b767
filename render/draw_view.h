// What the drawing of a map needs of the view it draws into. The map view implements
// TDrawView and hands it to the layers it draws (AttachDrawView); tests implement it
// over a bare surface.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/canvas.h"
#include "render/caption_list.h"

namespace qx {

// The current sheet's grid-to-pixel transform: column = x * ColumnScale + ColumnOffset,
// row = RowOffset - y * RowScale, each rounded half to even and held to 16 bits so
// far-away points land on the border of the pixel space instead of wrapping.
struct TGridTransform {
  double ColumnScale = 1, ColumnOffset = 0, RowScale = 1, RowOffset = 0;

  static std::int16_t Round16(double v) {
    if (v >= 32767.0) return 32767;
    if (v <= -32768.0) return -32768;
    if (v != v) return 0;
    return std::int16_t(std::lrint(v));
  }
  std::int16_t GridXToColumn(double x) const { return Round16(x * ColumnScale + ColumnOffset); }
  std::int16_t GridYToRow(double y) const { return Round16(RowOffset - y * RowScale); }
  std::int16_t ColumnToGridX(double column) const { return Round16((column - ColumnOffset) / ColumnScale); }
  std::int16_t RowToGridY(double row) const { return Round16((RowOffset - row) / RowScale); }

  // Converts count points in place from grid units to pixels, with the rounding and the
  // limits of GridXToColumn and GridYToRow, several points at a time.
  void ToPixels(TPoint* points, int count) const;
};

// The view's state for one drawing: taken once per DrawMap (or per single DrawObject).
struct TDrawState {
  TGridTransform Grid;                           // of the sheet made current
  double ScaleDenominator = 0;                   // N of the scale 1 : N on the device drawn on
  double CutScale = 0;                           // below this denominator lines and areas are clipped
  std::uint16_t ScaleNumber = 0;                 // rounded square root of ScaleDenominator
  std::int16_t PixelWidth = 0, PixelHeight = 0;  // size of the surface drawn on
  bool Printing = false;                         // the view draws onto the printer
};

class TDrawView {
public:
  virtual ~TDrawView() = default;
  // The canvas drawn on: the view's surface, or the printer's while printing. nullptr: nothing is drawn.
  virtual TCanvas* DrawCanvas() = 0;
  virtual TDrawState DrawState() const = 0;
  // Polls the keyboard for Escape during a screen paint. Answers whether painting goes on
  // (false once the user has cancelled this paint).
  virtual bool ContinuePainting() = 0;
  // Where the layers put the captions of a paint, to be drawn after its last sheet, so
  // that no sheet covers another's names; nullptr when each layer draws its own captions
  // at the end of its drawing.
  virtual TCaptionList* PaintCaptions() { return nullptr; }
};

}  // namespace qx
