/*
 * Translates class records into canvas settings, with ApplyClassStyle as the entry point for one
 * object. It sets the pen, then branches on the object's kind, and passes areas on to
 * SetAreaStyle, which chooses between a plain brush and a shared pattern brush. Only the canvas is
 * changed, and its earlier settings are not restored.
 */
#include "render/styles.h"

#include <utility>

namespace qx {

namespace {

// Expands the indexes so that each brush is constructed in place from the pattern at the same
// position, with no default-constructed brushes to fill in later.
template <std::size_t... I>
std::array<TPatternBrush, kPatternCount> MakePatternBrushes(std::index_sequence<I...>) {
  return {TPatternBrush(FillPatterns[I])...};
}

}  // namespace

const std::array<TPatternBrush, kPatternCount>& PatternBrushes() {
  // The static lives until the program ends, so the brush pointers SetAreaStyle gives to a canvas
  // stay valid.
  static const std::array<TPatternBrush, kPatternCount> brushes =
      MakePatternBrushes(std::make_index_sequence<kPatternCount>());
  return brushes;
}

void SetAreaStyle(TCanvas& canvas, int fill, int fillColor, int penColor) {
  canvas.SetPenColor(MapColor(penColor));
  // Clamping comes before the branch, which keeps both table lookups in range.
  fill = ClampFill(fill);
  if (fill >= kFirstPatternFill) {
    canvas.SetBrushPattern(&PatternBrushes()[std::size_t(fill - kFirstPatternFill)]);
    // A pattern takes its colour from the text colour, so later text needs its own colour set.
    canvas.SetTextColor(MapColor(fillColor));
  } else {
    canvas.SetBrushColor(MapColor(fillColor));
    canvas.SetBrushStyle(BrushStyles[std::size_t(fill)]);
  }
}

int ClassPenWidth(const TClassRecord& rec, std::uint16_t scaleNumber) {
  // A view exactly at ThinScale keeps the full width; past it, integer division makes a width of 3
  // into 1.
  if (rec.ThinScale > 0 && rec.ThinScale < scaleNumber) return rec.PenWidth / 2;
  return rec.PenWidth;
}

TFontStyles FontStylesOf(std::uint8_t bits) {
  TFontStyles s = 0;
  if (bits & 1) s |= fsStrikeOut;
  if (bits & 2) s |= fsUnderline;
  if (bits & 4) s |= fsItalic;
  if (bits & 8) s |= fsBold;
  return s;
}

void ApplyClassStyle(TCanvas& canvas, const TClassRecord& rec, const TStyleContext& context) {
  canvas.SetPenMode(pmCopy);
  canvas.SetPenStyle(PenStyleAt(rec.PenStyle));
  canvas.SetPenWidth(ClassPenWidth(rec, context.ScaleNumber));
  // The class colour is clamped before the print offset is added, so 40 becomes 31 on screen and
  // 63 in print.
  const TColor classColor = MapColor(PaletteIndex(rec.Color, context.Printing));
  switch (context.Kind) {
    case 1: canvas.SetPenColor(context.Highlighted ? HighlightColor : classColor); break;
    case 2:
      canvas.SetPenColor(context.Highlighted ? HighlightColor : classColor);
      // Leaves the gaps of dashed and dotted pens unpainted.
      canvas.SetBrushStyle(bsClear);
      break;
    case 3:
      // The highlight outline comes from the screen palette even while printing.
      SetAreaStyle(
          canvas, context.DrawMode == 3 ? 1 : rec.Fill, PaletteIndex(rec.Color, context.Printing),
          context.Highlighted ? kHighlightOutline : PaletteIndex(rec.OutlineColor, context.Printing));
      break;
    case 4:
      canvas.SetFontColor(context.Highlighted ? HighlightColor : classColor);
      canvas.SetFontName(kMapFontName);
      break;
    default: break;
  }
}

}  // namespace qx
