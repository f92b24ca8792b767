/*
 * Checks the arithmetic that ties a map window's pixels to world metres. Most tests build a plain
 * TViewGeometry, call FitArea to give it a scale and an area, then read its fields or send points
 * through the conversions, moves and resizes that depend on that fit. World coordinates are passed
 * north first, then east. Rows grow downwards while north grows upwards, so the vertical sign
 * flips between the two. Many expected values come from a 1000 m square in a 400 x 200 window,
 * which gives 0.2 pixels per metre.
 */
#include "view/view_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qx {
namespace {

// The default view limit of 10 m lies far below the areas most tests request, so it leaves their
// fit unchanged. Sizes are stored in 16 bits and must not exceed 32767.
TViewGeometry Window(int width, int height, double viewLimit = 10.0) {
  TViewGeometry g;
  g.PixelWidth = static_cast<std::int16_t>(width);
  g.PixelHeight = static_cast<std::int16_t>(height);
  g.ViewLimit = viewLimit;
  return g;
}

// Ties go to the even neighbour: 2.5 gives 2 but 3.5 gives 4. Values outside the 16-bit range,
// infinities included, stop at its ends instead of wrapping, and NaN gives 0.
TEST(RoundToInt16, RoundsAndSaturates) {
  struct Case {
    double in;
    int out;
  } cases[] = {
      {0.0, 0},
      {1.4, 1},
      {-1.4, -1},
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {32766.6, 32767},
      {32767.0, 32767},
      {32767.5, 32767},
      {40000.0, 32767},
      {1e300, 32767},
      {-32768.0, -32768},
      {-32768.5, -32768},
      {-1e12, -32768},
      {std::numeric_limits<double>::infinity(), 32767},
      {-std::numeric_limits<double>::infinity(), -32768},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundToInt16(c.in), c.out) << c.in;
}

TEST(Hypot, IsTheEuclideanLength) {
  EXPECT_DOUBLE_EQ(Hypot(3, 4), 5);
  EXPECT_DOUBLE_EQ(Hypot(-3, 4), 5);
  EXPECT_DOUBLE_EQ(Hypot(0, 0), 0);
}

// The smaller fit wins so that the whole request stays visible: 400 / 1000 = 0.4 across and 200 /
// 1000 = 0.2 down give 0.2. The window then spans 400 / 0.2 = 2000 m east, split evenly about the
// centre at 500, hence -500..1500.
TEST(FitArea, WideWindowWidensEastAroundTheCentre) {
  auto g = Window(400, 200);
  ASSERT_TRUE(g.FitArea(0, 0, 1000, 1000, 100, 100, 96));
  EXPECT_DOUBLE_EQ(g.WidthFitScale, 0.4);
  EXPECT_DOUBLE_EQ(g.HeightFitScale, 0.2);
  EXPECT_DOUBLE_EQ(g.Scale, 0.2);
  EXPECT_DOUBLE_EQ(g.EastMin, -500);
  EXPECT_DOUBLE_EQ(g.EastMax, 1500);
  EXPECT_DOUBLE_EQ(g.EastExtent, 2000);
  EXPECT_DOUBLE_EQ(g.NorthMin, 0);
  EXPECT_DOUBLE_EQ(g.NorthMax, 1000);
  EXPECT_EQ(g.BaseColumn, 0);
  // NorthMin belongs to the window's bottom edge, so the base row equals the pixel height, one
  // past the last pixel row.
  EXPECT_EQ(g.BaseRow, 200);
  EXPECT_TRUE(g.ScaleValid);
}

TEST(FitArea, TallWindowWidensNorth) {
  auto g = Window(200, 400);
  ASSERT_TRUE(g.FitArea(0, 0, 1000, 1000, 100, 100, 96));
  EXPECT_DOUBLE_EQ(g.Scale, 0.2);
  EXPECT_DOUBLE_EQ(g.NorthMin, -500);
  EXPECT_DOUBLE_EQ(g.NorthMax, 1500);
  EXPECT_DOUBLE_EQ(g.EastMin, 0);
  EXPECT_DOUBLE_EQ(g.EastMax, 1000);
}

TEST(FitArea, CornersInAnyOrderGiveTheSameArea) {
  // The last two rows swap only one axis each, so north and east must be put in order
  // independently.
  const double corners[][4] = {
      {10, 20, 510, 320}, {510, 320, 10, 20}, {10, 320, 510, 20}, {510, 20, 10, 320}};
  auto ref = Window(300, 200);
  ASSERT_TRUE(ref.FitArea(10, 20, 510, 320, 0, 0, 96));
  for (const auto& c : corners) {
    auto g = Window(300, 200);
    ASSERT_TRUE(g.FitArea(c[0], c[1], c[2], c[3], 0, 0, 96));
    EXPECT_DOUBLE_EQ(g.NorthMin, ref.NorthMin);
    EXPECT_DOUBLE_EQ(g.NorthMax, ref.NorthMax);
    EXPECT_DOUBLE_EQ(g.EastMin, ref.EastMin);
    EXPECT_DOUBLE_EQ(g.EastMax, ref.EastMax);
    EXPECT_DOUBLE_EQ(g.Scale, ref.Scale);
  }
}

// The 1 m square shows both steps: it first grows to 7500 m each way, the scale becomes 480 / 7500
// = 0.064, and east then widens to 640 / 0.064 = 10000 m.
TEST(FitArea, KeepsTheInvariantsOfAFittedArea) {
  const double areas[][4] = {
      {0, 0, 1000, 1000}, {5, 5, 6, 6}, {-3e5, 1e6, 4e5, 1.2e6}, {100, 100, 100.5, 9000}};
  for (const auto& a : areas) {
    auto g = Window(640, 480, 7500);
    ASSERT_TRUE(g.FitArea(a[0], a[1], a[2], a[3], 0, 0, 96));
    EXPECT_GE(g.NorthExtent, g.ViewLimit);
    EXPECT_GE(g.EastExtent, g.ViewLimit);
    // One scale serves both axes, and the fitted area fills the window exactly in each direction.
    EXPECT_NEAR(g.NorthExtent * g.Scale, 480, 1e-9);
    EXPECT_NEAR(g.EastExtent * g.Scale, 640, 1e-9);
    EXPECT_DOUBLE_EQ(g.NorthMax - g.NorthMin, g.NorthExtent);
    EXPECT_DOUBLE_EQ(g.EastMax - g.EastMin, g.EastExtent);
  }
}

// Both 10 m spans grow to 7500 m, 3750 either side of the centre (105, 205). The square window
// adds no further widening.
TEST(FitArea, SmallRequestGrowsToTheViewLimitAroundItsCentre) {
  auto g = Window(300, 300, 7500);
  ASSERT_TRUE(g.FitArea(100, 200, 110, 210, 0, 0, 96));
  EXPECT_DOUBLE_EQ(g.NorthMin, 105 - 3750);
  EXPECT_DOUBLE_EQ(g.NorthMax, 105 + 3750);
  EXPECT_DOUBLE_EQ(g.EastMin, 205 - 3750);
  EXPECT_DOUBLE_EQ(g.EastMax, 205 + 3750);
}

TEST(FitArea, EmptyExtentWithViewLimitShowsTheLimitAroundTheOrigin) {
  auto g = Window(100, 100, 7500);
  ASSERT_TRUE(g.FitArea(0, 0, 0, 0, 0, 0, 96));
  EXPECT_DOUBLE_EQ(g.NorthMin, -3750);
  EXPECT_DOUBLE_EQ(g.NorthMax, 3750);
  EXPECT_DOUBLE_EQ(g.EastMin, -3750);
  EXPECT_DOUBLE_EQ(g.EastMax, 3750);
}

TEST(FitArea, ZeroPixelSizeTakesTheFallback) {
  auto g = Window(0, 0);
  ASSERT_TRUE(g.FitArea(0, 0, 1000, 1000, 400, 200, 96));
  // The fallback replaces the stored size; it is not just used for this one fit.
  EXPECT_EQ(g.PixelWidth, 400);
  EXPECT_EQ(g.PixelHeight, 200);
  EXPECT_DOUBLE_EQ(g.Scale, 0.2);
}

// A zero extent (only possible with no view limit), an empty window or a corner
// that is not a number must not leave an infinite area or lose the previous scale.
TEST(FitArea, DegenerateRequestsKeepThePreviousScale) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    int width, height;
    double viewLimit;
    double n1, e1, n2, e2;
  } cases[] = {
      {"zero north extent", 400, 200, 0, 5, 0, 5, 100}, {"zero east extent", 400, 200, 0, 0, 5, 100, 5},
      {"zero window", 0, 0, 10, 0, 0, 100, 100},        {"zero width", 0, 200, 10, 0, 0, 100, 100},
      {"not a number", 400, 200, 10, nan, 0, 100, 100}, {"infinite", 400, 200, 10, 0, 0, inf, 100},
  };
  for (const auto& c : cases) {
    auto g = Window(400, 200);
    ASSERT_TRUE(g.FitArea(0, 0, 1000, 1000, 0, 0, 96));
    const double scale = g.Scale;
    const double denominator = g.ScaleDenominator;
    g.PixelWidth = static_cast<std::int16_t>(c.width);
    g.PixelHeight = static_cast<std::int16_t>(c.height);
    g.ViewLimit = c.viewLimit;
    // The fallback is 0 x 0 here, so the cases with a zero size really stay at zero.
    EXPECT_FALSE(g.FitArea(c.n1, c.e1, c.n2, c.e2, 0, 0, 96)) << c.what;
    EXPECT_EQ(g.Scale, scale) << c.what;
    EXPECT_EQ(g.ScaleDenominator, denominator) << c.what;
    EXPECT_TRUE(g.ScaleValid) << c.what;
  }
}

// The denominator is ppi / (0.0254 * scale), with 0.0254 m to the inch: 96 / (0.0254 * 0.0378) =
// 99987.5. The number is its square root, rounded rather than cut off: about 790.52 becomes 791.
TEST(ScaleValues, FollowTheDevicesPixelsPerInch) {
  struct Case {
    double scale, ppi, denominator;
    int number;
  } cases[] = {
      {0.0378, 96, 99987.5, 316},
      {0.0378, 600, 624921.9, 791},
      {1.0, 96, 3779.5, 61},
      // The root is kept to 16 bits: 65537 wraps to 1.
      {96 / (0.0254 * 65537.0 * 65537.0), 96, 65537.0 * 65537.0, 1},
  };
  for (const auto& c : cases) {
    const double d = ScaleDenominatorFor(c.scale, c.ppi);
    EXPECT_NEAR(d, c.denominator, 0.05 + c.denominator * 1e-12) << c.scale;
    EXPECT_EQ(ScaleNumberFor(d), c.number) << c.scale;
  }
  EXPECT_EQ(ScaleNumberFor(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(ScaleNumberFor(-1), 0);
}

TEST(ScaleValues, AreSetByAFittedArea) {
  // 0.0378 pixels per metre: 378 pixels across 10000 m.
  auto g = Window(378, 378);
  ASSERT_TRUE(g.FitArea(0, 0, 10000, 10000, 0, 0, 96));
  EXPECT_NEAR(g.ScaleDenominator, 99987.5, 0.05);
  EXPECT_EQ(g.ScaleNumber, 316);
}

TEST(Conversions, WorldAndPixelsRoundTrip) {
  auto g = Window(400, 200);
  ASSERT_TRUE(g.FitArea(1000, 2000, 2000, 3000, 0, 0, 96));
  // The area corners land on the window corners: north up, east right.
  EXPECT_EQ(g.NorthToRow(g.NorthMax), 0);
  EXPECT_EQ(g.NorthToRow(g.NorthMin), 200);
  EXPECT_EQ(g.EastToColumn(g.EastMin), 0);
  EXPECT_EQ(g.EastToColumn(g.EastMax), 400);
  // Going from a pixel to the world and back must return the same whole pixel, the far edges
  // included.
  for (int row : {0, 1, 57, 199, 200}) EXPECT_EQ(g.NorthToRow(g.RowToNorth(row)), row);
  for (int column : {0, 1, 233, 399, 400}) EXPECT_EQ(g.EastToColumn(g.ColumnToEast(column)), column);
  EXPECT_DOUBLE_EQ(g.RowToNorth(200), g.NorthMin);
  EXPECT_DOUBLE_EQ(g.ColumnToEast(0), g.EastMin);
}

TEST(Conversions, FarPointsSaturateInsteadOfWrapping) {
  auto g = Window(400, 200);
  ASSERT_TRUE(g.FitArea(0, 0, 1000, 1000, 0, 0, 96));
  EXPECT_EQ(g.EastToColumn(1e9), 32767);
  EXPECT_EQ(g.EastToColumn(-1e9), -32768);
  // A point far north lies above the window, so its row saturates at the negative end.
  EXPECT_EQ(g.NorthToRow(1e9), -32768);
  EXPECT_EQ(g.NorthToRow(-1e9), 32767);
}

TEST(Conversions, GridTransformMatchesTheWorldConversion) {
  auto g = Window(500, 300);
  ASSERT_TRUE(g.FitArea(6000, 4000, 7000, 6000, 0, 0, 96));
  // A sheet whose grid -1000..1000 spans 5000..8000 north and 3000..7000 east.
  TSheetPlacement sheet;
  sheet.GridXMin = -1000;
  sheet.GridYMin = -1000;
  sheet.NorthMin = 5000;
  sheet.EastMin = 3000;
  sheet.NorthScale = 3000.0 / 2000;
  sheet.EastScale = 4000.0 / 2000;
  // The fit gives 0.25 pixels per metre over north 5900..7100 and east 4000..6000. Grid x 0 is
  // then east 5000, column 250, and grid y 0 is north 6500, row 150.
  g.SetGridTransform(sheet);
  for (int x : {-1000, -999, 0, 123, 1000}) {
    const double east = sheet.EastMin + (x - sheet.GridXMin) * sheet.EastScale;
    EXPECT_EQ(g.GridXToColumn(x), g.EastToColumn(east)) << x;
  }
  for (int y : {-1000, -1, 0, 777, 1000}) {
    const double north = sheet.NorthMin + (y - sheet.GridYMin) * sheet.NorthScale;
    EXPECT_EQ(g.GridYToRow(y), g.NorthToRow(north)) << y;
  }
  // Back from pixels to the grid: within one grid step of a pixel.
  for (int column : {0, 100, 499}) {
    // A grid step covers only 0.5 pixel across and 0.375 down, so rounding to a whole step moves
    // the result by at most one pixel.
    const int x = g.ColumnToGridX(column);
    EXPECT_LE(std::abs(g.GridXToColumn(x) - column), 1) << column;
  }
  for (int row : {0, 150, 300}) {
    const int y = g.RowToGridY(row);
    EXPECT_LE(std::abs(g.GridYToRow(y) - row), 1) << row;
  }
  // The window's bottom row is the smaller grid y.
  EXPECT_LT(g.RowToGridY(300), g.RowToGridY(0));
}

TEST(MoveArea, ScrollsByLessThanAWindowAndRedrawsFromAWholeOne) {
  struct Case {
    double dNorthPixels, dEastPixels;
    std::int64_t dx, dy;
    bool far;
  } cases[] = {
      {0, 100, -100, 0, false},
      {0, -399, 399, 0, false},
      {0, 400, -400, 0, true},
      {199, 0, 0, 199, false},
      {-200, 0, 0, -200, true},
      {50, 50, -50, 50, false},
      {0, 1e12, -1000000000000LL * 1, 0, true},
  };
  for (const auto& c : cases) {
    auto g = Window(400, 200);
    ASSERT_TRUE(g.FitArea(0, 0, 1000, 1000, 0, 0, 96));  // scale 0.2
    const double n = g.NorthMin + c.dNorthPixels / g.Scale;
    const double e = g.EastMin + c.dEastPixels / g.Scale;
    const double ne = g.NorthExtent, ee = g.EastExtent, s = g.Scale;
    // The shift tells how the drawn picture moves, opposite to the view: 100 pixels east gives dx
    // = -100, while 199 north pushes it down, dy = 199. Far is set once either shift reaches the
    // window's size, as at 400 across or 200 down. The 1e12 case needs the 64-bit shift.
    const auto shift = g.MoveArea(n, e, 400, 200);
    EXPECT_EQ(shift.dx, c.dx);
    EXPECT_EQ(shift.dy, c.dy);
    EXPECT_EQ(shift.Far, c.far);
    EXPECT_DOUBLE_EQ(g.NorthMin, n);
    EXPECT_DOUBLE_EQ(g.EastMin, e);
    EXPECT_DOUBLE_EQ(g.NorthMax, n + ne);
    EXPECT_DOUBLE_EQ(g.EastMax, e + ee);
    EXPECT_EQ(g.Scale, s);
  }
}

TEST(KeepScaleOnResize, KeepsScaleAndTopLeftPoint) {
  auto g = Window(400, 200);
  ASSERT_TRUE(g.FitArea(0, 0, 1000, 1000, 0, 0, 96));
  // Read before the resize, because KeepScaleOnResize moves the area. The top stays at north 1000
  // while 500 rows at 0.2 span 2500 m, so NorthMin drops to -1500.
  const double north = g.RowToNorth(0), east = g.ColumnToEast(0), scale = g.Scale;
  const double denominator = g.ScaleDenominator;
  g.PixelWidth = 600;
  g.PixelHeight = 500;
  g.KeepScaleOnResize();
  EXPECT_EQ(g.Scale, scale);
  EXPECT_EQ(g.ScaleDenominator, denominator);
  EXPECT_DOUBLE_EQ(g.RowToNorth(0), north);
  EXPECT_DOUBLE_EQ(g.ColumnToEast(0), east);
  EXPECT_EQ(g.BaseRow, 500);
  EXPECT_NEAR(g.EastExtent * g.Scale, 600, 1e-9);
  EXPECT_NEAR(g.NorthExtent * g.Scale, 500, 1e-9);
}

TEST(WorldExtent, CoversEverySheetAndStaysAtZeroWhenEmpty) {
  TWorldExtent empty;
  EXPECT_TRUE(empty.Empty);
  EXPECT_EQ(empty.NorthMin, 0);
  EXPECT_EQ(empty.EastMax, 0);

  TWorldExtent e;
  // Arguments run north min, east min, north max, east max. The first sheet replaces the zeros
  // instead of being merged with them.
  e.Add(10, 20, 30, 40);
  EXPECT_EQ(e.NorthMin, 10);
  EXPECT_EQ(e.EastMax, 40);
  // Sheets far from the origin: the extent does not reach back to 0.
  e.Add(5, 25, 28, 50);
  e.Add(12, 15, 35, 38);
  EXPECT_EQ(e.NorthMin, 5);
  EXPECT_EQ(e.EastMin, 15);
  EXPECT_EQ(e.NorthMax, 35);
  EXPECT_EQ(e.EastMax, 50);
}

// The factor is half the square of the sum: 10 + 20 = 30 gives 900 / 2 = 450. For 50000 the
// square, 2500000000, wraps to -1794967296 as a signed 32-bit value, and half of that is
// -897483648.
TEST(PointZoomFactor, SumsInSixteenBitsAndSquaresInThirtyTwo) {
  struct Case {
    std::uint16_t lo, hi;
    double factor;
  } cases[] = {
      {0, 0, 0},
      {1, 1, 2},
      {10, 20, 450},
      {65535, 1, 0},                                       // sum wraps to 0
      {40000, 10000, 50000.0 * 50000 / 2 - 2147483648.0},  // square wraps negative
  };
  for (const auto& c : cases) EXPECT_EQ(PointZoomFactor(c.lo, c.hi), c.factor) << c.lo << "+" << c.hi;
}

}  // namespace
}  // namespace qx
