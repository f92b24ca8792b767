// The fixed visual vocabulary of the map: 64 colours (a screen palette and a print
// palette), pen and brush styles, and the 20 monochrome 8 x 8 fill patterns. Class
// records hold only indexes into these tables.
#pragma once

#include <array>
#include <cstdint>

#include "platform/canvas.h"

namespace qx {

// Entries 0-31 are the screen palette, 32-63 the print palette; while printing every
// class colour index is raised by PrintPaletteOffset.
extern const std::array<TColor, 64> MapColors;
inline constexpr int PrintPaletteOffset = 32;
inline constexpr TColor HighlightColor = 0x00FF00;  // lime, 65280
inline constexpr int kHighlightOutline = 10;        // MapColors entry of a highlighted area's outline

extern const std::array<TPenStyle, 8> PenStyles;
extern const std::array<TBrushStyle, 8> BrushStyles;

// Fill indexes 0-7 select a brush style, 8-27 fill pattern (Fill - 8).
inline constexpr int kFirstPatternFill = 8;
inline constexpr int kPatternCount = 20;
inline constexpr int kFillCount = kFirstPatternFill + kPatternCount;

// Rows top first; the most significant bit is the leftmost pixel; a 0 bit is painted in the
// fill colour, a 1 bit in white.
extern const std::array<std::array<std::uint8_t, 8>, kPatternCount> FillPatterns;

// Class data beyond the tables (a damaged or newer classifier) is drawn with the last
// valid entry, so every index is safe to use.
inline TColor MapColor(int index) { return MapColors[index < 0 ? 0 : index > 63 ? 63 : index]; }
inline TPenStyle PenStyleAt(int index) { return PenStyles[index < 0 ? 0 : index > 7 ? 7 : index]; }
inline int ClampFill(int fill) { return fill < 0 ? 0 : fill >= kFillCount ? kFillCount - 1 : fill; }
// The palette index of a class colour (0-31 valid) with the print offset added.
inline int PaletteIndex(int classColor, bool printing) {
  const int c = classColor < 0 ? 0 : classColor > 31 ? 31 : classColor;
  return printing ? c + PrintPaletteOffset : c;
}

}  // namespace qx
