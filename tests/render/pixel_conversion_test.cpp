// The many-points conversion from grid to pixels gives exactly what the one-point
// conversions give: the same rounding of halves, the same limits, and every point of an
// odd-sized list.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "render/draw_view.h"

namespace qx {
namespace {

struct Case {
  const char* name;
  TGridTransform grid;
};

class PixelConversion : public ::testing::TestWithParam<Case> {};

TEST_P(PixelConversion, ManyPointsAsOneByOne) {
  const TGridTransform& g = GetParam().grid;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-32768, 32767);
  std::vector<TPoint> points;
  // Every small coordinate (where halves fall with the scales below), then random ones
  // and the extremes.
  for (int v = -600; v <= 600; ++v) points.push_back(TPoint{std::int16_t(v), std::int16_t(-v)});
  for (int k = 0; k < 4001; ++k) points.push_back(TPoint{std::int16_t(coord(rng)), std::int16_t(coord(rng))});
  points.push_back(TPoint{-32768, 32767});
  points.push_back(TPoint{32767, -32768});

  std::vector<TPoint> converted = points;
  g.ToPixels(converted.data(), int(converted.size()));
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TPoint want{g.GridXToColumn(points[i].x), g.GridYToRow(points[i].y)};
    ASSERT_EQ(converted[i], want) << "point " << i << " (" << points[i].x << ", " << points[i].y << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, PixelConversion,
    ::testing::Values(Case{"Identity", {1, 0, 1, 0}},
                      // Halves on every odd coordinate: ties go to the even pixel.
                      Case{"HalfPixelSteps", {0.5, 0, 0.5, 0}}, Case{"OffsetByAHalf", {1, 0.5, 1, -0.5}},
                      Case{"Zoomed", {37.25, -1200.5, 41.75, 900.25}},
                      // Far beyond the 16-bit range: the border of the pixel space.
                      Case{"Saturating", {3000, 12, 3000, -7}},
                      Case{"CountryView", {0.0183, 640.3, 0.0183, 400.7}},
                      Case{"Mirrored", {-1.5, 10, -2.5, -10}},
                      // A transform that is not finite takes the one-point way.
                      Case{"NotFinite", {1, std::numeric_limits<double>::infinity(), 1, 0}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qx
