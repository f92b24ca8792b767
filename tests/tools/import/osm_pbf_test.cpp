// The same OpenStreetMap data as XML (read by GDAL's OSM driver) and as PBF (read with
// libosmium) gives the same map: the cases where the two readers could part are in one
// scene, and every class must come out with the same objects and vertices. The data set
// holds nothing of the readers' own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "import_fixture.h"

namespace qx::import::test {
namespace {

namespace fs = std::filesystem;

void WriteScene(const std::string& path) {
  OsmXmlWriter w(path);
  auto at = [&](double e, double n, OsmTags tags) {
    const Geo g = At(e, n);
    return w.Node(g.lat, g.lon, tags);
  };
  at(0, 0, {{"place", "town"}, {"name", "Заречье"}, {"population", "12000"}});
  at(2000, 2000, {{"railway", "station"}, {"name", "Вокзал"}});
  at(2500, 2500, {{"created_by", "JOSM"}, {"source", "survey"}});  // only tags no layer reports
  at(-2500, 2500, {{"natural", "peak"}, {"ele", "812"}, {"name", "Гора \"Острая\""}});
  // A lake small and one large by OGR_GEOM_AREA, in the same class otherwise.
  w.Ring(Square(w, 3000, -4000, 300), {{"natural", "water"}, {"name", "Малое"}});
  w.Ring(Square(w, -5000, -6000, 2500), {{"natural", "water"}, {"name", "Большое"}});
  // Closed ways: a key of closed_ways_are_polygons, a key=value of it, area=no, area=yes.
  w.Ring(Square(w, -6000, 5000, 800), {{"landuse", "forest"}});
  w.Ring(Square(w, 6000, 5000, 600), {{"waterway", "riverbank"}});
  w.Ring(Square(w, 6000, -6000, 600), {{"waterway", "canal"}, {"area", "no"}});
  w.Ring(Square(w, 0, 7000, 400), {{"highway", "pedestrian"}, {"area", "yes"}, {"name", "Площадь"}});
  w.Ring(Square(w, 0, -7000, 300), {{"highway", "residential"}, {"name", "Кольцевая"}});
  // A way with one point, and a polygon without area.
  const long long lone = at(100, 100, {});
  w.Way({lone}, {{"highway", "track"}});
  const std::vector<long long> flat = Nodes(w, {{1000, 1000}, {1500, 1000}, {2000, 1000}});
  w.Way({flat[0], flat[1], flat[2], flat[0]}, {{"landuse", "forest"}});
  // A multipolygon with a hole, tags on the relation.
  const long long outer = w.Ring(Square(w, -6000, -500, 1500), {});
  const long long hole = w.Ring(Square(w, -6000, -500, 500), {});
  w.Relation({{"way", outer, "outer"}, {"way", hole, "inner"}},
             {{"type", "multipolygon"}, {"landuse", "residential"}, {"name", "Посёлок"}});
  // Mapped the old way: the relation has its type only, the outer way the tags.
  const long long oldOuter = w.Ring(Square(w, 7000, 0, 1200), {{"natural", "wood"}});
  const long long oldHole = w.Ring(Square(w, 7000, 0, 300), {});
  w.Relation({{"way", oldOuter, "outer"}, {"way", oldHole, "inner"}}, {{"type", "multipolygon"}});
  w.Way(Nodes(w, {{-9000, -2000}, {-3000, -2500}, {9000, -2600}}),
        {{"waterway", "river"}, {"name", "Быстрая"}});
  w.Way(Nodes(w, {{-9000, 1000}, {9000, 1000}}), {{"highway", "motorway"}, {"ref", "M-1"}});
  // Relations that lost part of themselves at the extract's edge: a way that is not in
  // the file (its outer way, tagged as the relation, is an area of its own then), and a
  // ring whose ways do not meet (the ring that closes stays).
  const long long kept = w.Ring(Square(w, -2000, -6000, 700), {{"natural", "wood"}});
  w.Relation({{"way", kept, "outer"}, {"way", 999999, "inner"}},
             {{"type", "multipolygon"}, {"natural", "wood"}});
  const long long openWay = w.Way(Nodes(w, {{2000, 6000}, {2600, 6000}, {2600, 6600}}), {});
  const long long closedWay = w.Ring(Square(w, 4000, 3000, 300), {});
  w.Relation({{"way", openWay, "outer"}, {"way", closedWay, "outer"}},
             {{"type", "multipolygon"}, {"landuse", "forest"}, {"name", "Роща"}});
  // Mapped the old way with a FIXME on the relation: its area and its outer way both count.
  const long long fixOuter = w.Ring(Square(w, -7000, 7000, 900), {{"landuse", "forest"}});
  const long long fixHole = w.Ring(Square(w, -7000, 7000, 200), {});
  w.Relation({{"way", fixOuter, "outer"}, {"way", fixHole, "inner"}},
             {{"type", "multipolygon"}, {"FIXME", "what is it"}});
}

std::map<std::string, std::pair<long long, long long>> Classes(const ImportSummary& s) {
  std::map<std::string, std::pair<long long, long long>> out;
  for (const ClassLine& c : s.classes)
    if (c.main.objects) out[c.code + " " + c.name] = {c.main.objects, c.main.vertices};
  return out;
}

class OsmPbf : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::system("command -v osmium >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs osmium (osmium-tool)";
    WriteScene(t_.file("scene.osm"));
    ASSERT_EQ(std::system(
                  ("osmium sort -o " + t_.file("scene.osm.pbf") + " " + t_.file("scene.osm") + " 2>/dev/null")
                      .c_str()),
              0);
  }
  qx::test::TempDir t_;
};

TEST_F(OsmPbf, GivesTheMapOfTheSameXml) {
  const ImportSummary xml = RunImport(Options(t_.file("xml"), {t_.file("scene.osm")}));
  const ImportSummary pbf = RunImport(Options(t_.file("pbf"), {t_.file("scene.osm.pbf")}));
  EXPECT_EQ(Classes(pbf), Classes(xml));
  EXPECT_EQ(pbf.read.selected, xml.read.selected);
  EXPECT_EQ(pbf.read.degenerate, xml.read.degenerate);
  // The cases are there to be told apart: each reaches the map.
  const auto classes = Classes(pbf);
  auto has = [&](const std::string& name) {
    for (const auto& [k, v] : classes)
      if (k.find(name) != std::string::npos) return true;
    return false;
  };
  for (const char* name : {"Озёра малые", "Озёра", "Каналы", "Реки (площадные)"})
    EXPECT_TRUE(has(name)) << name;
}

// The OSM driver's configuration, now and as earlier versions left it in a set, never
// stays in the data set; nor does the reader's scratch folder stay beside it.
TEST_F(OsmPbf, LeavesNothingOfTheReadersInOrBesideTheSet) {
  const std::string out = t_.file("map");
  for (const std::string& src : {t_.file("scene.osm"), t_.file("scene.osm.pbf")}) {
    RunImport(Options(out, {src}));
    WriteText(out + "/osmconf-ways.ini", "closed_ways_are_polygons=qximport-none\n");
    WriteText(out + "/osmconf.ini", "[lines]\n");
    WriteText(out + "/notes.txt", "the user's own\n");
    RunImport(Options(out, {src}));
    EXPECT_FALSE(fs::exists(out + "/osmconf.ini")) << src;
    EXPECT_FALSE(fs::exists(out + "/osmconf-ways.ini")) << src;
    EXPECT_TRUE(fs::exists(out + "/notes.txt")) << src;
    for (const auto& e : fs::directory_iterator(t_.path()))
      EXPECT_EQ(e.path().filename().string().find("qximport"), std::string::npos) << e.path();
  }
}

}  // namespace
}  // namespace qx::import::test
