/*
 * Checks the drawing of point symbols and of legend samples by counting and probing pixels on a
 * Picture. SymbolTest loads three small rasters into a classifier; DrawSymbol takes a symbol
 * number, looks up its raster there and places the anchor pixel on the given position, with or
 * without a TSymbolCache. LegendTest builds on that fixture and adds one class of each kind for
 * DrawLegendSample. Pixel totals stand next to single probes, so stray paint fails as surely as
 * missing paint.
 */
#include "render/symbols.h"

#include <gtest/gtest.h>

#include "render/palette.h"
#include "render_support.h"

namespace qx {
namespace {

using test::kGround;
using test::Picture;

constexpr TColor kInk = RGB(0, 0, 128);

// Symbol 0: a plus anchored at its centre (8, 8). Symbol 1: a single pixel at row 0,
// column 0 anchored at (8, 8). Symbol 2: an L anchored at its corner.
class SymbolTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Row 8 covers columns 6 to 10 and the other four rows only column 8, so the plus has 5 + 4 =
    // 9 pixels, the total the tests below count.
    std::vector<const char*> plus(16, "");
    for (int i = 6; i <= 10; ++i) plus[std::size_t(i)] = "        #";
    plus[8] = "      #####";
    test::SetTables(
        classify, {},
        {test::Symbol(8, 8, plus), test::Symbol(8, 8, {"#"}), test::Symbol(0, 2, {"#", "#", "###"})});
  }
  TClassify classify;
};

TEST_F(SymbolTest, AnchorPixelLandsOnThePosition) {
  for (bool cached : {false, true}) {
    Picture p(40, 40);
    TSymbolCache cache;
    DrawSymbol(p.Canvas(), 20, 20, 2, kInk, classify, cached ? &cache : nullptr);
    // The L: anchor (0, 2) is its corner, so the pixels run up from and right of (20, 20).
    EXPECT_EQ(p.At(20, 20), kInk) << cached;
    EXPECT_EQ(p.At(20, 18), kInk) << cached;
    EXPECT_EQ(p.At(22, 20), kInk) << cached;
    EXPECT_EQ(p.At(20, 21), kGround) << cached;
    EXPECT_EQ(p.At(19, 20), kGround) << cached;
    EXPECT_EQ(p.Count(kInk), 5) << cached;
  }
}

// One cache serves two colours of the same symbol number, so a picture kept by number alone would
// come out in the first colour the second time. The pluses do not overlap, hence the full 9 ink
// pixels at the end.
TEST_F(SymbolTest, CachedAndPlainDrawingsAgreeAndCacheFollowsTheColour) {
  Picture plain(40, 40), cached(40, 40);
  TSymbolCache cache;
  DrawSymbol(plain.Canvas(), 10, 12, 0, kInk, classify);
  DrawSymbol(plain.Canvas(), 25, 25, 0, RGB(255, 0, 0), classify);
  DrawSymbol(cached.Canvas(), 10, 12, 0, kInk, classify, &cache);
  DrawSymbol(cached.Canvas(), 25, 25, 0, RGB(255, 0, 0), classify, &cache);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(plain.At(x, y), cached.At(x, y)) << x << "," << y;
  EXPECT_EQ(cached.Count(kInk), 9);
}

TEST_F(SymbolTest, CacheRemakesAPictureWhenTheRasterChanged) {
  TSymbolCache cache;
  {
    Picture p(40, 40);
    DrawSymbol(p.Canvas(), 20, 20, 1, kInk, classify, &cache);
  }
  TClassify other;  // another classifier, another raster under the same number
  test::SetTables(other, {}, {test::Symbol(0, 0, {"#"}), test::Symbol(0, 0, {"##"})});
  Picture p(40, 40);
  // The number and colour match the earlier call and only the raster differs. A stale picture
  // would put a single pixel at (12, 12), since the old anchor was (8, 8); the new raster puts two
  // at (20, 20) and (21, 20).
  DrawSymbol(p.Canvas(), 20, 20, 1, kInk, other, &cache);
  EXPECT_EQ(p.At(20, 20), kInk);
  EXPECT_EQ(p.At(21, 20), kInk);
  EXPECT_EQ(p.Count(kInk), 2);
}

TEST_F(SymbolTest, NumberPastTheRecordsDrawsSymbolZero) {
  // Records 0 to 2 exist, so 3 is the first number past them.
  for (int number : {3, 200}) {
    Picture p(40, 40);
    DrawSymbol(p.Canvas(), 20, 20, number, kInk, classify);
    EXPECT_EQ(p.Count(kInk), 9) << number;  // the plus
    EXPECT_EQ(p.At(20, 20), kInk) << number;
  }
}

TEST_F(SymbolTest, ClassifierWithoutSymbolsDrawsNothing) {
  TClassify none;
  Picture p(40, 40);
  DrawSymbol(p.Canvas(), 20, 20, 0, kInk, none);
  // A count larger than the records present: the missing ones fall back to record 0.
  classify.SymbolCount = 10;
  // Number 7 is below the count of 10, yet the table holds bytes for three records only. A check
  // against SymbolCount alone would read past its end.
  DrawSymbol(p.Canvas(), 20, 20, 7, kInk, classify);
  EXPECT_EQ(p.Count(kInk), 9);
}

// At (0, 0) only the right and lower arms lie inside: 3 pixels along row 0 and 3 down column 0,
// sharing the centre, make 5. The opposite corner mirrors this.
TEST_F(SymbolTest, SymbolCutAtThePictureEdge) {
  Picture p(40, 40);
  DrawSymbol(p.Canvas(), 0, 0, 0, kInk, classify);
  DrawSymbol(p.Canvas(), 39, 39, 0, kInk, classify, nullptr);
  EXPECT_EQ(p.At(0, 0), kInk);
  EXPECT_EQ(p.At(39, 39), kInk);
  EXPECT_EQ(p.Count(kInk), 10);  // the parts of the two pluses inside: 5 + 5
}

TEST_F(SymbolTest, ScaledSymbolPixelsCoverSquares) {
  SetSymbolScaling(classify, true, 300);
  ASSERT_EQ(classify.SymbolPixelSize, 3);
  Picture p(120, 120);
  DrawSymbol(p.Canvas(), 100, 100, 1, kInk, classify);
  // Row 0, column 0 of a symbol anchored at (8, 8): 100 - 8 * 3 = 76 ... 78 each way.
  EXPECT_EQ(p.Count(kInk), 9);
  EXPECT_EQ(p.Count(kInk, 76, 76, 79, 79), 9);
  // The call leaves brush and pen set to the symbol's colour, so whatever draws next on this
  // canvas has to set its own style.
  EXPECT_EQ(p.Canvas().BrushColor(), kInk);
  EXPECT_EQ(p.Canvas().PenColor(), kInk);
}

// The pixel size is the number of whole hundreds in the resolution, but at least 1: 300 gives 3,
// 199 gives 1, while 96 and 0 are raised to 1.
TEST_F(SymbolTest, SymbolScalingByPrinterResolution) {
  struct Case {
    bool on;
    int dpi;
    int expected;
  } cases[] = {{true, 300, 3}, {true, 600, 6}, {true, 96, 1}, {true, 199, 1}, {true, 0, 1}};
  for (const Case& c : cases) {
    SetSymbolScaling(classify, c.on, c.dpi);
    EXPECT_EQ(classify.SymbolPixelSize, c.expected) << c.dpi;
    EXPECT_TRUE(classify.ScaledSymbols);
  }
  SetSymbolScaling(classify, true, 600);
  // Switching off clears the flag but ignores the resolution passed: 96 would otherwise bring the
  // size down to 1.
  SetSymbolScaling(classify, false, 96);
  EXPECT_FALSE(classify.ScaledSymbols);
  EXPECT_EQ(classify.SymbolPixelSize, 6) << "kept for the next print run";
}

class LegendTest : public SymbolTest {
protected:
  void SetUp() override {
    // The base fixture has to run first, because its symbols are read back below. SetTables
    // replaces both tables at once, so adding classes alone would wipe the symbols.
    SymbolTest::SetUp();
    TClassRecord point = test::Class(1);
    point.Symbol = 2;
    point.Color = 4;
    TClassRecord dashed = test::Class(2);
    dashed.PenStyle = 1;
    dashed.PenWidth = 3;
    dashed.Color = 9;
    // Any scale number above 1 would halve the width of 3 to 1 if the legend applied thinning, and
    // the row count in the dashed line test would fail.
    dashed.ThinScale = 1;  // never thinned in the legend
    TClassRecord area = test::Class(3);
    area.Fill = 9;
    area.Color = 12;
    area.OutlineColor = 0;
    TClassRecord text = test::Class(4);
    std::vector<TSymbolRecord> symbols;
    for (int i = 0; i < 3; ++i) {
      TSymbolRecord r;
      classify.GetSymbol(i, r);
      symbols.push_back(r);
    }
    test::SetTables(classify, {point, dashed, area, text}, symbols);
  }
};

TEST_F(LegendTest, PointSampleHasTheSymbolsTopLeftOnTheCorner) {
  Picture p(30, 30);
  DrawLegendSample(p.Canvas(), 5, 5, 0, classify);
  // The L's top-left pixel (row 0, column 0) is on (5, 5).
  EXPECT_EQ(p.At(5, 5), kInk);
  EXPECT_EQ(p.At(7, 7), kInk);
  EXPECT_EQ(p.Count(kInk), 5);
}

TEST_F(LegendTest, DashedLineSampleShowsDashesAtFullWidth) {
  Picture p(30, 30);
  DrawLegendSample(p.Canvas(), 5, 5, 1, classify);
  constexpr TColor red = RGB(255, 0, 0);
  // Full width: three rows of the line around row 14 carry paint.
  int rows = 0;
  for (int y = 10; y < 20; ++y) rows += p.Count(red, 0, y, 30, y + 1) > 0;
  EXPECT_EQ(rows, 3);
  // Dashes: along the middle row the line has gaps between x = 5 and 22.
  const int along = p.Count(red, 5, 14, 23, 15);
  EXPECT_GT(along, 0);
  EXPECT_LT(along, 18);
  // Columns 4 and 23 are left unchecked, which allows the wide pen one pixel of overhang at either
  // end.
  EXPECT_EQ(p.Count(red, 0, 0, 4, 30), 0) << "nothing left of the sample";
  EXPECT_EQ(p.Count(red, 24, 0, 30, 30), 0) << "nothing past its end";
}

TEST_F(LegendTest, AreaSampleIsAnOutlinedFilledSquare) {
  Picture p(30, 30);
  DrawLegendSample(p.Canvas(), 5, 5, 2, classify);
  EXPECT_EQ(p.At(6, 6), MapColors[0]) << "outline";
  EXPECT_EQ(p.At(21, 21), MapColors[0]) << "outline, last pixel inside the bounds";
  EXPECT_EQ(p.At(22, 22), kGround);
  EXPECT_EQ(p.At(5, 5), kGround);
  // The outline runs from 6 to 21 each way, leaving 7 to 20 inside, 14 pixels. Fill 9 is the
  // pattern with no 1 bits, so the whole inside takes the class colour.
  EXPECT_EQ(p.Count(MapColors[12], 7, 7, 21, 21), 14 * 14) << "fill";
}

TEST_F(LegendTest, TextClassAndUnknownIndexDrawNothing) {
  Picture p(30, 30);
  // Index 3 is the text class, 4 is the first index past the four classes, and -1 checks the lower
  // bound.
  for (int index : {3, 4, -1, 1000}) DrawLegendSample(p.Canvas(), 5, 5, index, classify);
  EXPECT_EQ(p.Count(kGround), 30 * 30);
}

}  // namespace
}  // namespace qx
