// The data set records its coordinate system (data/qx.crs), and a place known by its
// degrees comes back from the map's metres within a few metres: the map's north and east
// are the system's metres as they are.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "import_fixture.h"
#include "mapdata/crs_file.h"
#include "mapdata/geo_coordinates.h"
#include "mapdata/load_check.h"

namespace fs = std::filesystem;

namespace qx::import::test {
namespace {

// The point objects of a class (kind 1) nearest to a point in metres, and how far it lies.
double NearestPoint(const ReadBack& map, const char* code, TMapMetres at) {
  double best = INFINITY;
  for (const MapItem* i : map.OfClass(code, 1)) {
    if (i->points.empty()) continue;
    const auto [east, north] = map.World(i->points[0]);
    best = std::min(best, std::hypot(east - at.East, north - at.North));
  }
  return best;
}

TEST(CrsRecord, APeakAtVaduzTownHallComesBackWithinAMetreInTheZoneAndInTheSwissGrid) {
  if (!TGeoCoordinates::Available()) GTEST_SKIP() << "built without PROJ";
  qx::test::TempDir t;
  const TLatLon hall{47.1397, 9.5209};
  {
    OsmXmlWriter w(t.file("vaduz.osm"));
    w.Node(hall.Lat, hall.Lon, {{"natural", "peak"}, {"name", "Rathausberg"}, {"ele", "455"}});
    // Others around, so that the map has extent.
    w.Node(47.10, 9.48, {{"natural", "peak"}, {"name", "Süd"}, {"ele", "900"}});
    w.Node(47.18, 9.56, {{"natural", "peak"}, {"name", "Nord"}, {"ele", "1200"}});
  }
  struct Case {
    const char* crs;
    int epsg;
  } cases[] = {{"auto", 32632}, {"EPSG:2056", 2056}};
  for (const Case& c : cases) {
    const std::string out = t.file(std::string("out-") + std::to_string(c.epsg));
    ImportOptions o = Options(out, {t.file("vaduz.osm")});
    o.crs = c.crs;
    RunImport(o);
    const std::optional<TCrsDefinition> recorded = ReadCrsFile(out + "/data/qx.crs");
    ASSERT_TRUE(recorded) << c.crs;
    EXPECT_EQ(recorded->Epsg, c.epsg);
    EXPECT_TRUE(recorded->Wkt.starts_with("PROJCRS[")) << recorded->Wkt;
    TCoordinateSystemLoad load = LoadCoordinateSystem(out + "/data/qx");
    ASSERT_TRUE(load.Geo) << (load.Damage ? DescribeDamage(*load.Damage) : "");
    const std::optional<TMapMetres> m = load.Geo->ToMetres(hall);
    ASSERT_TRUE(m);
    const ReadBack map = ReadMap(out);
    EXPECT_LT(NearestPoint(map, "11200000", *m), 1.0) << c.crs;
    // The system's WKT alone gives the same.
    std::string why;
    const auto byWkt = TGeoCoordinates::Make(TCrsDefinition{0, recorded->Wkt}, why);
    ASSERT_TRUE(byWkt) << why;
    const std::optional<TMapMetres> w = byWkt->ToMetres(hall);
    ASSERT_TRUE(w);
    EXPECT_LT(std::hypot(w->North - m->North, w->East - m->East), 0.01) << c.crs;
  }
}

TEST(CrsRecord, VaduzInTheLiechtensteinExtractLiesWhereItsNodeSays) {
  if (!TGeoCoordinates::Available()) GTEST_SKIP() << "built without PROJ";
  const std::string extract = "/work/shared/osm/liechtenstein-2013-08-03.osm.pbf";
  if (!fs::exists(extract)) GTEST_SKIP() << extract << " is not here";
  qx::test::TempDir t;
  const std::string src = t.file("liechtenstein.osm.pbf");
  fs::copy_file(extract, src);
  RunImport(Options(t.file("out"), {src}));
  TCoordinateSystemLoad load = LoadCoordinateSystem(t.file("out/data/qx"));
  ASSERT_TRUE(load.Geo);
  EXPECT_EQ(load.Geo->Name(), "WGS 84 / UTM zone 32N");
  // Node 58243, the capital's place point.
  const TLatLon vaduz{47.1392862, 9.5227962};
  const ReadBack map = ReadMap(t.file("out"));
  const std::vector<const MapItem*> capital = map.OfClass("41010000", 1);
  ASSERT_EQ(capital.size(), 1u);
  const auto [east, north] = map.World(capital[0]->points[0]);
  const std::optional<TLatLon> d = load.Geo->ToDegrees(TMapMetres{north, east});
  ASSERT_TRUE(d);
  const std::optional<TMapMetres> back = load.Geo->ToMetres(vaduz);
  ASSERT_TRUE(back);
  EXPECT_LT(std::hypot(back->North - north, back->East - east), 1.0);
  // A degree of latitude is 111 km, of longitude here 76 km.
  EXPECT_LT(std::fabs(d->Lat - vaduz.Lat) * 111'000, 1.0);
  EXPECT_LT(std::fabs(d->Lon - vaduz.Lon) * 76'000, 1.0);
}

}  // namespace
}  // namespace qx::import::test
