#include "render/clip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx {
namespace {

using Points = std::vector<TPoint>;

std::string Show(const Points& pts) {
  std::string s;
  for (const TPoint& p : pts) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return s;
}

Points ClipWith(bool polygon, const TGridRect& rect, const Points& in) {
  TPointBuffers buffers;
  std::copy(in.begin(), in.end(), buffers.Points());
  int count = int(in.size());
  if (polygon)
    ClipPolygon(rect, count, buffers);
  else
    ClipPolyline(rect, count, buffers);
  return Points(buffers.Points(), buffers.Points() + count);
}

struct ClipCase {
  const char* name;
  bool polygon;
  Points in;
  Points expected;
};

// Rectangle x 0..10, y 0..10 (Top is the smaller y).
constexpr TGridRect kRect{0, 0, 10, 10};

const ClipCase kCases[] = {
    {"outline inside stays as it is",
     true,
     {{2, 2}, {8, 2}, {8, 8}, {2, 8}},
     {{2, 2}, {8, 2}, {8, 8}, {2, 8}}},
    {"outline beyond the bottom side is gone after the first pass", true, {{2, 12}, {8, 12}, {8, 18}}, {}},
    {"outline beyond the right side is gone", true, {{12, 2}, {18, 2}, {18, 8}}, {}},
    {"outline beyond the left side is gone", true, {{-12, 2}, {-8, 2}, {-8, 8}}, {}},
    // The passes run bottom, right, top, left; the corners come out in that order.
    {"outline larger on every side becomes the rectangle",
     true,
     {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}},
     {{10, 0}, {10, 10}, {0, 10}, {0, 0}}},
    {"vertices on a side are kept once and add no crossing",
     true,
     {{2, 2}, {10, 2}, {12, 5}, {10, 8}, {2, 8}},
     {{2, 2}, {10, 2}, {10, 8}, {2, 8}}},
    {"edge crossing a side gets the crossing point",
     true,
     {{5, 5}, {15, 5}, {5, 8}},
     {{5, 5}, {10, 5}, {10, 6}, {5, 8}}},
    {"empty outline", true, {}, {}},
    {"line inside stays as it is", false, {{1, 1}, {5, 9}, {9, 1}}, {{1, 1}, {5, 9}, {9, 1}}},
    {"line leaving and coming back runs along the side",
     false,
     {{2, 5}, {15, 5}, {15, 8}, {2, 8}},
     {{2, 5}, {10, 5}, {10, 8}, {2, 8}}},
    {"line crossing the whole rectangle is cut at both sides", false, {{-10, 5}, {20, 5}}, {{0, 5}, {10, 5}}},
    {"line outside is gone", false, {{12, 2}, {18, 8}}, {}},
    {"line reduced to one point is gone", false, {{12, 5}, {10, 5}, {12, 7}}, {}},
    {"line reduced to two equal points is gone", false, {{10, 5}, {10, 5}, {12, 7}}, {}},
    {"single point is gone", false, {{5, 5}}, {}},
    {"empty line", false, {}, {}},
    {"line of two equal points inside is gone", false, {{5, 5}, {5, 5}}, {}},
    // Crossings are rounded half to even: 0.5 -> 0 and 1.5 -> 2.
    {"crossing rounded half to even (down)", false, {{0, 0}, {1, 20}}, {{0, 0}, {0, 10}}},
    {"crossing rounded half to even (up)", false, {{1, 0}, {2, 20}}, {{1, 0}, {2, 10}}},
};

TEST(Clip, CasesTable) {
  for (const ClipCase& c : kCases) {
    EXPECT_EQ(Show(ClipWith(c.polygon, kRect, c.in)), Show(c.expected)) << c.name;
  }
}

TEST(Clip, EmptyRectangleOfDisjointViewKeepsNothingOutside) {
  // The object drawing clips to (0, 0, 0, 0) when the sheet and the view do not meet.
  const TGridRect empty{};
  EXPECT_TRUE(ClipWith(true, empty, {{5, 5}, {8, 5}, {8, 8}}).empty());
  EXPECT_TRUE(ClipWith(false, empty, {{5, 5}, {8, 8}}).empty());
}

// A comb whose teeth all cross the right side: the second pass, which writes into the
// point buffer, emits half as many points again as it reads, more than the buffer's
// first capacity. Nothing may be lost and nothing written past the buffer.
TEST(Clip, PassLargerThanPointBufferGrowsIt) {
  TPointBuffers buffers;
  const int n = TPointBuffers::kPointCapacity;
  for (int i = 0; i < n; ++i) buffers.Points()[i] = TPoint{std::int16_t(i % 2 ? 15 : 5), std::int16_t(i / 2)};
  const TGridRect rect{0, 0, 10, 30000};
  int count = n;
  ClipPolygon(rect, count, buffers);
  // Each tooth: its inside vertex and two crossings.
  EXPECT_EQ(count, n / 2 * 3);
  ASSERT_GE(buffers.PointCapacity(), count);
  for (int i = 0; i < count; ++i) ASSERT_LE(buffers.Points()[i].x, 10) << i;
}

TEST(Clip, LongLineAcrossTheSidesKeepsEveryInsidePoint) {
  TPointBuffers buffers;
  const int n = TPointBuffers::kPointCapacity;
  // A zigzag across the bottom side: inside, outside, inside ...
  for (int i = 0; i < n; ++i) buffers.Points()[i] = TPoint{std::int16_t(i), std::int16_t(i % 2 ? 20 : 0)};
  int count = n;
  ClipPolyline(TGridRect{0, 0, 32000, 10}, count, buffers);
  EXPECT_EQ(count, n / 2 + (n - 1));  // inside points plus one crossing per edge
}

}  // namespace
}  // namespace qx
