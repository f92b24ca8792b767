// The world model: geometry helpers, iso-lines, and the country's own rules
// (rivers drain downhill to the sea, the map edge or another river).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tools/city_names.h"
#include "tools/demo/geography.h"
#include "tools/demo/raster.h"

namespace qx::gen {
namespace {

// The expected areas follow from the overlap with the box: the half-outside ring keeps x from 5 to
// 10 and y from 0 to 5, which is 25. The absolute value makes the check independent of the ring's
// direction.
TEST(Geometry, ClipRingToBoxCases) {
  const Box box{0, 0, 10, 10};
  struct Case {
    const char* name;
    Polyline ring;
    double area;
  } cases[] = {
      {"inside unchanged", {{1, 1}, {9, 1}, {9, 9}, {1, 9}}, 64},
      {"larger than the box", {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}, 100},
      {"half outside", {{5, -5}, {15, -5}, {15, 5}, {5, 5}}, 25},
      {"wholly outside", {{20, 20}, {30, 20}, {30, 30}}, 0},
  };
  for (const Case& c : cases) {
    const Polyline out = ClipRingToBox(c.ring, box);
    EXPECT_NEAR(std::abs(SignedArea(out)), c.area, 1e-9) << c.name;
    for (Vec2 p : out) EXPECT_TRUE(box.Contains(p)) << c.name;
  }
}

// The line leaves the box at (10, 5), runs outside and comes back at (10, 8), so the first piece
// ends and the second begins on the right edge.
TEST(Geometry, ClipLineLeavingAndReenteringGivesTwoPieces) {
  const auto pieces = ClipLineToBox({{1, 5}, {20, 5}, {20, 8}, {1, 8}}, Box{0, 0, 10, 10});
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_DOUBLE_EQ(pieces[0].back().x, 10);
  EXPECT_DOUBLE_EQ(pieces[1].front().x, 10);
  EXPECT_DOUBLE_EQ(pieces[1].back().x, 1);
}

TEST(Geometry, SplitLinePiecesShareEndsAndRespectTheLimit) {
  Polyline line;
  for (int i = 0; i < 20000; ++i) line.push_back({double(i), 0});
  const auto pieces = SplitLine(line, 8192);
  // Pieces share their end points, so two of them cover at most 8192 + 8191 = 16383 of the 20000
  // points and a third is needed. The two shared points are counted twice, giving 20002 in total.
  ASSERT_EQ(pieces.size(), 3u);
  std::size_t total = 0;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    EXPECT_LE(pieces[k].size(), 8192u);
    if (k > 0) {
      EXPECT_DOUBLE_EQ(pieces[k].front().x, pieces[k - 1].back().x);
    }
    total += pieces[k].size();
  }
  EXPECT_EQ(total, line.size() + pieces.size() - 1);
}

// A tolerance of 5 is far more than the zigzag's height of 1, so Simplify may keep nothing but the
// two ends.
TEST(Geometry, OpenChaikinAndSimplifyKeepTheEnds) {
  const Polyline zig = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}};
  for (const Polyline& l : {Chaikin(zig, 3, false), Simplify(zig, 5)}) {
    EXPECT_DOUBLE_EQ(l.front().x, 0);
    EXPECT_DOUBLE_EQ(l.back().x, 4);
  }
  EXPECT_EQ(Simplify(zig, 5).size(), 2u);
}

// Samples f at the cells of an n by n grid centred on the origin: with n = 20 the coordinates run
// from -9.5 to 9.5 in steps of 1. A plain function pointer is enough because the lambdas passed in
// capture nothing.
Grid<float> Field(int n, float (*f)(double, double)) {
  Grid<float> g(n, n, 0, 0, 1, 0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) g.at(i, j) = f(i - n / 2.0 + 0.5, j - n / 2.0 + 0.5);
  return g;
}

// The sign of the area tells the two kinds of ring apart: positive for an outer ring, with the
// higher ground inside, and otherwise a hole. The bump is above 0 within radius 3 and gives a
// single outer ring.
TEST(IsoLines, RingsHaveTheHigherSideOnTheLeft) {
  struct Case {
    const char* name;
    float (*f)(double, double);
    int outer, holes;
  } cases[] = {
      {"bump", [](double x, double y) { return float(9 - (x * x + y * y)); }, 1, 0},
      {"ring with a hole",
       [](double x, double y) {
         const double r = std::sqrt(x * x + y * y);
         // Above 0 between radius 4 and 6, so the outer ring runs at 6 and the hole at 4.
         return float(1 - std::abs(r - 5));
       },
       1, 1},
      {"two bumps",
       [](double x, double y) {
         // Two discs of radius 2 around x = -5 and x = 5, too far apart to merge into one ring.
         return float(std::max(4 - ((x - 5) * (x - 5) + y * y), 4 - ((x + 5) * (x + 5) + y * y)));
       },
       2, 0},
      // The level is reached at the grid's edge: the ring closes along the border.
      {"plateau to the border", [](double, double) { return 1.0f; }, 1, 0},
  };
  for (const Case& c : cases) {
    int outer = 0, holes = 0;
    for (const Polyline& ring : IsoLines(Field(20, c.f), 0, true)) {
      ASSERT_GE(ring.size(), 3u) << c.name;
      (SignedArea(ring) > 0 ? outer : holes)++;
    }
    EXPECT_EQ(outer, c.outer) << c.name;
    EXPECT_EQ(holes, c.holes) << c.name;
  }
}

TEST(IsoLines, OpenLinesStopAtTheBorder) {
  const auto lines = IsoLines(Field(10, [](double x, double) { return float(x); }), 0.25f, false);
  ASSERT_EQ(lines.size(), 1u);
  // The line crosses each of the grid's ten rows once.
  EXPECT_EQ(lines[0].size(), 10u);
  for (Vec2 p : lines[0]) EXPECT_NEAR(p.x, 4.75, 1e-9);  // values i - 4.5 reach 0.25 at x = 4.75
}

TEST(CityNames, CompareFoldsLatinAndCyrillicSmallLetters) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"\xE0\xE1\xE2", "\xC0\xC1\xC2", 0},  // абв / АБВ
      {"abc", "ABC", 0},
      {"\xC0\xE1", "\xC0\xE1\xE2", -1},             // a prefix first
      {"\xA8\xEB\xEA\xE0", "\xC0", -1},             // Ёлка before А: Ё is not folded into the alphabet
      {"\xB8\xEB\xEA\xE0", "\xA8\xEB\xEA\xE0", 1},  // ёлка and Ёлка stay different
      {"\xFF", "\xDE", 1},                          // я after Ю
  };
  for (const Case& c : cases) {
    const int r = CompareCityNames(c.a, c.b);
    // Only the sign of the result counts, so it is reduced to -1, 0 or 1: a result of -7 gives 0 -
    // 1 = -1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
  }
}

class SmallWorld : public ::testing::Test {
protected:
  // Built once for the suite; its tests share the world and read it through const references.
  static void SetUpTestSuite() { world_ = new World(BuildWorld(WorldConfig::Small(), 11)); }
  static void TearDownTestSuite() {
    delete world_;
    world_ = nullptr;
  }
  static World* world_;
};
World* SmallWorld::world_ = nullptr;

TEST_F(SmallWorld, RiversRunDownhillAndEndSomewhere) {
  const World& w = *world_;
  ASSERT_FALSE(w.rivers.empty());
  const Box map{0, 0, w.cfg.width, w.cfg.height};
  for (std::size_t k = 0; k < w.rivers.size(); ++k) {
    const Polyline& l = w.rivers[k].line;
    ASSERT_GE(l.size(), 2u);
    // Compares only the two ends and lets the mouth lie up to 1.0 above the source.
    EXPECT_LE(w.HeightAt(l.back()), w.HeightAt(l.front()) + 1.0) << "river " << k;
    const Vec2 end = l.back();
    // A river may end off the map or in the sea. Failing that, the loops below look for a sea
    // point near its end, and then for another river that it joins.
    bool ends = !map.Contains(end) || w.IsSea(end + Vec2{0, 0});
    // Tries the end point and its eight neighbours 150 units away, because the line may stop just
    // short of the sea. The search stops at the first hit.
    for (int dx = -1; dx <= 1 && !ends; ++dx)
      for (int dy = -1; dy <= 1 && !ends; ++dy) ends = w.IsSea(end + Vec2{dx * 150.0, dy * 150.0});
    // Joining means ending less than 1.0 from another river's line; the river itself is skipped,
    // since its end always lies on its own line.
    for (std::size_t o = 0; o < w.rivers.size() && !ends; ++o)
      if (o != k) ends = DistanceToPolyline(w.rivers[o].line, end) < 1.0;
    EXPECT_TRUE(ends) << "river " << k << " ends nowhere at (" << end.x << ", " << end.y << ")";
  }
}

TEST_F(SmallWorld, SettlementsLieOnDryLandOfTheCountryWithUniqueNames) {
  const World& w = *world_;
  ASSERT_GE(w.settlements.size(), 20u);
  std::set<std::string> names;
  int capitals = 0;
  for (const Settlement& s : w.settlements) {
    EXPECT_TRUE(w.InCountry(s.centre)) << s.name;
    EXPECT_FALSE(w.IsWater(s.centre)) << s.name;
    // The insert reports false for a name that is already in the set, so a duplicate fails under
    // its own name.
    EXPECT_TRUE(names.insert(s.name).second) << s.name;
    EXPECT_FALSE(s.parts.empty());
    capitals += s.rank == SettlementRank::Capital;
  }
  EXPECT_EQ(capitals, 1);
}

TEST(World, SameSeedSameWorld) {
  const World a = BuildWorld(WorldConfig::Small(), 3), b = BuildWorld(WorldConfig::Small(), 3);
  // Must stop the test on a mismatch, because the loop indexes both lists with the same k.
  ASSERT_EQ(a.settlements.size(), b.settlements.size());
  for (std::size_t k = 0; k < a.settlements.size(); ++k) {
    EXPECT_EQ(a.settlements[k].name, b.settlements[k].name);
    // Compared exactly, without a tolerance: the same seed has to repeat the same arithmetic.
    EXPECT_EQ(a.settlements[k].centre.x, b.settlements[k].centre.x);
  }
  EXPECT_EQ(a.coast.size(), b.coast.size());
}

}  // namespace
}  // namespace qx::gen
