// How a caption's text is set on a canvas, kept with the caption so that it can be set
// again: to measure it, to draw it later, or to draw it alone.
#pragma once

#include <string>
#include <string_view>

#include "platform/canvas.h"

namespace qx {

struct TCaptionFont {
  std::string FontName;
  int FontSize = 0;
  TFontStyles FontStyle = 0;
  TColor FontColor = 0;
  unsigned Align = 0;
  int Escapement = 0;

  // The canvas's current font, font colour, alignment and turn.
  void TakeFrom(const TCanvas& canvas);
  // Gives them back to canvas.
  void SetOn(TCanvas& canvas) const;
};

// The canvas's text calls for a caption's text: UTF-8 when utf8, else code page 1251.
void CaptionTextOut(TCanvas& canvas, int x, int y, std::string_view text, bool utf8);
// The band of `radius` pixels around the letters CaptionTextOut draws (TCanvas::HaloTextOut).
void CaptionHaloOut(TCanvas& canvas, int x, int y, std::string_view text, bool utf8, int radius);
int CaptionTextWidth(TCanvas& canvas, std::string_view text, bool utf8);
QSize CaptionTextExtent(TCanvas& canvas, std::string_view text, bool utf8);

}  // namespace qx
