/*
 * Checks how classes turn into pen, brush and font settings on a canvas. The fill tests call
 * SetAreaStyle, paint a polygon over a small Picture and read the pixels back. The class tests
 * fill in a record, hand it with a TStyleContext to ApplyClassStyle and query the canvas without
 * drawing. Fill numbers run 0 solid, 1 clear, 2 to 7 hatches, and from 8 on patterns indexed by
 * fill - 8. Loops over cases make a new Picture each time, so no style carries over from one case
 * to the next.
 */
#include "render/styles.h"

#include <gtest/gtest.h>

#include "render/palette.h"
#include "render_support.h"

namespace qx {
namespace {

using test::kGround;
using test::Picture;

constexpr TColor kBlue = RGB(0, 0, 255);  // MapColors 12
constexpr TColor kRed = RGB(255, 0, 0);   // MapColors 9
constexpr TColor kLime = RGB(0, 255, 0);

// An area over the whole picture with its outline off the picture, so every pixel
// shows the fill alone.
void FillAll(Picture& p, int fill, int fillColor) {
  SetAreaStyle(p.Canvas(), fill, fillColor, 0);
  const TPoint square[] = {{-2, -2},
                           {std::int16_t(p.Width() + 2), -2},
                           {std::int16_t(p.Width() + 2), std::int16_t(p.Height() + 2)},
                           {-2, std::int16_t(p.Height() + 2)}};
  p.Canvas().Polygon(square, 4);
}

// The pattern repeats every 8 pixels from the picture's corner, hence the modulo on both axes. In
// row 0 only x = 7 and x = 15 are blue, in row 1 x = 6 and x = 14. Comparing each pixel catches a
// mirrored or shifted pattern as well as swapped colours.
TEST(AreaFill, PatternZeroBitsTakeTheFillColourAndOneBitsWhite) {
  Picture p(16, 16);
  FillAll(p, 8 + 3, 12);  // pattern 3: row i has its only 0 bit at column 7 - i
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(p.At(x, y), (x % 8) == 7 - (y % 8) ? kBlue : clWhite) << x << "," << y;
}

TEST(AreaFill, PlainPatternsAndClearFill) {
  struct Case {
    int fill;
    TColor expected;
  } cases[] = {
      {8, clWhite},  // every bit 1
      {9, kBlue},    // every bit 0
      {0, kBlue},    // solid brush
      {1, kGround},  // clear brush: the inside is left as it was
  };
  for (const Case& c : cases) {
    Picture p(16, 16);
    FillAll(p, c.fill, 12);
    EXPECT_EQ(p.Count(c.expected), 16 * 16) << "fill " << c.fill;
  }
}

// Red and ground together must account for all 1024 pixels, so a hatch that paints its gaps in
// white or any other colour fails. The last check keeps the lines sparser than the gaps, which a
// solid fill would not pass.
TEST(AreaFill, HatchesPaintLinesAndLeaveTheGroundBetweenThem) {
  for (int fill = 2; fill <= 7; ++fill) {
    Picture p(32, 32);
    FillAll(p, fill, 9);
    const int red = p.Count(kRed);
    EXPECT_GT(red, 0) << "fill " << fill;
    EXPECT_EQ(red + p.Count(kGround), 32 * 32) << "fill " << fill << ": no opaque ground";
    EXPECT_GT(p.Count(kGround), red) << "fill " << fill;
  }
}

TEST(AreaFill, ColourSetAfterAPatternRemovesIt) {
  Picture p(16, 16);
  SetAreaStyle(p.Canvas(), 8 + 2, 12, 0);
  SetAreaStyle(p.Canvas(), 0, 9, 0);
  FillAll(p, 0, 9);
  EXPECT_EQ(p.Count(kRed), 16 * 16);
}

struct StyleCase {
  const char* name;
  int kind;
  int color;
  bool printing;
  bool highlighted;
  TColor expected;  // pen colour (points, lines), fill colour (areas), font colour (texts)
};

TColor StyleColour(TCanvas& c, int kind) {
  switch (kind) {
    // With a pattern brush the fill colour is held as the canvas text colour, which paints the
    // pattern's 0 bits. The brush colour says nothing about the fill then.
    case 3: return c.BrushStyle() == bsPattern ? c.TextColor() : c.BrushColor();
    case 4: return c.FontColor();
    default: return c.PenColor();
  }
}

TEST(ClassStyle, ColourByPaletteAndHighlight) {
  const StyleCase cases[] = {
      {"screen lime line", 2, 10, false, false, kLime},
      {"printed lime line darkens", 2, 10, true, false, RGB(0, 128, 0)},
      {"printed silver line is the print blue", 2, 8, true, false, RGB(21, 2, 255)},
      {"printed cyan line", 2, 14, true, false, RGB(0, 0, 255)},
      {"printed colour past the changed entries is the screen one", 2, 20, true, false, MapColors[20]},
      {"printed area fill", 3, 11, true, false, RGB(128, 128, 0)},
      {"printed text", 4, 13, true, false, RGB(0, 0, 128)},
      {"highlighted point", 1, 9, false, true, kLime},
      {"highlighted line", 2, 9, true, true, kLime},
      {"highlighted text", 4, 9, false, true, kLime},
      {"highlighted area keeps its fill", 3, 9, false, true, kRed},
  };
  for (const StyleCase& c : cases) {
    Picture p(4, 4);
    TClassRecord rec = test::Class(std::uint8_t(c.kind));
    rec.Color = std::uint8_t(c.color);
    // Fill 0 gives a solid brush, so StyleColour reads an area's colour from the brush itself.
    rec.Fill = 0;
    // The context takes highlighted before printing, the reverse of the StyleCase order. Both are
    // bool, so a swap would compile silently.
    ApplyClassStyle(p.Canvas(), rec, TStyleContext{c.kind, c.highlighted, c.printing, 100, 0});
    EXPECT_EQ(StyleColour(p.Canvas(), c.kind), c.expected) << c.name;
  }
}

TEST(ClassStyle, HighlightedAreaOutlineIsLimeOnScreenAndOnPaper) {
  for (bool printing : {false, true}) {
    Picture p(4, 4);
    TClassRecord rec = test::Class(3);
    rec.OutlineColor = 4;
    rec.Fill = 8 + 5;
    rec.Color = 1;
    ApplyClassStyle(p.Canvas(), rec, TStyleContext{3, true, printing, 100, 0});
    EXPECT_EQ(p.Canvas().PenColor(), kLime) << printing;
    EXPECT_EQ(p.Canvas().BrushStyle(), bsPattern) << printing;
    // The same canvas is styled again without the highlight: the outline must return to the
    // class's own colour 4, with no lime left from the call before.
    ApplyClassStyle(p.Canvas(), rec, TStyleContext{3, false, printing, 100, 0});
    EXPECT_EQ(p.Canvas().PenColor(), RGB(0, 0, 128)) << printing;
  }
}

TEST(ClassStyle, HighlightPassDrawsAreasAsOutlines) {
  Picture p(4, 4);
  TClassRecord rec = test::Class(3);
  rec.Fill = 0;
  // The last context field equals the class kind 3 here, and that alone clears the brush:
  // highlighted is false and Fill 0 would otherwise give a solid one.
  ApplyClassStyle(p.Canvas(), rec, TStyleContext{3, false, false, 100, 3});
  EXPECT_EQ(p.Canvas().BrushStyle(), bsClear);
}

// The width is halved when ThinScale is not 0 and the scale number is strictly greater. The
// division drops the remainder: 4 becomes 2 at scale 101 against 100, and 1 becomes 0. A ThinScale
// of 0 switches thinning off, so 5000 leaves 4 as it is.
TEST(ClassStyle, PenHalvedOnlyPastThinScale) {
  struct Case {
    int thinScale, scaleNumber, width, expected;
  } cases[] = {
      {0, 5000, 4, 4},                    // no thinning at all
      {100, 100, 4, 4},                   // equal: not yet
      {100, 101, 4, 2}, {99, 100, 1, 0},  // one becomes the thinnest line
      {100, 99, 3, 3},  {65535, 65535, 5, 5},
  };
  for (const auto& c : cases) {
    Picture p(4, 4);
    TClassRecord rec = test::Class(2);
    rec.ThinScale = std::uint16_t(c.thinScale);
    rec.PenWidth = std::uint8_t(c.width);
    ApplyClassStyle(p.Canvas(), rec, TStyleContext{2, false, false, std::uint16_t(c.scaleNumber), 0});
    EXPECT_EQ(p.Canvas().PenWidth(), c.expected)
        << "thin " << c.thinScale << " scale " << c.scaleNumber << " width " << c.width;
  }
}

TEST(ClassStyle, LinesGetAClearBrushAndTextsTheMapFont) {
  Picture p(4, 4);
  p.Canvas().SetBrushStyle(bsSolid);
  ApplyClassStyle(p.Canvas(), test::Class(2), TStyleContext{2, false, false, 100, 0});
  EXPECT_EQ(p.Canvas().BrushStyle(), bsClear);
  EXPECT_EQ(p.Canvas().PenMode(), pmCopy);

  // A style that no class sets by itself is put on the brush first, so a text class that touched
  // the brush would show.
  p.Canvas().SetBrushStyle(bsCross);
  ApplyClassStyle(p.Canvas(), test::Class(4), TStyleContext{4, false, false, 100, 0});
  EXPECT_EQ(p.Canvas().FontName(), "Arial CYR");
  EXPECT_EQ(p.Canvas().BrushStyle(), bsCross) << "a text leaves the brush to its drawing";
}

TEST(ClassStyle, PenStylesByIndex) {
  // Index 7 is a valid entry and is solid again, like index 0, so an index past the end that is
  // held to the last entry also gives a solid pen.
  const TPenStyle expected[] = {psSolid,      psDash,  psDot,         psDashDot,
                                psDashDotDot, psClear, psInsideFrame, psSolid};
  for (int i = 0; i < 8; ++i) {
    Picture p(4, 4);
    TClassRecord rec = test::Class(2);
    rec.PenStyle = std::uint8_t(i);
    ApplyClassStyle(p.Canvas(), rec, TStyleContext{2, false, false, 100, 0});
    EXPECT_EQ(p.Canvas().PenStyle(), expected[i]) << i;
  }
}

// Indexes past the tables (a damaged or newer classifier) take the last valid entry.
TEST(ClassStyle, IndexesPastTheTablesTakeTheLastEntry) {
  Picture p(4, 4);
  TClassRecord rec = test::Class(3);
  rec.PenStyle = 200;
  rec.Color = 255;
  rec.OutlineColor = 40;
  rec.Fill = 99;
  ApplyClassStyle(p.Canvas(), rec, TStyleContext{3, false, true, 100, 0});
  EXPECT_EQ(p.Canvas().PenStyle(), psSolid);
  EXPECT_EQ(p.Canvas().PenColor(), MapColors[63]);
  // Fill 99 is held to the last pattern, number 19, which is what fill 27 selects. Addresses are
  // compared, so the canvas has to point into the shared pattern table and not at a copy. As the
  // fill is a pattern, its colour is read from the text colour below.
  EXPECT_EQ(p.Canvas().BrushPattern(), &PatternBrushes()[19]);
  EXPECT_EQ(p.Canvas().TextColor(), MapColors[63]);
}

}  // namespace
}  // namespace qx
