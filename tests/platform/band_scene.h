// A scene for the band tests: lines, outlines and fills in every kind of brush and pen,
// and turned text, crossing the bands' edges.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/canvas.h"

namespace qx::test {

inline void DrawScene(TCanvas& c, int w, int h, int figures) {
  static const TPatternBrush pattern({0x5A, 0x2D, 0x96, 0x4B, 0xA5, 0xD2, 0x69, 0xB4});
  for (int i = 0; i < figures; ++i) {
    const int x = (i * 37) % w, y = (i * 53) % h;
    std::vector<TPoint> pts{{std::int16_t(x), std::int16_t(y)},
                            {std::int16_t(x + 90), std::int16_t(y + 7 + i % 40)},
                            {std::int16_t(x + 20 + i % 70), std::int16_t(y + 120)},
                            {std::int16_t(x - 30), std::int16_t(y + 60)}};
    c.SetPenStyle(TPenStyle(i % 5));
    c.SetPenWidth(i % 6);
    c.SetPenColor(RGB(std::uint8_t(i * 7), 40, std::uint8_t(200 - i)));
    if (i % 3 == 0) {
      c.SetBrushPattern(&pattern);
      c.SetTextColor(RGB(0, std::uint8_t(i), 128));
    } else {
      c.SetBrushColor(RGB(std::uint8_t(i), 180, 90));
      c.SetBrushStyle(TBrushStyle(i % 8));
    }
    if (i % 2)
      c.Polygon(pts.data(), int(pts.size()));
    else
      c.Polyline(pts.data(), int(pts.size()));
    if (i % 11 == 0) {
      c.SetFontName("Arial CYR");
      c.SetFontSize(8 + i % 9);
      c.SetEscapement((i * 300) % 3600);
      c.SetBrushStyle(bsClear);
      c.TextOut(x, y, std::string_view("\xCC\xE8\xED\xF1\xEA"));
    }
  }
}

}  // namespace qx::test
