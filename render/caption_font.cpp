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

void CaptionTextOut(TCanvas& canvas, int x, int y, std::string_view text, bool utf8) {
  if (utf8)
    canvas.TextOut(x, y, QString::fromUtf8(text.data(), qsizetype(text.size())));
  else
    canvas.TextOut(x, y, text);
}

void CaptionHaloOut(TCanvas& canvas, int x, int y, std::string_view text, bool utf8, int radius) {
  if (utf8)
    canvas.HaloTextOut(x, y, QString::fromUtf8(text.data(), qsizetype(text.size())), radius);
  else
    canvas.HaloTextOut(x, y, text, radius);
}

QSize CaptionTextExtent(TCanvas& canvas, std::string_view text, bool utf8) {
  return utf8 ? canvas.TextExtent(QString::fromUtf8(text.data(), qsizetype(text.size())))
              : canvas.TextExtent(text);
}

int CaptionTextWidth(TCanvas& canvas, std::string_view text, bool utf8) {
  return CaptionTextExtent(canvas, text, utf8).width();
}

}  // namespace qx
