// Point symbols from the classifier's 16 x 16 rasters, their enlargement for printing, and
// the legend sample of a class.
#pragma once

#include <cstdint>
#include <unordered_map>

#include <QImage>

#include "classifier/class_records.h"
#include "platform/canvas.h"

namespace qx {

class TClassify;

// Pictures of symbols in one colour, each the symbol's set pixels opaque on a transparent
// ground, so an unscaled symbol costs one blit. An entry remembers the raster it was made
// from and is remade when the classifier at hand holds another one under that number.
class TSymbolCache {
public:
  TSymbolCache() = default;
  TSymbolCache(const TSymbolCache&) = delete;
  TSymbolCache& operator=(const TSymbolCache&) = delete;

  const QImage& Picture(int symbol, const TSymbolRecord& record, TColor color);
  void Clear() { entries_.clear(); }
  std::size_t Size() const { return entries_.size(); }

  static constexpr std::size_t kMaxEntries = 4096;

private:
  struct Entry {
    TSymbolRecord record;
    QImage picture;
  };
  std::unordered_map<std::uint64_t, Entry> entries_;
};

// The record DrawSymbol draws for a symbol number: that record, or record 0 for a number at
// or past the classifier's SymbolCount. False when the classifier has no symbol to draw.
bool SymbolToDraw(const TClassify& classify, int symbol, TSymbolRecord& out);

// Draws symbol `symbol` with its anchor pixel on (x, y) in `color`. With the classifier's
// ScaledSymbols each symbol pixel becomes a SymbolPixelSize square filled with the brush
// (which, with the pen, takes the colour). Nothing is drawn when the classifier has no
// symbols. `cache` is optional; the picture drawn is the same either way.
void DrawSymbol(TCanvas& canvas, int x, int y, int symbol, TColor color, const TClassify& classify,
                TSymbolCache* cache = nullptr);

// Switches the enlargement of symbols for printing on or off. While on, a symbol pixel
// covers printerPixelsPerInch / 100 device pixels in each direction (at least 1).
void SetSymbolScaling(TClassify& classify, bool on, int printerPixelsPerInch);

// An 18 x 18 sample of class classIndex with its top-left corner at (x, y), in the screen
// palette without highlight or thinning. Text classes (and unknown indexes) draw nothing.
void DrawLegendSample(TCanvas& canvas, int x, int y, int classIndex, const TClassify& classify);

}  // namespace qx
