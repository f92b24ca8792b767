// OpenStreetMap data through the default style: each kind of feature lands in its
// class, settlements become areas and enter the city index, the sea comes from the
// coastline, the country's border cuts what lies outside, and the output replaces
// OUTDIR only when the import succeeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "import_fixture.h"
#include "mapdata/city_index_file.h"
#include "mapdata/credit_file.h"
#include "tools/import/errors.h"
#include "tools/info/inspector.h"

namespace qx::import::test {
namespace {

namespace fs = std::filesystem;

// A small region around 55 N, 37 E with one feature of most kinds the style knows.
void WriteScene(const std::string& path) {
  OsmXmlWriter w(path);
  auto place = [&](double e, double n, OsmTags tags) {
    const Geo g = At(e, n);
    return w.Node(g.lat, g.lon, tags);
  };
  place(0, 0, {{"place", "town"}, {"name", "Заречье"}, {"population", "12000"}});
  place(6000, 0, {{"place", "city"}, {"name", "Новоград"}, {"capital", "yes"}});
  place(0, 5000, {{"place", "village"}, {"name", "Липки"}});
  place(3000, 5000, {{"place", "hamlet"}, {"name", "Хутор"}, {"population", "40"}});
  place(-6000, 0, {{"place", "town"}, {"name", "Большой"}, {"population", "150000"}});
  place(-3000, 5000, {{"place", "village"}, {"name", "Посёлок"}, {"population", "5000"}});
  place(2000, 2000, {{"railway", "station"}, {"name", "Вокзал"}});
  w.Ring(Square(w, 6000, 0, 1500), {{"place", "city"}, {"name", "Новоград"}});
  w.Ring(Square(w, 0, 5000, 400), {{"landuse", "residential"}});
  w.Ring(Square(w, 3000, -4000, 600), {{"natural", "water"}, {"name", "Светлое"}});
  w.Ring(Square(w, -3000, -4000, 600), {{"natural", "water"}, {"water", "reservoir"}, {"name", "Рыбинка"}});
  w.Ring(Square(w, -6000, 5000, 800), {{"landuse", "forest"}, {"leaf_type", "needleleaved"}});
  w.Ring(Square(w, 6000, 5000, 800), {{"natural", "wood"}});
  w.Ring(Square(w, 6000, -5000, 800), {{"natural", "wetland"}, {"wetland", "bog"}});
  // The river in two ways that meet end to end, as mappers split long ones.
  const std::vector<long long> river =
      Nodes(w, {{-9000, -2000}, {-3000, -2500}, {3000, -2000}, {9000, -2600}});
  w.Way({river[0], river[1], river[2]}, {{"waterway", "river"}, {"name", "Быстрая"}});
  w.Way({river[2], river[3]}, {{"waterway", "river"}, {"name", "Быстрая"}});
  w.Way(Nodes(w, {{0, -2000}, {500, -3500}}), {{"waterway", "stream"}});
  w.Way(Nodes(w, {{-9000, 1000}, {9000, 1000}}), {{"highway", "motorway"}, {"ref", "M-1"}});
  w.Way(Nodes(w, {{-300, -300}, {300, 300}}), {{"highway", "residential"}, {"name", "Садовая улица"}});
  w.Way(Nodes(w, {{-9000, 3000}, {9000, 3000}}), {{"railway", "rail"}});
}

class OsmScene : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    temp_ = new qx::test::TempDir;
    WriteScene(temp_->file("scene.osm"));
    summary_ = new ImportSummary(RunImport(Options(temp_->file("out"), {temp_->file("scene.osm")})));
    map_ = new ReadBack(ReadMap(temp_->file("out")));
  }
  static void TearDownTestSuite() {
    delete map_;
    delete summary_;
    delete temp_;
  }
  static qx::test::TempDir* temp_;
  static ImportSummary* summary_;
  static ReadBack* map_;
};
qx::test::TempDir* OsmScene::temp_ = nullptr;
ImportSummary* OsmScene::summary_ = nullptr;
ReadBack* OsmScene::map_ = nullptr;

TEST_F(OsmScene, PassesTheInspection) {
  const info::Inspection r = info::InspectDataSet(temp_->file("out"));
  for (const info::Problem& p : r.problems) ADD_FAILURE() << p.file << ": " << p.where << ": " << p.message;
  EXPECT_EQ(r.ExitStatus(), 0);
  EXPECT_TRUE(fs::exists(temp_->file("out/data/qx.Avv")));
}

struct Landing {
  const char* name;
  const char* code;
  int kind;
  int count;
};
const Landing kLandings[] = {
    {"Заречье", "41100000", 3, 1},   // a town by its kind, a mark at its point
    {"Новоград", "41000000", 3, 1},  // a city by its place tag: its own polygon, the node not again
    {"Новоград", "41010000", 1, 1},  // and the capital's point
    {"Липки", "42100000", 3, 1},     // a village without population: the built-up area around it
    {"Хутор", "42200000", 3, 1},     // a hamlet by population
    {"Большой", "41100000", 3, 1},   // a town of 150 000 people is a town all the same
    {"Посёлок", "41200000", 3, 1},   // a village of 5000 people: the larger villages
    {"Вокзал", "51300000", 1, 1},        {"Светлое", "31120000", 3, 1},
    {"Рыбинка", "31131000", 3, 1},       {"Быстрая", "31440000", 2, 1},  // its two ways joined into one line
    {"Быстрая", "91300000", 4, 1},                                       // its name as a text along it
    {"Садовая улица", "61700000", 2, 1},
};

TEST_F(OsmScene, EachKindLandsInItsClass) {
  for (const Landing& l : kLandings) {
    int n = 0;
    for (const MapItem* i : map_->Named(l.name)) n += i->code == l.code && i->kind == l.kind;
    EXPECT_EQ(n, l.count) << l.name << " in " << l.code << "/" << l.kind;
  }
  const std::pair<const char*, int> unnamed[] = {{"71111110", 3}, {"71111210", 3}, {"72310000", 3},
                                                 {"31410000", 2}, {"61100000", 2}, {"51100000", 2}};
  for (auto [code, kind] : unnamed) EXPECT_EQ(map_->OfClass(code, kind).size(), 1u) << code;
  EXPECT_EQ(map_->OfClass("61100000", 2)[0]->Attr("10"), "M-1");
  EXPECT_EQ(map_->OfClass("61100000", 2)[0]->Attr("06"), "motorway");
}

TEST_F(OsmScene, SettlementsCarryTheirAttributesAndPointsAloneAreMarks) {
  const MapItem* town = map_->Named("Заречье")[0];
  EXPECT_EQ(town->Attr("03"), "12000");
  EXPECT_EQ(town->Attr("05"), "town");
  // 150 000 passes 65535: written in thousands under the attribute named so.
  const MapItem* big = map_->Named("Большой")[0];
  EXPECT_EQ(big->Attr("03"), "");
  EXPECT_EQ(big->Attr("04"), "150");
  // A town without an area, built-up land or houses of its own is a mark of 25 m radius at
  // its point, not a disk of its 1200 m reach: 50 grid units across.
  int x0 = 1 << 20, x1 = -(1 << 20);
  for (TGridPoint p : town->points) x0 = std::min(x0, int(p.x)), x1 = std::max(x1, int(p.x));
  EXPECT_NEAR((x1 - x0) * (map_->header.EastMax - map_->header.EastMin) /
                  (map_->header.GridXMax - map_->header.GridXMin),
              50, 6);
  // The village took the 800 m square of houses around it.
  const MapItem* village = map_->Named("Липки")[0];
  EXPECT_EQ(village->points.size(), 4u);
}

TEST_F(OsmScene, CityIndexLinksEverySettlementObjectToItsSortedName) {
  const CityIndexFile idx = ReadCityIndex(temp_->file("out/data/qx"));
  const std::vector<std::string> want = {"Большой", "Заречье", "Липки", "Новоград", "Посёлок", "Хутор"};
  ASSERT_EQ(idx.Names.size(), want.size() + 1);  // and the closing line, never shown
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(Cp1251ToUtf8(idx.Names[k]), want[k]);
  int linked = 0;
  for (const MapItem& i : map_->items) {
    const int k = i.index - idx.First;
    const bool settlement = i.kind == 3 && (i.code.rfind("41", 0) == 0 || i.code.rfind("42", 0) == 0);
    if (!settlement) {
      if (k >= 0 && k < int(idx.Entries.size())) {
        EXPECT_LT(idx.Entries[std::size_t(k)], 0) << i.name;
      }
      continue;
    }
    ASSERT_GE(k, 0);
    ASSERT_LT(k, int(idx.Entries.size()));
    EXPECT_EQ(Cp1251ToUtf8(idx.Names[std::size_t(idx.Entries[std::size_t(k)])]), i.name);
    ++linked;
  }
  EXPECT_EQ(linked, 6);
}

TEST_F(OsmScene, TheDataSetSaysHowCloseItMayBeViewedAndWhoseDataItIs) {
  // The default style keeps street-level classes (buildings, paths): its detail is for
  // the street-level scale, so that a view 500 m across is honoured.
  EXPECT_EQ(ClosestScale(map_->header), std::uint32_t(kStreetDenominator));
  EXPECT_EQ(summary_->closestScale, std::uint32_t(kStreetDenominator));
  EXPECT_EQ(StoredClosestScale(ReadMap(temp_->file("out"), "vv").header), 0u);  // the overview says nothing
  EXPECT_EQ(ReadCreditFile(temp_->file("out/data/qx.crd")),
            std::vector<std::string>{Utf8ToCp1251("© OpenStreetMap contributors")});
  // A settlement is named by the city index alone; other objects by their own name.
  for (const Landing& l : kLandings)
    for (const MapItem* i : map_->Named(l.name)) {
      const bool settlement = i->kind == 3 && (i->code.rfind("41", 0) == 0 || i->code.rfind("42", 0) == 0);
      EXPECT_EQ(i->ownName, !settlement) << l.name << " " << i->code;
    }
}

TEST_F(OsmScene, ObjectsFollowTheStylesDrawingOrder) {
  // Settlements are drawn before the water and the roads, which lie over them.
  int lastSettlement = -1, firstRoad = 1 << 20;
  for (const MapItem& i : map_->items) {
    if (i.code == "41100000") lastSettlement = std::max(lastSettlement, i.index);
    if (i.code == "61100000") firstRoad = std::min(firstRoad, i.index);
  }
  EXPECT_LT(lastSettlement, firstRoad);
}

TEST_F(OsmScene, OverTheObjectLimitTheMostDetailedClassesGiveWayFirst) {
  ImportOptions o = Options(temp_->file("few"), {temp_->file("scene.osm")});
  o.maxObjects = std::size_t(summary_->objects) - 2;
  const ImportSummary s = RunImport(o);
  EXPECT_EQ(s.objects, summary_->objects - 2);
  const ReadBack m = ReadMap(temp_->file("few"));
  EXPECT_TRUE(m.OfClass("61700000", 2).empty());  // streets show to 1 : 50 000 only
  EXPECT_TRUE(m.OfClass("31410000", 2).empty());  // streams to 1 : 200 000
  EXPECT_EQ(m.Named("Хутор").size(), 1u);         // settlements stay
  long long over = 0;
  for (const ClassLine& c : s.classes) over += c.main.overLimit;
  EXPECT_EQ(over, 2);
  EXPECT_EQ(info::InspectDataSet(temp_->file("few")).ExitStatus(), 0);
}

TEST(OsmImport, NamesTakeTheTierOfTheirImportance) {
  qx::test::TempDir t;
  {
    OsmXmlWriter w(t.file("names.osm"));
    auto peak = [&](double e, double n, const char* name, const char* ele) {
      const Geo g = At(e, n);
      w.Node(g.lat, g.lon, {{"natural", "peak"}, {"name", name}, {"ele", ele}});
    };
    w.Ring(Square(w, 3000, -4000, 600), {{"natural", "water"}, {"name", "Светлое"}});
    w.Ring(Square(w, -3000, -4000, 100), {{"natural", "water"}, {"name", "Омуток"}});
    w.Ring(Square(w, 0, 4000, 50), {{"natural", "water"}, {"water", "pond"}, {"name", "Копанка"}});
    peak(-8000, -5000, "Белуха", "2600");
    peak(-8000, 5000, "Средняя", "1800");
    peak(8000, 5000, "Холм", "400");
    peak(8000, -5000, "Безымянка", "");
  }
  RunImport(Options(t.file("out"), {t.file("names.osm")}));
  const ReadBack m = ReadMap(t.file("out"));
  const struct {
    const char* name;
    const char* code;
    int kind;
    std::size_t count;
  } cases[] = {
      {"Светлое", "31120000", 3, 1},  // a lake of 1.4 km2 names itself far out
      // A pond-sized lake and a pond are named from close by only, by a text of their own.
      {"Омуток", "31120000", 3, 0},
      {"Омуток", "91320000", 4, 1},
      {"Копанка", "91320000", 4, 1},
      // Peaks by height.
      {"Белуха", "91400000", 4, 1},
      {"Средняя", "91410000", 4, 1},
      {"Холм", "91420000", 4, 1},
      {"Безымянка", "91420000", 4, 1},
  };
  for (const auto& c : cases) {
    std::size_t n = 0;
    for (const MapItem* i : m.Named(c.name)) n += i->code == c.code && i->kind == c.kind;
    EXPECT_EQ(n, c.count) << c.name << " in " << c.code << "/" << c.kind;
  }
  EXPECT_EQ(m.OfClass("31120100", 3).size(), 1u);
}

TEST(OsmImport, PbfGivesTheSameMapAsXml) {
  if (std::system("command -v osmium >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "osmium (osmium-tool) converts the fixture";
  qx::test::TempDir t;
  WriteScene(t.file("scene.osm"));
  ASSERT_EQ(std::system(("osmium cat -o " + t.file("scene.osm.pbf") + " " + t.file("scene.osm")).c_str()), 0);
  RunImport(Options(t.file("xml"), {t.file("scene.osm")}));
  RunImport(Options(t.file("pbf"), {t.file("scene.osm.pbf")}));
  const ReadBack a = ReadMap(t.file("xml")), b = ReadMap(t.file("pbf"));
  ASSERT_EQ(a.items.size(), b.items.size());
  for (std::size_t k = 0; k < a.items.size(); ++k) {
    EXPECT_EQ(a.items[k].code, b.items[k].code) << k;
    EXPECT_EQ(a.items[k].name, b.items[k].name) << k;
    EXPECT_EQ(a.items[k].points.size(), b.items[k].points.size()) << k;
  }
}

TEST(OsmImport, SeaLiesOnTheWaterSideOfTheCoast) {
  qx::test::TempDir t;
  {
    OsmXmlWriter w(t.file("coast.osm"));
    // The mainland's coast runs east: land to its left (north), sea to its right.
    w.Way(Nodes(w, {{-8000, 0}, {-3000, 400}, {0, -300}, {4000, 200}, {8000, 0}}),
          {{"natural", "coastline"}});
    // An island: a closed coast running anticlockwise.
    w.Ring(Nodes(w, {{-1000, -6000}, {1000, -6000}, {1000, -4000}, {-1000, -4000}}),
           {{"natural", "coastline"}});
    const Geo g = At(0, 4000);
    w.Node(g.lat, g.lon, {{"place", "town"}, {"name", "Берег"}});
    const Geo s = At(0, -9000);
    w.Node(s.lat, s.lon, {{"railway", "halt"}});
  }
  RunImport(Options(t.file("out"), {t.file("coast.osm")}));
  const ReadBack m = ReadMap(t.file("out"));
  const auto sea = m.OfClass("31432000", 3);
  ASSERT_FALSE(sea.empty());
  auto inSea = [&](double east, double north) {
    // Grid point of a place given in metres from the first station.
    const MapItem* halt = m.OfClass("51300000", 1)[0];
    const auto [e0, n0] = m.World(halt->points[0]);
    const double ex = e0 + east, ny = n0 + north + 9000;
    int inside = 0;
    for (const MapItem* s : sea) {
      bool in = false;
      const auto& p = s->points;
      for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        const auto [xi, yi] = m.World(p[i]);
        const auto [xj, yj] = m.World(p[j]);
        if ((yi > ny) != (yj > ny) && ex < (xj - xi) * (ny - yi) / (yj - yi) + xi) in = !in;
      }
      inside += in;
    }
    return inside > 0;
  };
  EXPECT_TRUE(inSea(0, -8000));  // open water
  EXPECT_TRUE(inSea(-5000, -2000));
  EXPECT_FALSE(inSea(0, -5000));                   // the island
  EXPECT_FALSE(inSea(0, 3000));                    // the mainland
  EXPECT_EQ(m.OfClass("31432000", 2).size(), 2u);  // the coast itself, as lines
}

TEST(OsmImport, TheCountrysBorderCutsWhatLiesOutside) {
  qx::test::TempDir t;
  {
    OsmXmlWriter w(t.file("country.osm"));
    const Geo in = At(0, 0), out = At(20000, 0);
    w.Node(in.lat, in.lon, {{"place", "town"}, {"name", "Внутри"}});
    w.Node(out.lat, out.lon, {{"place", "town"}, {"name", "Снаружи"}});
    w.Way(Nodes(w, {{-5000, 100}, {25000, 100}}), {{"highway", "primary"}});
    w.Ring(Square(w, 0, 0, 10000),
           {{"boundary", "administrative"}, {"admin_level", "2"}, {"name", "Страна"}});
  }
  RunImport(Options(t.file("out"), {t.file("country.osm")}));
  const ReadBack m = ReadMap(t.file("out"));
  EXPECT_EQ(m.Named("Внутри").size(), 1u);
  EXPECT_TRUE(m.Named("Снаружи").empty());
  const auto road = m.OfClass("61200000", 2);
  ASSERT_EQ(road.size(), 1u);
  // The road ends on the border.
  const auto [ex, ny] = m.World(road[0]->points.back());
  double nearest = 1e18;
  for (const MapItem* b : m.OfClass("82100000", 2))
    for (std::size_t i = 1; i < b->points.size(); ++i) {
      const auto [ax, ay] = m.World(b->points[i - 1]);
      const auto [bx, by] = m.World(b->points[i]);
      const double dx = bx - ax, dy = by - ay;
      const double t = std::clamp(((ex - ax) * dx + (ny - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      nearest = std::min(nearest, std::hypot(ax + t * dx - ex, ay + t * dy - ny));
    }
  EXPECT_LT(nearest, 2.0);
  EXPECT_EQ(m.OfClass("82000000", 3).size(), 1u);  // the land area
}

TEST(OsmImport, AFailedImportLeavesOutdirAsItWas) {
  qx::test::TempDir t;
  WriteScene(t.file("scene.osm"));
  const std::string out = t.file("out");
  RunImport(Options(out, {t.file("scene.osm")}));
  { std::ofstream(out + "/notes.txt") << "mine"; }
  const auto before = fs::file_size(out + "/data/qx.B()");
  const auto stamp = fs::last_write_time(out + "/data/qx.B()");

  EXPECT_THROW(RunImport(Options(out, {t.file("missing.osm")})), InputError);
  WriteText(t.file("broken.osm"), "<osm><node id=");
  EXPECT_ANY_THROW(RunImport(Options(out, {t.file("scene.osm"), t.file("broken.osm")})));
  WriteText(t.file("bad.json"), "{\"attributes\": []}");
  EXPECT_THROW(RunImport(Options(out, {t.file("scene.osm")}, t.file("bad.json"))), InputError);

  // Ctrl+C: every stage checks for it.
  gStopRequested = true;
  EXPECT_THROW(RunImport(Options(out, {t.file("scene.osm")})), Interrupted);
  gStopRequested = false;

  EXPECT_EQ(fs::file_size(out + "/data/qx.B()"), before);
  EXPECT_EQ(fs::last_write_time(out + "/data/qx.B()"), stamp);
  for (const auto& e : fs::directory_iterator(t.path()))
    EXPECT_EQ(e.path().filename().string().find(".qximport-"), std::string::npos) << e.path();

  // A successful import replaces the data set and keeps the user's other files.
  RunImport(Options(out, {t.file("scene.osm")}));
  EXPECT_TRUE(fs::exists(out + "/notes.txt"));
  EXPECT_EQ(info::InspectDataSet(out).ExitStatus(), 0);
}

}  // namespace
}  // namespace qx::import::test
