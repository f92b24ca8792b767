#include "app/caption_report.h"

#include <algorithm>
#include <cstdint>

#include "classifier/cp1251.h"
#include "platform/canvas.h"

namespace qx {

namespace {

constexpr int kMargin = 4;

struct TInk {
  int Pixel;  // row * width + column in the picture
  QRgb Colour;
};

// The caption set alone on image, a blank of the picture's size; the pixels of its box
// that differ from the blank are its ink.
std::vector<TInk> InkOf(const TLoggedCaption& c, QImage& image) {
  // A blank the caption's colour cannot be.
  const bool light = GetRValue(c.FontColor) + GetGValue(c.FontColor) + GetBValue(c.FontColor) > 3 * 128;
  image.fill(light ? Qt::black : Qt::white);
  const QRgb blank = image.pixel(0, 0);
  TCanvas canvas(&image);
  canvas.SetBrushStyle(bsClear);
  c.SetOn(canvas);
  if (c.Utf8)
    canvas.TextOut(c.X, c.Y, QString::fromStdString(c.Text));
  else
    canvas.TextOut(c.X, c.Y, c.Text);
  canvas.End();
  std::vector<TInk> ink;
  const int w = image.width(), h = image.height();
  const TRect& b = c.Box;
  for (int y = std::max(0, b.Top - kMargin); y < std::min(h, b.Bottom + kMargin); ++y)
    for (int x = std::max(0, b.Left - kMargin); x < std::min(w, b.Right + kMargin); ++x)
      if (const QRgb p = image.pixel(x, y); p != blank) ink.push_back({y * w + x, p});
  return ink;
}

}  // namespace

std::vector<TCaptionFinding> FindCoveredCaptions(const std::vector<TLoggedCaption>& captions,
                                                 const QImage& picture) {
  const int w = picture.width(), h = picture.height();
  QImage blank(picture.size(), picture.format());
  blank.setDotsPerMeterX(picture.dotsPerMeterX());
  blank.setDotsPerMeterY(picture.dotsPerMeterY());
  std::vector<std::vector<TInk>> inks;
  inks.reserve(captions.size());
  // How many captions ink each pixel of the picture.
  std::vector<std::uint8_t> inked(std::size_t(w) * std::size_t(h), 0);
  for (const TLoggedCaption& c : captions) {
    inks.push_back(InkOf(c, blank));
    for (const TInk& i : inks.back())
      if (inked[std::size_t(i.Pixel)] < 255) ++inked[std::size_t(i.Pixel)];
  }
  std::vector<TCaptionFinding> findings;
  findings.reserve(captions.size());
  for (std::size_t n = 0; n < captions.size(); ++n) {
    TCaptionFinding f;
    f.Caption = captions[n];
    for (const TInk& i : inks[n]) {
      if (inked[std::size_t(i.Pixel)] != 1) continue;
      ++f.Ink;
      if (picture.pixel(i.Pixel % w, i.Pixel / w) != i.Colour) ++f.Covered;
    }
    findings.push_back(std::move(f));
  }
  return findings;
}

std::string FormatCaptionReport(const std::vector<TCaptionFinding>& findings) {
  std::string out;
  for (const TCaptionFinding& f : findings) {
    const TLoggedCaption& c = f.Caption;
    std::string text = c.Utf8 ? c.Text : Cp1251ToUtf8(c.Text);
    std::replace(text.begin(), text.end(), '\t', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    out += text + '\t' + c.ClassCode + '\t' + std::to_string(c.Kind) + '\t' + std::to_string(c.Box.Left) +
           '\t' + std::to_string(c.Box.Top) + '\t' + std::to_string(c.Box.Right) + '\t' +
           std::to_string(c.Box.Bottom) + '\t' + (f.IsCovered() ? "covered" : "clear") + '\n';
  }
  return out;
}

std::string FormatSettlementReport(const std::vector<TLoggedSettlement>& settlements) {
  std::string out;
  for (const TLoggedSettlement& s : settlements) {
    std::string name = Cp1251ToUtf8(s.Name);
    std::replace(name.begin(), name.end(), '\t', ' ');
    std::replace(name.begin(), name.end(), '\n', ' ');
    out += "# settlement\t" + name + '\t' + std::to_string(s.Rank) + '\t' + std::to_string(s.Column) + '\t' +
           std::to_string(s.Row) + '\t' + std::to_string(std::int64_t(s.Size)) + '\t' +
           (s.Named ? "named" : "unnamed") + '\n';
  }
  return out;
}

}  // namespace qx
