// What the drawing of a map needs of the view it draws into. The map view implements
// TDrawView and hands it to the layers it draws (AttachDrawView); tests implement it
// over a bare surface.
#pragma once

#include <cstdint>

#include "platform/canvas.h"
#include "render/caption_list.h"
#include "render/caption_log.h"
#include "render/grid_transform.h"

namespace qx {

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
  // Where the layers note every caption they draw, for measuring; nullptr (the rule) when
  // nobody asked.
  virtual TCaptionLog* CaptionLog() { return nullptr; }
};

}  // namespace qx
