// A sheet's grid-to-pixel transform and the rounding every pixel conversion shares.
// Free of canvases, so that the view's geometry can hold one as a value.
#pragma once

#include <cmath>
#include <cstdint>

namespace qx {

struct TPoint;

// Rounds to the nearest integer (halves to even, as the floating-point unit does)
// and saturates to the 16-bit pixel range, so far-away points land on its border
// instead of wrapping. NaN gives 0. Inline: it runs for every vertex drawn.
inline std::int16_t RoundToInt16(double v) {
  if (v >= 32767.0) return 32767;
  if (v <= -32768.0) return -32768;
  if (v != v) return 0;
  return static_cast<std::int16_t>(std::lrint(v));
}

// column = x * ColumnScale + ColumnOffset, row = RowOffset - y * RowScale, each
// through RoundToInt16.
struct TGridTransform {
  double ColumnScale = 1, ColumnOffset = 0, RowScale = 1, RowOffset = 0;

  std::int16_t GridXToColumn(double x) const { return RoundToInt16(x * ColumnScale + ColumnOffset); }
  std::int16_t GridYToRow(double y) const { return RoundToInt16(RowOffset - y * RowScale); }
  std::int16_t ColumnToGridX(double column) const {
    return RoundToInt16((column - ColumnOffset) / ColumnScale);
  }
  std::int16_t RowToGridY(double row) const { return RoundToInt16((RowOffset - row) / RowScale); }

  // Converts count points in place from grid units to pixels, with the rounding and the
  // limits of GridXToColumn and GridYToRow, several points at a time.
  void ToPixels(TPoint* points, int count) const;
};

}  // namespace qx
