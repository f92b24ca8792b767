#include "render/caption_list.h"

namespace qx {

void TCaptionList::Add(const TCanvas& canvas, int column, int row, std::string text) {
  TCaption c;
  c.Text = std::move(text);
  c.FontName = canvas.FontName();
  c.FontSize = canvas.FontSize();
  c.FontStyle = canvas.FontStyle();
  c.FontColor = canvas.FontColor();
  c.TextColor = canvas.TextColor();
  c.Column = column;
  c.Row = row;
  captions_.push_back(std::move(c));
}

void TCaptionList::Draw(TCanvas& canvas, const TCaption& c) {
  canvas.SetTextColor(c.TextColor);
  canvas.SetBrushStyle(bsClear);
  canvas.SetFontColor(c.FontColor);
  canvas.SetFontName(c.FontName);
  canvas.SetFontSize(c.FontSize);
  canvas.SetFontStyle(c.FontStyle);
  canvas.SetTextAlign(TA_CENTER | TA_TOP);
  canvas.SetEscapement(0);
  canvas.TextOut(c.Column, c.Row, c.Text);
}

void TCaptionList::DrawAll(TCanvas& canvas) const {
  for (const TCaption& c : captions_) Draw(canvas, c);
}

}  // namespace qx
