#include "render/text_rules.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(BaselineAngle, Table) {
  struct Case {
    int dy, dx;
    int expected;
  } cases[] = {
      {0, 5, 3600},                                                               // right
      {-5, 0, 900},                                                               // up
      {0, -5, 1800},                                                              // left
      {5, 0, 2700},                                                               // down
      {0, 0, 2700},                                                               // coinciding points
      {-5, 5, 450},   {-5, -5, 1350}, {5, -5, 2250}, {5, 5, 3150}, {-1, 2, 266},  // 265.65
      {1, 3, 3416},                                                               // 3415.65
      {-3, -1, 1084},                                                             // 1084.35
      {2, -7, 1959},                                                              // 1959.45
  };
  for (const Case& c : cases)
    EXPECT_EQ(BaselineAngle(c.dy, c.dx), c.expected) << "dy " << c.dy << " dx " << c.dx;
}

TEST(TextPointSize, Table) {
  struct Case {
    int fontSize, scaleNumber;
    std::optional<int> expected;
  } cases[] = {
      {0, 122, 7},  // 6.56 at the scale number where sizes stop growing
      {0, 100, 7},  // closer views keep that size
      {0, 1, 7},
      {0, 133, 6},             // 6.02
      {0, 145, 6},             // 5.52 rounds up to the smallest size drawn
      {0, 146, std::nullopt},  // 5.48 rounds to 5: too small
      {0, 1600, std::nullopt},
      {0, 0, std::nullopt},  // no scale: no derived size
      {12, 1000, 12},        // a fixed size ignores the scale
      {12, 0, 12},
      {5, 10, std::nullopt},  // a fixed size below the smallest is not drawn either
      {6, 60000, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextPointSize(std::uint8_t(c.fontSize), std::uint16_t(c.scaleNumber)), c.expected)
        << "font size " << c.fontSize << " scale number " << c.scaleNumber;
}

}  // namespace
}  // namespace qx
