// Turning a class record into the pen, brush and font of the canvas.
#pragma once

#include <array>
#include <cstdint>

#include "classifier/class_records.h"
#include "platform/canvas.h"
#include "render/palette.h"

namespace qx {

// The 20 pattern brushes, made once on first use and shared by every canvas.
const std::array<TPatternBrush, kPatternCount>& PatternBrushes();

// Area style: fill is a fill index (0-7 brush style, 8-27 pattern), fillColor and penColor
// MapColors indexes with any print offset already added. A pattern is drawn opaque: its 0
// bits in the fill colour, its 1 bits white.
void SetAreaStyle(TCanvas& canvas, int fill, int fillColor, int penColor);

// What the style of one object depends on besides its class record.
struct TStyleContext {
  int Kind = 0;  // of the object: 1 point, 2 line, 3 area, 4 text
  bool Highlighted = false;
  bool Printing = false;
  std::uint16_t ScaleNumber = 0;
  std::int16_t DrawMode = 0;  // 3: areas outline only (a highlight drawn over the picture)
};

// Pen, brush and font for one object. Settings a kind does not touch stay as they were.
void ApplyClassStyle(TCanvas& canvas, const TClassRecord& rec, const TStyleContext& context);

// The pen width of a class at a scale: halved (1 becoming 0, the thinnest line) once the
// view's ScaleNumber is past a non-zero ThinScale.
int ClassPenWidth(const TClassRecord& rec, std::uint16_t scaleNumber);

// The canvas font style of a class's FontStyle bits (1 strike-out, 2 underline, 4 italic, 8 bold).
TFontStyles FontStylesOf(std::uint8_t classFontStyle);

inline constexpr const char* kMapFontName = "Arial CYR";

}  // namespace qx
