#include "app/caption_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>

#include "classifier/cp1251.h"
#include "platform/canvas.h"

namespace qx {

namespace {

// Ink is looked for this many pixels beyond the box on each side, so glyph edges that spill over
// it still count.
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
  if (c.Letters.empty()) CaptionTextOut(canvas, c.X, c.Y, c.Text, c.Utf8);
  for (const TCaptionLetter& l : c.Letters) {
    canvas.SetEscapement(l.Escapement);
    CaptionTextOut(canvas, l.X, l.Y, l.Text, c.Utf8);
  }
  canvas.End();
  std::vector<TInk> ink;
  const int w = image.width(), h = image.height();
  const TRect& b = c.Box;
  for (int y = std::max(0, b.Top - kMargin); y < std::min(h, b.Bottom + kMargin); ++y)
    for (int x = std::max(0, b.Left - kMargin); x < std::min(w, b.Right + kMargin); ++x)
      if (const QRgb p = image.pixel(x, y); p != blank) ink.push_back({y * w + x, p});
  return ink;
}

double Luminance(QRgb c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The ring of the caption's ink on the picture: what the final picture shows on the
// pixels next to its letters that no caption inks.
void MeasureRing(TCaptionFinding& f, const std::vector<TInk>& ink, const std::vector<std::uint8_t>& inked,
                 const QImage& picture) {
  const int w = picture.width(), h = picture.height();
  std::vector<int> ring;
  for (const TInk& i : ink) {
    const int x = i.Pixel % w, y = i.Pixel / w;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const int p = ny * w + nx;
        if (!inked[std::size_t(p)]) ring.push_back(p);
      }
  }
  std::sort(ring.begin(), ring.end());
  ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
  std::map<QRgb, int> colours;
  for (int p : ring) ++colours[picture.pixel(p % w, p / w)];
  if (colours.empty()) return;
  const auto most = std::max_element(colours.begin(), colours.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  f.Ring = int(ring.size());
  // A line is more than a dot: a pixel of another colour counts only where a pixel next
  // to it, off the letters, has its colour too, so that a dotted ground's lone dots do not.
  const QRgb ground = most->first;
  for (int p : ring) {
    const int x = p % w, y = p / w;
    const QRgb colour = picture.pixel(x, y);
    if (colour == ground) continue;
    bool run = false;
    for (int dy = -1; dy <= 1 && !run; ++dy)
      for (int dx = -1; dx <= 1 && !run; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if ((dx || dy) && nx >= 0 && ny >= 0 && nx < w && ny < h && !inked[std::size_t(ny * w + nx)])
          run = picture.pixel(nx, ny) == colour;
      }
    f.Crossed += run;
  }
  const TColor c = f.Caption.FontColor;
  f.Contrast = ContrastRatio(qRgb(GetRValue(c), GetGValue(c), GetBValue(c)), most->first);
}

}  // namespace

double ContrastRatio(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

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
    MeasureRing(f, inks[n], inked, picture);
    findings.push_back(std::move(f));
  }
  return findings;
}

namespace {

// "-" when nothing of the picture lies around the caption's letters to set it against.
std::string Contrast(double ratio) {
  if (!(ratio > 0)) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", ratio);
  return text;
}

}  // namespace

std::string FormatCaptionReport(const std::vector<TCaptionFinding>& findings) {
  std::string out;
  for (const TCaptionFinding& f : findings) {
    const TLoggedCaption& c = f.Caption;
    std::string text = c.Utf8 ? c.Text : Cp1251ToUtf8(c.Text);
    std::replace(text.begin(), text.end(), '\t', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    out += text + '\t' + c.ClassCode + '\t' + std::to_string(c.Kind) + '\t' + std::to_string(c.Box.Left) +
           '\t' + std::to_string(c.Box.Top) + '\t' + std::to_string(c.Box.Right) + '\t' +
           std::to_string(c.Box.Bottom) + '\t' + (f.IsCovered() || f.IsCrossed() ? "covered" : "clear") +
           '\t' + std::to_string(c.Height) + '\t' + Contrast(f.Contrast) + '\t' +
           std::to_string(((c.Escapement % 3600) + 3600) % 3600) + '\t' + std::to_string(c.Width) + '\t' +
           std::to_string(c.Letters.size()) + '\n';
  }
  return out;
}

std::string FormatSettlementReport(const std::vector<TLoggedSettlement>& settlements) {
  std::string out;
  for (const TLoggedSettlement& s : settlements) {
    std::string name = Cp1251ToUtf8(s.Name);
    std::replace(name.begin(), name.end(), '\t', ' ');
    std::replace(name.begin(), name.end(), '\n', ' ');
    // The size passes through a 64-bit integer, so it is printed without a fraction.
    out += "# settlement\t" + name + '\t' + std::to_string(s.Rank) + '\t' + std::to_string(s.Column) + '\t' +
           std::to_string(s.Row) + '\t' + std::to_string(std::int64_t(s.Size)) + '\t' +
           (s.Named ? "named" : "unnamed") + '\n';
  }
  return out;
}

}  // namespace qx
