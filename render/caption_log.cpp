#include "render/caption_log.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/font_faces.h"

namespace qx {

TRect CaptionBox(int x, int y, int width, int height, int ascent, unsigned align, int escapement) {
  int left = 0;
  switch (align & 6) {
    case TA_CENTER: left = -width / 2; break;
    case TA_RIGHT: left = -width; break;
    default: break;
  }
  int top = 0;
  switch (align & 24) {
    case TA_BASELINE: top = -ascent; break;
    case TA_BOTTOM: top = -height; break;
    default: break;
  }
  const int turn = ((escapement % 3600) + 3600) % 3600;
  if (turn == 0) return TRect{x + left, y + top, x + left + width, y + top + height};
  // The text turns anticlockwise on the screen, whose rows run down.
  const double a = turn / 10.0 * std::numbers::pi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (const auto& [u, v] : {std::pair{left, top}, std::pair{left + width, top},
                             std::pair{left, top + height}, std::pair{left + width, top + height}}) {
    // Rounded off so that a quarter turn's cosine, not quite 0, moves no edge a pixel.
    const double px = std::round((x + u * c + v * s) * 1e6) / 1e6;
    const double py = std::round((y - u * s + v * c) * 1e6) / 1e6;
    minX = std::min(minX, px);
    maxX = std::max(maxX, px);
    minY = std::min(minY, py);
    maxY = std::max(maxY, py);
  }
  return TRect{int(std::floor(minX)), int(std::floor(minY)), int(std::ceil(maxX)), int(std::ceil(maxY))};
}

TRect CaptionBoxOn(TCanvas& canvas, int x, int y, const std::string& text, bool utf8) {
  const QSize extent = utf8 ? canvas.TextExtent(QString::fromUtf8(text.data(), qsizetype(text.size())))
                            : canvas.TextExtent(text);
  const QFont font = canvas.CurrentFont();
  const int ascent = TFontFaces::Ascent(font, canvas.FontMetrics(), canvas.Device());
  // The height as ascent and descent, each rounded: the font's rounded height can differ
  // by a pixel between the map's faces and the system's fonts, and which captions are
  // drawn must not.
  const int height = ascent + TFontFaces::Descent(font, canvas.FontMetrics(), canvas.Device());
  return CaptionBox(x, y, extent.width(), height, ascent, canvas.TextAlign(), canvas.Escapement());
}

void TCaptionLog::Add(TCanvas& canvas, int x, int y, const std::string& text, const std::string& classCode,
                      int kind, bool utf8) {
  TLoggedCaption c;
  c.Text = text;
  c.Utf8 = utf8;
  c.ClassCode = classCode;
  c.Kind = kind;
  c.X = x;
  c.Y = y;
  c.TakeFrom(canvas);
  c.Box = CaptionBoxOn(canvas, x, y, text, utf8);
  const QFont font = canvas.CurrentFont();
  c.Width = CaptionTextWidth(canvas, text, utf8);
  c.Height = TFontFaces::Ascent(font, canvas.FontMetrics(), canvas.Device()) +
             TFontFaces::Descent(font, canvas.FontMetrics(), canvas.Device());
  captions_.push_back(std::move(c));
}

void TCaptionLog::AddBent(TCanvas& canvas, const std::vector<TCaptionLetter>& letters,
                          const std::string& text, const std::string& classCode, int kind, bool utf8) {
  if (letters.empty()) return;
  const int saved = canvas.Escapement();
  canvas.SetEscapement(letters.front().Escapement);
  Add(canvas, letters.front().X, letters.front().Y, text, classCode, kind, utf8);
  TLoggedCaption& c = captions_.back();
  c.Letters = letters;
  c.Width = 0;
  bool first = true;
  for (const TCaptionLetter& l : letters) {
    canvas.SetEscapement(l.Escapement);
    const TRect b = CaptionBoxOn(canvas, l.X, l.Y, l.Text, utf8);
    c.Width += CaptionTextWidth(canvas, l.Text, utf8);
    if (b.IsEmpty()) continue;
    c.Box = first ? b
                  : TRect{std::min(c.Box.Left, b.Left), std::min(c.Box.Top, b.Top),
                          std::max(c.Box.Right, b.Right), std::max(c.Box.Bottom, b.Bottom)};
    first = false;
  }
  canvas.SetEscapement(saved);
}

}  // namespace qx
