// A country cut into sheets: lines and areas cut where they cross a tile edge with the
// cut vertex shared exactly by both sides, tiles sized by their load, classes drawn on
// both sides of the threshold split into two classes whose ranges meet there, and a
// small region forced into several sheets read back sheet by sheet: nothing lost,
// nothing drawn twice, every outline the feature's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>

#include "import_fixture.h"
#include "mapdata/city_index_file.h"
#include "tools/import/style.h"
#include "tools/import/tiles.h"
#include "tools/info/inspector.h"

namespace qx::import::test {
namespace {

namespace fs = std::filesystem;

// 2 x 2 cells of 100 m; the left column twice as loaded as one tile holds, the right
// one empty: two tiles on the left, one on the right, edges at x 100 and y 100.
TileLayout ThreeTiles() { return TileLayout({0, 0}, 100, 2, 2, {{1, 0}, {0, 0}, {1, 0}, {0, 0}}, {1, 1e9}); }

TEST(TileLayoutTest, HalvesWhereTheLoadBalancesAndWithinTheLongestSide) {
  const TileLayout three = ThreeTiles();
  ASSERT_EQ(three.Tiles().size(), 3u);
  EXPECT_EQ(three.TileAt({50, 150}), three.TileAt({50, 199}));
  EXPECT_NE(three.TileAt({50, 150}), three.TileAt({50, 50}));
  EXPECT_EQ(three.TileAt({150, 50}), three.TileAt({150, 150}));
  EXPECT_EQ(three.EdgesX(), (std::vector<double>{0, 100, 200}));
  EXPECT_EQ(three.EdgesY(), (std::vector<double>{0, 100, 200}));
  EXPECT_EQ(three.TilesOver({40, 40, 160, 60}).size(), 2u);
  // No load at all: only the longest side cuts, into equal halves.
  const TileLayout wide({1000, 2000}, 100, 8, 1, {}, {1, 1}, 400);
  ASSERT_EQ(wide.Tiles().size(), 2u);
  EXPECT_EQ(wide.Tiles()[0].box.x1, 1400);
  EXPECT_EQ(wide.Tiles()[1].box.x0, 1400);
}

TEST(TileLayoutTest, LinesAreCutAtTileEdgesOnASharedVertex) {
  const TileLayout tiles = ThreeTiles();
  const int lowLeft = tiles.TileAt({50, 50}), highLeft = tiles.TileAt({50, 150}),
            right = tiles.TileAt({150, 50});
  struct Case {
    const char* what;
    Path line;
    std::vector<std::pair<int, Path>> pieces;
  };
  const std::vector<Case> cases = {
      {"inside one tile", {{10, 10}, {90, 20}, {80, 90}}, {{lowLeft, {{10, 10}, {90, 20}, {80, 90}}}}},
      {"across the middle edge",
       {{50, 40}, {150, 60}},
       {{lowLeft, {{50, 40}, {100, 50}}}, {right, {{100, 50}, {150, 60}}}}},
      {"through the corner of three tiles",
       {{50, 50}, {150, 150}},
       {{lowLeft, {{50, 50}, {100, 100}}}, {right, {{100, 100}, {150, 150}}}}},
      {"out and back",
       {{50, 150}, {150, 150}, {50, 140}},
       {{highLeft, {{50, 150}, {100, 150}}},
        {right, {{100, 150}, {150, 150}, {100, 145}}},
        {highLeft, {{100, 145}, {50, 140}}}}},
      // y = 100 is an edge only of the left tiles: no vertex is added on the right.
      {"over a neighbour's edge line", {{150, 50}, {160, 150}}, {{right, {{150, 50}, {160, 150}}}}},
      {"ending on an edge", {{50, 50}, {100, 60}}, {{lowLeft, {{50, 50}, {100, 60}}}}},
  };
  for (const Case& c : cases) {
    const auto pieces = CutLine(c.line, tiles);
    ASSERT_EQ(pieces.size(), c.pieces.size()) << c.what;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      EXPECT_EQ(pieces[k].first, c.pieces[k].first) << c.what << ", piece " << k;
      ASSERT_EQ(pieces[k].second.size(), c.pieces[k].second.size()) << c.what << ", piece " << k;
      for (std::size_t i = 0; i < pieces[k].second.size(); ++i) {
        EXPECT_DOUBLE_EQ(pieces[k].second[i].x, c.pieces[k].second[i].x) << c.what << ", piece " << k;
        EXPECT_DOUBLE_EQ(pieces[k].second[i].y, c.pieces[k].second[i].y) << c.what << ", piece " << k;
      }
      if (k > 0) {
        // Bit for bit: the viewer puts both ends on one grid point only then.
        EXPECT_EQ(pieces[k].second.front().x, pieces[k - 1].second.back().x) << c.what;
        EXPECT_EQ(pieces[k].second.front().y, pieces[k - 1].second.back().y) << c.what;
      }
    }
  }
}

TEST(TileLayoutTest, ASegmentGivesTheSameCutVertexEitherWay) {
  const TileLayout tiles({0, 0}, 1, 2, 1, {{1, 0}, {1, 0}}, {1, 1e9});
  const XY a{0.1234567, 0.3}, b{1.987654321, 0.7777777};
  const auto there = CutLine({a, b}, tiles), back = CutLine({b, a}, tiles);
  ASSERT_EQ(there.size(), 2u);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(there[0].second.back().y, back[0].second.back().y);
  // The ring of an area gets the same vertex as its outline drawn the other way round.
  const Path ring = AddEdgeCrossings({b, a, {0.5, 0.9}}, tiles, true);
  EXPECT_TRUE(std::any_of(ring.begin(), ring.end(),
                          [&](XY p) { return p.x == 1 && p.y == there[0].second.back().y; }));
}

// Worked out from either end, the vertex on an edge often differs in the last bit; the
// two sheets on either side of a seam (and an outline and its area's ring, which may run
// either way) then get two vertices a grid point apart. Each row crosses an edge where
// the two ends give two doubles.
TEST(TileLayoutTest, EverySegmentGivesTheSameEdgeVerticesEitherWay) {
  const TileLayout tiles = ThreeTiles();
  const auto interpolated = [](XY from, XY to, double edge, bool xAxis) {
    return xAxis ? from.y + (to.y - from.y) * ((edge - from.x) / (to.x - from.x))
                 : from.x + (to.x - from.x) * ((edge - from.y) / (to.y - from.y));
  };
  const struct {
    const char* what;
    XY p, q;
    bool xAxis;  // of the edge whose vertex differs with the end
  } rows[] = {
      {"rising across x 100", {30.127, 6.202}, {186.553, 94.55}, true},
      {"falling across x 100", {29.389, 153.758}, {187.277, 8.838}, true},
      {"across x 100 and y 100", {71.382, 42.225}, {183.161, 114.706}, true},
      {"across y 100", {28.787, 57.039}, {93.848, 114.452}, false},
      {"across y 100 leaning back", {98.087, 66.674}, {19.562, 193.241}, false},
  };
  const auto onAnEdge = [&](XY v) {
    const auto& ex = tiles.EdgesX();
    const auto& ey = tiles.EdgesY();
    return std::find(ex.begin(), ex.end(), v.x) != ex.end() ||
           std::find(ey.begin(), ey.end(), v.y) != ey.end();
  };
  const auto sameEitherWay = [&](XY p, XY q, const std::string& what) {
    const Path there = AddEdgeCrossings({p, q}, tiles, false);
    Path back = AddEdgeCrossings({q, p}, tiles, false);
    std::reverse(back.begin(), back.end());
    ASSERT_EQ(there.size(), back.size()) << what;
    for (std::size_t i = 0; i < there.size(); ++i) {
      // Bit for bit, not nearly.
      EXPECT_EQ(there[i].x, back[i].x) << what << ", vertex " << i;
      EXPECT_EQ(there[i].y, back[i].y) << what << ", vertex " << i;
      if (i > 0 && i + 1 < there.size()) {
        EXPECT_TRUE(onAnEdge(there[i])) << what << ", vertex " << i;
      }
    }
    // The cut of the line, both ways: the pieces meet on the same vertex.
    const auto cutThere = CutLine({p, q}, tiles), cutBack = CutLine({q, p}, tiles);
    ASSERT_EQ(cutThere.size(), cutBack.size()) << what;
    for (std::size_t k = 1; k < cutThere.size(); ++k) {
      const XY a = cutThere[k].second.front(), b = cutBack[cutBack.size() - k].second.front();
      EXPECT_TRUE(a.x == b.x && a.y == b.y) << what << ", cut " << k;
    }
  };
  for (const auto& r : rows) {
    const double edge = 100;
    ASSERT_NE(interpolated(r.p, r.q, edge, r.xAxis), interpolated(r.q, r.p, edge, r.xAxis))
        << r.what << ": the two ends agree here, the row shows nothing";
    sameEitherWay(r.p, r.q, r.what);
    // A ring through the segment the other way round holds the line's vertex.
    const Path line = AddEdgeCrossings({r.p, r.q}, tiles, false);
    const Path ring = AddEdgeCrossings({r.q, r.p, {5, 195}}, tiles, true);
    for (std::size_t i = 1; i + 1 < line.size(); ++i)
      EXPECT_TRUE(
          std::any_of(ring.begin(), ring.end(), [&](XY v) { return v.x == line[i].x && v.y == line[i].y; }))
          << r.what << ", vertex " << i;
  }
  // And segments at random over the three tiles, a quarter of which differ by the end.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(0, 200);
  for (int i = 0; i < 10000 && !HasFailure(); ++i) {
    const XY p{coord(rng), coord(rng)}, q{coord(rng), coord(rng)};
    sameEitherWay(p, q, "random segment " + std::to_string(i));
  }
}

TEST(TileLayoutTest, CodesAreTwoCharactersOfDigitsAndCapitals) {
  EXPECT_EQ(DetailSheetCode(0), "00");
  EXPECT_EQ(DetailSheetCode(35), "0Z");
  EXPECT_EQ(DetailSheetCode(36), "10");
  EXPECT_EQ(DetailSheetCode(kMaxDetailSheets - 1), "ZZ");
  std::set<std::string> codes;
  for (int i = 0; i < kMaxDetailSheets; ++i) codes.insert(DetailSheetCode(i));
  EXPECT_EQ(codes.size(), std::size_t(kMaxDetailSheets));
}

TEST(SplitClassesTest, ClassesOnBothSidesOfTheThresholdBecomeTwoWhoseRangesMeet) {
  const Style style = ParseStyle(R"({
    "attributes": [{"code": "09", "name": "Название", "type": "T"}],
    "classes": [
      {"code": "31120000", "kind": "area", "name": "Озёра", "pen": "solid", "outline": "navy", "width": 2,
       "overview": true, "select": {"layers": ["a"]}},
      {"code": "31120009", "kind": "area", "name": "Занято", "max_scale": 1000000, "select": {"layers": ["a"]}},
      {"code": "71111110", "kind": "area", "name": "Лес", "pen": "clear", "select": {"layers": ["a"]}},
      {"code": "44100000", "kind": "area", "name": "Здания", "max_scale": 15000, "select": {"layers": ["a"]}},
      {"code": "82100000", "kind": "line", "name": "Граница", "once": true, "select": {"layers": ["a"]}},
      {"code": "41000000", "kind": "area", "name": "Города", "select": {"layers": ["a"]}},
      {"code": "91500000", "kind": "text", "name": "Области", "min_scale": 500000, "select": {"layers": ["a"]}}
    ]})",
                                 "style.json");
  const ClassifierPlan plan(style);
  const SheetClasses s = SplitClasses(style, plan, 100000);
  EXPECT_EQ(s.thresholdScale, 316);
  EXPECT_EQ(s.detailHi, 100172u);  // the coarsest denominator that rounds to scale number 316
  EXPECT_EQ(ScaleNumberOf(s.detailHi), 316);
  EXPECT_EQ(ScaleNumberOf(s.detailHi + 1), 317);
  struct Expect {
    std::string code;
    int kind;
    ClassRole role;
    int source;
    std::uint16_t minScale, maxScale;
  };
  const std::vector<Expect> expect = {
      {"31120000", 3, ClassRole::Country, 0, 317, 65535},
      {"31120008", 3, ClassRole::Detail, 0, 0, 316},  // 31120009 is taken
      {"31120008", 2, ClassRole::Outline, 0, 0, 316},
      {"31120009", 3, ClassRole::Country, 1, 317, 1000},
      {"31120007", 3, ClassRole::Detail, 1, 0, 316},
      {"31120007", 2, ClassRole::Outline, 1, 0, 316},
      {"71111110", 3, ClassRole::Country, 2, 317, 65535},
      {"71111119", 3, ClassRole::Detail, 2, 0, 316},  // no outline drawn: no outline class
      {"44100000", 3, ClassRole::Detail, 3, 0, 122},  // close only: one class, outline apart
      {"44100000", 2, ClassRole::Outline, 3, 0, 122},
      {"82100000", 2, ClassRole::Once, 4, 0, 65535},
      {"41000000", 3, ClassRole::Once, 5, 0, 65535},
      {"91500000", 4, ClassRole::Country, 6, 707, 65535},
  };
  ASSERT_EQ(s.style.classes.size(), expect.size());
  for (std::size_t i = 0; i < expect.size(); ++i) {
    const StyleClass& c = s.style.classes[i];
    EXPECT_EQ(c.code, expect[i].code) << i;
    EXPECT_EQ(c.kind, expect[i].kind) << i;
    EXPECT_EQ(s.role[i], expect[i].role) << i;
    EXPECT_EQ(s.source[i], expect[i].source) << i;
    EXPECT_EQ(c.minScale, expect[i].minScale) << i;
    EXPECT_EQ(c.maxScale, expect[i].maxScale) << i;
  }
  // The lake: filled without its pen in the detail sheets, the outline with the pen,
  // colour and width of the lake's own; only the country copy in the overview.
  EXPECT_EQ(s.style.classes[1].pen, 5);
  EXPECT_EQ(s.style.classes[2].pen, style.classes[0].pen);
  EXPECT_EQ(s.style.classes[2].color, style.classes[0].outline);
  EXPECT_EQ(s.style.classes[2].width, 2);
  EXPECT_TRUE(s.style.classes[0].overview);
  EXPECT_FALSE(s.style.classes[1].overview);
  EXPECT_EQ(s.outline[1], 2);
  EXPECT_EQ(s.outline[7], -1);
  EXPECT_EQ(s.AttrClasses()[2], -1);  // outlines carry no name of their own
  EXPECT_EQ(s.AttrClasses()[1], 0);
  // One classifier for every sheet: the plan takes the split classes as they are.
  EXPECT_NO_THROW(ClassifierPlan{s.style});
}

// 60 lines across the whole width and 60 down the western half: the load estimate
// spreads each over the cells it spans, but every tile it crosses holds a piece, so the
// first layout is short. The tiles over the limit take their real load and the layout
// starts again, until every sheet is within the limit; what the earlier layouts wrote is
// taken away, and every line keeps its full length.
TEST(DetailSheetsTest, ALayoutOverTheLimitsStartsAgainWithTheRealLoad) {
  const Style style = ParseStyle(R"({
    "attributes": [{"code": "09", "name": "Название", "type": "T"}],
    "classes": [{"code": "61700000", "kind": "line", "name": "Улицы", "max_scale": 50000,
                 "select": {"layers": ["a"]}}]})",
                                 "style.json");
  const ClassifierPlan plan(style);
  const SheetClasses classes = SplitClasses(style, plan, kSheetThreshold);
  ClassifierPlan sheetPlan(classes.style);
  AttributeEncoder encoder(style, sheetPlan);
  Prepared prepared;
  prepared.byClass.resize(1);
  std::vector<Hit> hits(120);
  const double e0 = 500000, n0 = 6000000;
  for (int k = 0; k < 60; ++k) {
    Item across, down;
    across.hit = &hits[std::size_t(k)];
    down.hit = &hits[std::size_t(60 + k)];
    across.line = {{e0, n0 + 50 + k * 160}, {e0 + 5000, n0 + 60 + k * 160}, {e0 + 10000, n0 + 50 + k * 160}};
    down.line = {{e0 + 50 + k * 80, n0}, {e0 + 60 + k * 80, n0 + 10000}};  // the western half
    prepared.byClass[0].push_back(std::move(across));
    prepared.byClass[0].push_back(std::move(down));
  }
  prepared.extent = {e0, n0, e0 + 10000, n0 + 10000};
  qx::test::TempDir work;
  std::mutex mutex;
  std::map<std::string, double> written;  // code: the length of its lines
  int removed = 0;
  Progress silent(nullptr);
  const DetailResult r = BuildDetailSheets(
      classes, sheetPlan, prepared, encoder, 500, 50, kMaxDataFileBytes, work.path().string(), silent,
      [&](const std::string& code, const Grid&, const BuiltSheet& sheet) {
        double length = 0;
        for (const MapObject& o : sheet.objects)
          for (std::size_t i = 1; i < o.points.size(); ++i)
            length += std::hypot(o.points[i].x - o.points[i - 1].x, o.points[i].y - o.points[i - 1].y);
        std::lock_guard lock(mutex);
        written[code] = length;
      },
      [&](const std::string& code) {
        std::lock_guard lock(mutex);
        removed += int(written.erase(code));
      });
  EXPECT_GT(removed, 0) << r.sheets.size() << " sheets";  // the first layout was short
  ASSERT_EQ(written.size(), r.sheets.size());
  double length = 0;
  for (const DetailSheet& d : r.sheets) {
    EXPECT_LE(d.objects, 50) << d.code;
    ASSERT_TRUE(written.count(d.code)) << d.code;
    length += written[d.code];
  }
  EXPECT_NEAR(length, 120 * 10000, 120 * 10000 * 1e-4);
  // The tiles' pieces lay in the work folder only while the sheets were built.
  EXPECT_TRUE(fs::is_empty(work.path()));
}

// 6400 short zigzag streets in a grid, each with a value of its own in the classifier's
// value pool, built into sheets of 400 objects on several threads: the pool takes the
// values in the order of the sheets' codes (and of the objects in each), as one thread
// would, not in the order the sheets happen to be finished in. Otherwise two imports of
// the same data could differ in the pool and in every detail sheet.
TEST(DetailSheetsTest, TheValuePoolFollowsTheSheetsNotTheThreads) {
  const Style style = ParseStyle(R"({
    "attributes": [{"code": "09", "name": "Название", "type": "T"},
                   {"code": "06", "name": "Тип", "type": "C"}],
    "classes": [{"code": "61700000", "kind": "line", "name": "Улицы", "max_scale": 50000,
                 "attributes": [{"code": "06", "field": "kind"}], "select": {"layers": ["a"]}}]})",
                                 "style.json");
  const ClassifierPlan plan(style);
  const SheetClasses classes = SplitClasses(style, plan, kSheetThreshold);
  ClassifierPlan sheetPlan(classes.style);
  AttributeEncoder encoder(style, sheetPlan);
  constexpr int kSide = 80;
  std::vector<Hit> hits(kSide * kSide);
  Prepared prepared;
  prepared.byClass.resize(1);
  const double e0 = 500000, n0 = 6000000;
  for (int k = 0; k < kSide * kSide; ++k) {
    hits[std::size_t(k)].values = {"v" + std::to_string(k)};
    Item it;
    it.hit = &hits[std::size_t(k)];
    // Within one 25 m cell of the load estimate, so that the first layout holds.
    const double e = e0 + (k % kSide) * 125 + 2, n = n0 + (k / kSide) * 125 + 2;
    for (int v = 0; v < 200; ++v) it.line.push_back({e + v * 0.1, n + (v % 2) * 20});
    prepared.byClass[0].push_back(std::move(it));
  }
  prepared.extent = {e0, n0, e0 + kSide * 125, n0 + kSide * 125};
  qx::test::TempDir work;
  std::mutex mutex;
  std::map<std::string, std::vector<std::uint16_t>> offsets;  // code: each object's value
  int removed = 0;
  Progress silent(nullptr);
  const DetailResult r = BuildDetailSheets(
      classes, sheetPlan, prepared, encoder, 500, 400, kMaxDataFileBytes, work.path().string(), silent,
      [&](const std::string& code, const Grid&, const BuiltSheet& sheet) {
        std::vector<std::uint16_t> of;
        for (const MapObject& o : sheet.objects) {
          ASSERT_EQ(o.attrs.size(), 3u) << code;  // the coded value alone
          of.push_back(std::uint16_t(o.attrs[1] | o.attrs[2] << 8));
        }
        std::lock_guard lock(mutex);
        offsets[code] = std::move(of);
      },
      [&](const std::string&) { ++removed; });
  ASSERT_EQ(removed, 0) << "the fixture should fit its first layout";
  ASSERT_GE(r.sheets.size(), 16u);
  // Met sheet by sheet, a value new to the pool lies behind every value met before it.
  std::set<std::uint16_t> met;
  int newValues = 0;
  for (const DetailSheet& d : r.sheets)
    for (const std::uint16_t off : offsets.at(d.code)) {
      if (!met.insert(off).second) continue;
      ++newValues;
      ASSERT_EQ(off, *met.rbegin()) << d.code
                                    << ": a value of this sheet was pooled before one of an earlier sheet";
    }
  EXPECT_EQ(newValues, kSide * kSide);
}

// The codes of a data set's detail sheets.
std::vector<std::string> DetailCodes(const std::string& dir) {
  std::vector<std::string> codes;
  for (const auto& e : fs::directory_iterator(dir + "/data")) {
    const std::string name = e.path().filename().string();
    if (name.size() == 6 && name.rfind("qx.A", 0) == 0 && name.substr(4) != "()" && name.substr(4) != "vv")
      codes.push_back(name.substr(4));
  }
  std::sort(codes.begin(), codes.end());
  return codes;
}

using World = std::pair<double, double>;
double LengthOf(const ReadBack& m, const MapItem& i) {
  double n = 0;
  for (std::size_t k = 1; k < i.points.size(); ++k) {
    const World a = m.World(i.points[k - 1]), b = m.World(i.points[k]);
    n += std::hypot(b.first - a.first, b.second - a.second);
  }
  return n;
}
double PerimeterOf(const ReadBack& m, const MapItem& i) {
  const World a = m.World(i.points.back()), b = m.World(i.points.front());
  return LengthOf(m, i) + std::hypot(b.first - a.first, b.second - a.second);
}
double AreaOf(const ReadBack& m, const MapItem& i) {
  double a = 0;
  for (std::size_t k = 0; k < i.points.size(); ++k) {
    const World p = m.World(i.points[k]), q = m.World(i.points[(k + 1) % i.points.size()]);
    a += p.first * q.second - q.first * p.second;
  }
  return std::abs(a) / 2;
}

// Every object of a class in the detail sheets, with its sheet.
using DetailMaps = std::map<std::string, ReadBack>;
std::vector<std::pair<const ReadBack*, const MapItem*>> DetailObjects(const DetailMaps& detail_,
                                                                      const std::string& code, int kind) {
  std::vector<std::pair<const ReadBack*, const MapItem*>> out;
  for (const auto& [c, m] : detail_)
    for (const MapItem* i : m.OfClass(code, kind)) out.push_back({&m, i});
  return out;
}
// The ends of pieces that lie on an edge a sheet shares with another each meet the
// end of a piece in another sheet at the same world position.
// With allVertices (areas), so does every vertex of a piece on such an edge.
// A line of the source may itself end on a sheet's edge: trueEnds, when given, are the ends of
// the class's lines in the set imported whole, and a piece ending within a grid step of one needs
// no partner.
void ExpectSeams(const DetailMaps& detail_, const std::string& code, int kind, bool expectSeams = true,
                 bool allVertices = false, const std::vector<World>* trueEnds = nullptr) {
  auto vertices = [&](const MapItem& i) {
    return allVertices ? i.points : std::vector<TGridPoint>{i.points.front(), i.points.back()};
  };
  std::multimap<World, const ReadBack*> ends;
  const auto pieces = DetailObjects(detail_, code, kind);
  for (const auto& [m, i] : pieces)
    for (const TGridPoint p : vertices(*i)) ends.insert({m->World(p), m});
  int seams = 0;
  for (const auto& [m, i] : pieces)
    for (const TGridPoint p : vertices(*i)) {
      const bool edge = p.x == m->header.GridXMin || p.x == m->header.GridXMax || p.y == m->header.GridYMin ||
                        p.y == m->header.GridYMax;
      const World w = m->World(p);
      const bool inner = std::any_of(detail_.begin(), detail_.end(), [&](const auto& other) {
        const TMapHeader& h = other.second.header;
        return &other.second != m && w.first >= h.EastMin && w.first <= h.EastMax && w.second >= h.NorthMin &&
               w.second <= h.NorthMax;
      });
      if (!edge || !inner) continue;
      if (trueEnds && std::any_of(trueEnds->begin(), trueEnds->end(), [&](const World& e) {
            return std::hypot(e.first - w.first, e.second - w.second) < 3;
          }))
        continue;
      ++seams;
      const auto [lo, hi] = ends.equal_range(m->World(p));
      EXPECT_TRUE(std::any_of(lo, hi, [&](const auto& e) { return e.second != m; }))
          << code << ": a piece ends on the edge of its sheet at " << m->World(p).first << ", "
          << m->World(p).second << " and no other sheet's piece ends there";
    }
  if (expectSeams) {
    EXPECT_GT(seams, 0) << code << " crosses no sheet edge: the fixture tests nothing";
  }
}

// A town of 900 small buildings over 12 km, a lake of 8 km by 8 km over its middle,
// a river and a motorway across; forced into sheets of at most 300 objects.
class ForcedSheets : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    temp_ = new qx::test::TempDir;
    {
      OsmXmlWriter w(temp_->file("town.osm"));
      for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
          w.Ring(Square(w, -5800 + i * 400, -5800 + j * 400, 10), {{"building", "yes"}});
      w.Ring(Square(w, 130, -170, 4000), {{"natural", "water"}, {"name", "Светлое"}});
      w.Way(Nodes(w, {{-6000, -5000}, {-1000, -2000}, {2500, 1500}, {6000, 5500}}),
            {{"waterway", "river"}, {"name", "Быстрая"}});
      w.Way(Nodes(w, {{-6000, 4900}, {6000, 4700}}), {{"highway", "motorway"}, {"ref", "M-1"}});
      const Geo g = At(-5000, 5500);
      w.Node(g.lat, g.lon, {{"place", "village"}, {"name", "Липки"}});
    }
    whole_ = new ImportSummary(RunImport(Options(temp_->file("whole"), {temp_->file("town.osm")})));
    ImportOptions o = Options(temp_->file("cut"), {temp_->file("town.osm")});
    o.sheetObjects = 300;
    cut_ = new ImportSummary(RunImport(o));
    country_ = new ReadBack(ReadMap(temp_->file("cut")));
    for (const std::string& code : DetailCodes(temp_->file("cut")))
      detail_.emplace(code, ReadMap(temp_->file("cut"), code));
    wholeMap_ = new ReadBack(ReadMap(temp_->file("whole")));
  }
  static void TearDownTestSuite() {
    delete wholeMap_;
    delete country_;
    delete cut_;
    delete whole_;
    detail_.clear();
    delete temp_;
  }
  static auto Detail(const std::string& code, int kind) { return DetailObjects(detail_, code, kind); }
  static void ExpectSeamsMeet(const std::string& code, int kind) { ExpectSeams(detail_, code, kind); }

  static qx::test::TempDir* temp_;
  static ImportSummary *whole_, *cut_;
  static ReadBack *country_, *wholeMap_;
  static DetailMaps detail_;
};
qx::test::TempDir* ForcedSheets::temp_ = nullptr;
ImportSummary* ForcedSheets::whole_ = nullptr;
ImportSummary* ForcedSheets::cut_ = nullptr;
ReadBack* ForcedSheets::country_ = nullptr;
ReadBack* ForcedSheets::wholeMap_ = nullptr;
DetailMaps ForcedSheets::detail_;

TEST_F(ForcedSheets, OneSheetWhenItFitsElseDetailSheetsWithinTheLimits) {
  EXPECT_TRUE(DetailCodes(temp_->file("whole")).empty());
  EXPECT_TRUE(whole_->sheets.empty());
  EXPECT_TRUE(SheetScaleRange(wholeMap_->header).Always());
  ASSERT_GE(detail_.size(), 4u);
  EXPECT_EQ(cut_->sheets.size(), detail_.size());
  EXPECT_TRUE(SheetScaleRange(country_->header).Always());
  std::vector<Box> boxes;
  for (const auto& [code, m] : detail_) {
    EXPECT_LE(m.items.size(), 300u) << code;
    EXPECT_FALSE(m.items.empty()) << code;
    EXPECT_EQ(SheetScaleRange(m.header), (TSheetScaleRange{1, 100172})) << code;
    EXPECT_EQ(ClosestScale(m.header), 500u) << code;
    // A 1 m grid whose bounds lie on whole metres.
    EXPECT_EQ(m.header.EastMax - m.header.EastMin, double(m.header.GridXMax - m.header.GridXMin)) << code;
    EXPECT_EQ(m.header.NorthMax - m.header.NorthMin, double(m.header.GridYMax - m.header.GridYMin)) << code;
    EXPECT_EQ(m.header.EastMin, std::floor(m.header.EastMin)) << code;
    EXPECT_EQ(m.header.NorthMin, std::floor(m.header.NorthMin)) << code;
    const Box b{m.header.EastMin, m.header.NorthMin, m.header.EastMax, m.header.NorthMax};
    for (const Box& other : boxes)  // sheets touch, never overlap
      EXPECT_FALSE(b.x0 < other.x1 && other.x0 < b.x1 && b.y0 < other.y1 && other.y0 < b.y1) << code;
    boxes.push_back(b);
  }
  const info::Inspection r = info::InspectDataSet(temp_->file("cut"));
  for (const info::Problem& p : r.problems) ADD_FAILURE() << p.file << ": " << p.where << ": " << p.message;
}

TEST_F(ForcedSheets, EveryBuildingIsInTheDetailSheetsInFullAndNotInTheCountrySheet) {
  EXPECT_TRUE(country_->OfClass("44100000", 3).empty());
  double area = 0, outline = 0, wholeArea = 0, wholeOutline = 0;
  for (const auto& [m, i] : Detail("44100000", 3)) area += AreaOf(*m, *i);
  for (const auto& [m, i] : Detail("44100000", 2)) outline += LengthOf(*m, *i);
  const auto buildings = wholeMap_->OfClass("44100000", 3);
  ASSERT_EQ(buildings.size(), 900u);
  for (const MapItem* i : buildings)
    wholeArea += AreaOf(*wholeMap_, *i), wholeOutline += PerimeterOf(*wholeMap_, *i);
  EXPECT_NEAR(area, wholeArea, 1e-3 * wholeArea);
  EXPECT_NEAR(outline, wholeOutline, 1e-3 * wholeOutline);
  EXPECT_GE(Detail("44100000", 3).size(), 900u);
}

TEST_F(ForcedSheets, TheLakeIsFilledPieceByPieceAndOutlinedOnlyAlongItsShore) {
  const auto fill = Detail("31120009", 3);
  const auto shore = Detail("31120009", 2);
  ASSERT_GT(fill.size(), 1u);  // over the corner of several sheets
  double area = 0, length = 0;
  for (const auto& [m, i] : fill) area += AreaOf(*m, *i);
  for (const auto& [m, i] : shore) length += LengthOf(*m, *i);
  const MapItem* whole = wholeMap_->OfClass("31120000", 3).at(0);
  EXPECT_NEAR(area, AreaOf(*wholeMap_, *whole), 1e-3 * area);
  EXPECT_NEAR(length, PerimeterOf(*wholeMap_, *whole), 1e-3 * length);
  ExpectSeamsMeet("31120009", 2);
  ExpectSeams(detail_, "31120009", 3, true, true);  // the fill meets on the same shore vertices
  // The lake's name stays with its fill; the shore is no object of its own name.
  for (const auto& [m, i] : fill) EXPECT_EQ(i->name, "Светлое");
  for (const auto& [m, i] : shore) EXPECT_TRUE(i->attrs.empty());
  // The classifier: the fill draws no pen, the outline draws the lake's; the two copies
  // meet at the threshold.
  TClassify cls;
  cls.LoadClassify(temp_->file("cut/class/qx"));
  TClassRecord country, detailFill, detailShore;
  ASSERT_TRUE(cls.GetClass(cls.FindClass("31120000", 3), country));
  ASSERT_TRUE(cls.GetClass(cls.FindClass("31120009", 3), detailFill));
  ASSERT_TRUE(cls.GetClass(cls.FindClass("31120009", 2), detailShore));
  EXPECT_EQ(detailFill.PenStyle, 5);
  EXPECT_EQ(detailShore.PenStyle, country.PenStyle);
  EXPECT_EQ(detailShore.Color, country.OutlineColor);
  EXPECT_EQ(detailFill.MaxScale + 1, country.MinScale);
  EXPECT_EQ(country_->OfClass("31120000", 3).size(), 1u);
}

TEST_F(ForcedSheets, LinesAcrossSheetsKeepTheirLengthAndMeetAtTheSeams) {
  struct Line {
    const char* code;  // of the detail copy
    const char* wholeCode;
  };
  for (const Line& l : {Line{"31440009", "31440000"}, Line{"61100009", "61100000"}}) {
    double cut = 0, whole = 0;
    for (const auto& [m, i] : Detail(l.code, 2)) cut += LengthOf(*m, *i);
    for (const MapItem* i : wholeMap_->OfClass(l.wholeCode, 2)) whole += LengthOf(*wholeMap_, *i);
    EXPECT_NEAR(cut, whole, 1e-3 * whole) << l.code;
    ExpectSeamsMeet(l.code, 2);
    // The country sheet has its own generalised copy, drawn from the threshold on.
    EXPECT_EQ(country_->OfClass(l.wholeCode, 2).size(), 1u) << l.wholeCode;
  }
}

// Every piece of the lake (its fill and its shore in each sheet, its generalised copy in
// the country sheet) carries the one number of the lake, and the viewer's classifier
// knows the copies for the lake: a click finds it once, and the filter has one row for it.
TEST_F(ForcedSheets, ThePiecesOfOneObjectShareItsNumberAndItsCopiesTheirClass) {
  const MapItem* countryLake = country_->OfClass("31120000", 3).at(0);
  ASSERT_NE(countryLake->source, 0u);
  std::set<std::uint32_t> lake, river, buildings;
  int buildingPieces = 0;
  for (const auto& [code, m] : detail_)
    for (const MapItem& i : m.items) {
      if (i.code == "31120009") lake.insert(i.source);
      if (i.code == "31440009") river.insert(i.source);
      if (i.code == "44100000" && i.kind == 3) buildings.insert(i.source), ++buildingPieces;
    }
  EXPECT_EQ(lake, (std::set<std::uint32_t>{countryLake->source}));
  ASSERT_EQ(river.size(), 1u);
  EXPECT_NE(*river.begin(), countryLake->source);
  EXPECT_EQ(*river.begin(), country_->OfClass("31440000", 2).at(0)->source);
  // Each building its own number (a building on a seam has two pieces, one number).
  EXPECT_EQ(buildings.size(), 900u);
  EXPECT_GE(buildingPieces, 900);
  EXPECT_EQ(buildings.count(0), 0u);

  TClassify cls;
  cls.LoadClassify(temp_->file("cut/class/qx"));
  EXPECT_TRUE(cls.LoadReports.empty());
  const int lakeClass = cls.FindClass("31120000", 3);
  EXPECT_EQ(cls.BaseClassIndex(cls.FindClass("31120009", 3)), lakeClass);
  EXPECT_EQ(cls.BaseClassIndex(cls.FindClass("31120009", 2)), lakeClass);
  EXPECT_TRUE(cls.IsOutlineCopy(cls.FindClass("31120009", 2)));
  const int building = cls.FindClass("44100000", 3);
  EXPECT_EQ(cls.BaseClassIndex(building), building);
  EXPECT_EQ(cls.BaseClassIndex(cls.FindClass("44100000", 2)), building);
  // One sheet has no copies, and so no file of them.
  EXPECT_FALSE(std::filesystem::exists(temp_->file("whole/class/qx.bas")));
}

TEST_F(ForcedSheets, SettlementsStayInTheCountrySheetAndTheCityIndex) {
  EXPECT_EQ(country_->Named("Липки").size(), 1u);
  for (const auto& [code, m] : detail_) EXPECT_TRUE(m.Named("Липки").empty()) << code;
  EXPECT_EQ(cut_->cityNames, whole_->cityNames);
}

// 400 named streams, drawn to 1 : 200,000: more than a country sheet of 300 objects holds
// at the first threshold, so it moves out to 1 : 200,000 and the streams go wholly into
// the detail sheets, none left out.
TEST(SheetThreshold, MovesOutWhenTheCountrySheetCannotHoldItsShare) {
  qx::test::TempDir t;
  {
    OsmXmlWriter w(t.file("streams.osm"));
    for (int k = 0; k < 400; ++k)
      w.Way(Nodes(w, {{-6000.0 + k * 30, -5000}, {-5800.0 + k * 30, 0}, {-6000.0 + k * 30, 5000}}),
            {{"waterway", "stream"}, {"name", "Ручей " + std::to_string(k)}});
  }
  ImportOptions o = Options(t.file("out"), {t.file("streams.osm")});
  o.sheetObjects = 300;
  const ImportSummary s = RunImport(o);
  EXPECT_EQ(s.detailScale, 447u * 447 + 447);  // round(sqrt(d)) = 447
  long long over = 0;
  for (const ClassLine& c : s.classes) over += c.main.overLimit;
  EXPECT_EQ(over, 0);
  EXPECT_TRUE(ReadMap(t.file("out")).OfClass("31410000", 2).empty());
  std::set<std::string> names;
  for (const std::string& code : DetailCodes(t.file("out"))) {
    const ReadBack m = ReadMap(t.file("out"), code);
    EXPECT_EQ(SheetScaleRange(m.header).Hi, s.detailScale) << code;
    for (const MapItem* i : m.OfClass("31410000", 2)) names.insert(i->name);
  }
  EXPECT_EQ(names.size(), 400u);
}

// Liechtenstein cut into sheets of at most 1500 objects: each detail class holds at
// least the length or area that one sheet of the same detail holds (never twice it),
// and its pieces meet.
TEST(RealSheets, LiechtensteinCutIntoSheetsLosesNothing) {
  const char* extract = "/work/shared/osm/liechtenstein-2013-08-03.osm.pbf";
  if (!fs::exists(extract)) GTEST_SKIP() << extract << " is not here";
  qx::test::TempDir t;
  const std::string src = t.file("li.osm.pbf");
  fs::copy_file(extract, src);
  RunImport(Options(t.file("whole"), {src}));
  ImportOptions o = Options(t.file("cut"), {src});
  o.sheetObjects = 1500;
  const ImportSummary cut = RunImport(o);
  ASSERT_GE(cut.sheets.size(), 4u);
  const ReadBack whole = ReadMap(t.file("whole"));
  DetailMaps detail;
  for (const std::string& code : DetailCodes(t.file("cut"))) {
    detail.emplace(code, ReadMap(t.file("cut"), code));
    EXPECT_LE(detail.at(code).items.size(), 1500u) << code;
  }
  const Style style = LoadStyle(QX_DEFAULT_STYLE);
  const SheetClasses classes = SplitClasses(style, ClassifierPlan(style), kSheetThreshold);
  int compared = 0;
  for (std::size_t c = 0; c < classes.role.size(); ++c) {
    const StyleClass& k = classes.style.classes[c];
    if (classes.role[c] != ClassRole::Detail || (k.kind != 2 && k.kind != 3)) continue;
    const StyleClass& from = style.classes[std::size_t(classes.source[c])];
    double inWhole = 0, inSheets = 0;
    for (const MapItem* i : whole.OfClass(from.code, from.kind))
      inWhole += k.kind == 2 ? LengthOf(whole, *i) : AreaOf(whole, *i);
    for (const auto& [m, i] : DetailObjects(detail, k.code, k.kind))
      inSheets += k.kind == 2 ? LengthOf(*m, *i) : AreaOf(*m, *i);
    // The sheets keep what is smaller than a pixel of the whole country's view too.
    EXPECT_GE(inSheets, inWhole * (1 - 5e-3) - 1) << k.code << " " << k.name;
    EXPECT_LE(inSheets, inWhole * 1.1 + 1) << k.code << " " << k.name;
    if (k.kind == 2) {
      std::vector<World> ends;
      for (const MapItem* i : whole.OfClass(from.code, from.kind))
        if (!i->points.empty())
          ends.insert(ends.end(), {whole.World(i->points.front()), whole.World(i->points.back())});
      ExpectSeams(detail, k.code, k.kind, false, false, &ends);
    }
    compared += inWhole > 0;
  }
  EXPECT_GE(compared, 10);
  // Every named street is in some detail sheet.
  std::set<std::string> streets, found;
  for (const MapItem* i : whole.OfClass("61700000", 2)) streets.insert(i->name);
  for (const auto& [m, i] : DetailObjects(detail, "61700000", 2)) found.insert(i->name);
  EXPECT_GT(streets.size(), 100u);
  EXPECT_EQ(found, streets);
  const info::Inspection r = info::InspectDataSet(t.file("cut"));
  for (const info::Problem& p : r.problems) ADD_FAILURE() << p.file << ": " << p.where << ": " << p.message;
}

}  // namespace
}  // namespace qx::import::test
