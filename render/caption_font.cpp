#include "render/caption_font.h"

namespace qx {

void TCaptionFont::TakeFrom(const TCanvas& canvas) {
  FontName = canvas.FontName();
  FontSize = canvas.FontSize();
  FontStyle = canvas.FontStyle();
  FontColor = canvas.FontColor();
  Align = canvas.TextAlign();
  Escapement = canvas.Escapement();
}

void TCaptionFont::SetOn(TCanvas& canvas) const {
  canvas.SetFontName(FontName);
  canvas.SetFontSize(FontSize);
  canvas.SetFontStyle(FontStyle);
  canvas.SetFontColor(FontColor);
  canvas.SetTextAlign(Align);
  canvas.SetEscapement(Escapement);
}

}  // namespace qx
