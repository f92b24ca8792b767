/*
 * Draws a classifier's 16 x 16 one-bit symbols at an anchor point, by blit, by single pixels or by
 * filled squares. DrawSymbol first settles which record to use, then picks the route from the
 * classifier's ScaledSymbols, the canvas's device scale and whether a cache was given.
 * SetSymbolScaling prepares the classifier for enlarged output, and DrawLegendSample reuses the
 * same symbol and area drawing for a class sample.
 */
#include "render/symbols.h"

#include "classifier/classify.h"
#include "render/palette.h"
#include "render/styles.h"

namespace qx {

namespace {

// The colour needs no comparison because it is part of the cache key.
bool SameRaster(const TSymbolRecord& a, const TSymbolRecord& b) {
  return a.AnchorX == b.AnchorX && a.AnchorY == b.AnchorY && a.Rows == b.Rows;
}

// Bit 0 of a row is its leftmost pixel: a row value of 5 inks columns 0 and 2. The ink from qRgb
// has full alpha, so its values are already valid in the premultiplied format.
QImage MakePicture(const TSymbolRecord& r, TColor color) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const QRgb ink = qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
  for (int i = 0; i < 16; ++i) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(i));
    for (int j = 0; j < 16; ++j)
      if ((r.Rows[std::size_t(i)] >> j) & 1) line[j] = ink;
  }
  return image;
}

}  // namespace

// The key holds the symbol number in its upper 32 bits and the 24-bit colour below. The returned
// reference should be used before the next call, which may remake the picture or empty the cache.
const QImage& TSymbolCache::Picture(int symbol, const TSymbolRecord& record, TColor color) {
  const std::uint64_t key = (std::uint64_t(std::uint32_t(symbol)) << 32) | (color & 0xFFFFFFu);
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    if (!SameRaster(it->second.record, record)) {
      it->second.record = record;
      it->second.picture = MakePicture(record, color);
    }
    return it->second.picture;
  }
  // A full cache is emptied as a whole before the insertion, so it never exceeds kMaxEntries.
  if (entries_.size() >= kMaxEntries) entries_.clear();
  Entry& e = entries_[key];
  e.record = record;
  e.picture = MakePicture(record, color);
  return e.picture;
}

namespace {

// The symbol number actually drawn, and its record.
bool ResolveSymbol(const TClassify& classify, int& symbol, TSymbolRecord& out) {
  if (classify.SymbolCount <= 0) return false;
  // The replacement is written back to the caller, so the cache key names the symbol really drawn.
  // With a SymbolCount of 40, both -1 and 57 become 0.
  if (symbol < 0 || symbol >= classify.SymbolCount) symbol = 0;
  if (classify.GetSymbol(symbol, out)) return true;
  // A symbol file shorter than its count: the missing records fall back to the first.
  symbol = 0;
  return classify.GetSymbol(0, out);
}

}  // namespace

bool SymbolToDraw(const TClassify& classify, int symbol, TSymbolRecord& out) {
  return ResolveSymbol(classify, symbol, out);
}

void DrawSymbol(TCanvas& canvas, int x, int y, int symbol, TColor color, const TClassify& classify,
                TSymbolCache* cache) {
  TSymbolRecord r;
  if (!ResolveSymbol(classify, symbol, r)) return;

  // Enlargement for printing takes precedence: with ScaledSymbols on, the device scale is ignored
  // here and the last route is used.
  if (!classify.ScaledSymbols && canvas.DeviceScale() != 1) {
    // On a screen of more device pixels per design pixel each symbol pixel becomes a
    // block, the anchor pixel's block starting at (x, y).
    canvas.SetPenMode(pmCopy);
    const int x0 = x - canvas.Scaled(r.AnchorX), y0 = y - canvas.Scaled(r.AnchorY);
    if (cache) {
      canvas.DrawImage(TRect{x0, y0, x0 + canvas.Scaled(16), y0 + canvas.Scaled(16)},
                       cache->Picture(symbol, r, color));
      return;
    }
    canvas.SetBrushColor(color);
    canvas.SetBrushStyle(bsSolid);
    // Each block ends at the same expression where its neighbour begins, so adjoining blocks leave
    // no gap or overlap.
    for (int i = 0; i < 16; ++i)
      for (int j = 0; j < 16; ++j)
        if ((r.Rows[std::size_t(i)] >> j) & 1)
          canvas.FillRect(TRect{x0 + canvas.Scaled(j), y0 + canvas.Scaled(i), x0 + canvas.Scaled(j + 1),
                                y0 + canvas.Scaled(i + 1)});
    return;
  }

  if (!classify.ScaledSymbols) {
    canvas.SetPenMode(pmCopy);
    const int x0 = x - r.AnchorX, y0 = y - r.AnchorY;
    if (cache) {
      canvas.DrawImage(x0, y0, cache->Picture(symbol, r, color));
      return;
    }
    // Without a cache, the same pixels are set one by one at the same origin as the blit.
    for (int i = 0; i < 16; ++i)
      for (int j = 0; j < 16; ++j)
        if ((r.Rows[std::size_t(i)] >> j) & 1) canvas.SetPixel(x0 + j, y0 + i, color);
    return;
  }

  const int s = classify.SymbolPixelSize > 0 ? classify.SymbolPixelSize : 1;
  canvas.SetBrushColor(color);
  canvas.SetBrushStyle(bsSolid);
  canvas.SetPenColor(color);
  // With s = 3, AnchorX = 8 and x = 100, x0 is 76, and the anchor pixel's square covers columns
  // 100 to 102.
  const int x0 = x - r.AnchorX * s, y0 = y - r.AnchorY * s;
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j)
      if ((r.Rows[std::size_t(i)] >> j) & 1)
        canvas.FillRect(TRect{x0 + j * s, y0 + i * s, x0 + (j + 1) * s, y0 + (i + 1) * s});
}

void SetSymbolScaling(TClassify& classify, bool on, int printerPixelsPerInch) {
  classify.ScaledSymbols = on;
  if (on) {
    // Integer division gives 6 at 600 pixels per inch, and 0 at 72, which the check at the end
    // raises to 1. Switching off keeps the last size.
    const int size = printerPixelsPerInch / 100;
    classify.SymbolPixelSize = std::uint16_t(size < 0 ? 0 : size > 65535 ? 65535 : size);
  }
  if (classify.SymbolPixelSize == 0) classify.SymbolPixelSize = 1;
}

void DrawLegendSample(TCanvas& canvas, int x, int y, int classIndex, const TClassify& classify) {
  TClassRecord c;
  if (!classify.GetClass(classIndex, c)) return;
  switch (c.Kind) {
    case 1: {
      TSymbolRecord s;
      if (!SymbolToDraw(classify, c.Symbol, s)) return;
      // DrawSymbol subtracts the anchor again, so adding it here puts the raster's top-left
      // corner, not its anchor, at the sample's corner.
      DrawSymbol(canvas, x + canvas.Scaled(s.AnchorX), y + canvas.Scaled(s.AnchorY), c.Symbol,
                 MapColor(PaletteIndex(c.Color, false)), classify);
      break;
    }
    // The sample's 18 x 18 design pixels in device pixels, as the map is drawn.
    case 2:
      canvas.SetPenWidth(c.PenWidth);
      canvas.SetPenStyle(PenStyleAt(c.PenStyle));
      canvas.SetPenColor(MapColor(PaletteIndex(c.Color, false)));
      canvas.MoveTo(x, y + canvas.Scaled(9));
      canvas.LineTo(x + canvas.Scaled(18), y + canvas.Scaled(9));
      break;
    case 3:
      // The rectangle from 1 to 17 leaves a margin of one design pixel inside the 18 x 18 sample.
      SetAreaStyle(canvas, c.Fill, PaletteIndex(c.Color, false), PaletteIndex(c.OutlineColor, false));
      canvas.SetPenWidth(1);
      canvas.SetPenStyle(psSolid);
      canvas.Rectangle(x + canvas.Scaled(1), y + canvas.Scaled(1), x + canvas.Scaled(17),
                       y + canvas.Scaled(17));
      break;
    default: break;
  }
}

}  // namespace qx
