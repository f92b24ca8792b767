// GIS files through a style of their own: long lines are split at the point limit of
// an object and simplified within the class's tolerance, polygons stay valid, names
// and attribute values are carried into code page 1251, the city index is sorted as
// the city search compares, and a data file over its limit forces coarser tolerances.
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <sstream>

#include "import_fixture.h"
#include "mapdata/city_index_file.h"
#include "mapdata/map_header.h"
#include "tools/import/errors.h"
#include "tools/import/geo_ops.h"
#include "tools/import/source_reader.h"
#include "tools/info/inspector.h"

namespace qx::import::test {
namespace {

// UTM zone 37N, around 55 N, 37 E.
constexpr double kE0 = 500000, kN0 = 6100000;

std::string Feature(const std::string& geometry, const std::string& props) {
  return R"({"type": "Feature", "properties": {)" + props + R"(}, "geometry": )" + geometry + "}";
}

void WriteLayer(const std::string& path, const std::vector<std::string>& features) {
  std::ostringstream s;
  s.precision(12);
  s << R"({"type": "FeatureCollection", "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32637"}},)"
    << "\n\"features\": [\n";
  for (std::size_t i = 0; i < features.size(); ++i)
    s << features[i] << (i + 1 < features.size() ? ",\n" : "\n");
  s << "]}\n";
  WriteText(path, s.str());
}

std::string Coords(const Path& p) {
  std::ostringstream s;
  s.precision(12);
  s << "[";
  for (std::size_t i = 0; i < p.size(); ++i) s << (i ? "," : "") << "[" << p[i].x << "," << p[i].y << "]";
  s << "]";
  return s.str();
}

// Settlements from "places", rivers from "rivers", fields from "areas".
const char* kStyle = R"({
  "attributes": [
    {"code": "09", "name": "Название", "type": "T"},
    {"code": "03", "name": "Население, чел.", "type": "N", "thousands": "04"},
    {"code": "04", "name": "Население, тыс. чел.", "type": "N"},
    {"code": "05", "name": "Вид", "type": "C"},
    {"code": "07", "name": "Примечание", "type": "T"}
  ],
  "classes": [
    {"code": "71600000", "kind": "area", "name": "Поля", "min_scale": 1000000, "max_scale": 4000000, "color": "olive",
     "fill": "pattern 11", "select": {"layers": ["areas"]}},
    {"code": "41000000", "kind": "area", "name": "Города", "thin_scale": 4000000, "color": "yellow",
     "select": {"layers": ["places"]}, "point_radius": 500,
     "attributes": [{"code": "03", "field": "pop"}, {"code": "05", "field": "kind"}, {"code": "07", "field": "note"}]},
    {"code": "42200000", "kind": "area", "name": "Деревни", "select": {"layers": ["villages"]},
     "attributes": [{"code": "07", "field": "note"}]},
    {"code": "31440000", "kind": "line", "name": "Реки", "color": "blue", "select": {"layers": ["rivers"]}}
  ]
})";

class GisImport : public ::testing::Test {
protected:
  void SetUp() override { WriteText(t_.file("style.json"), kStyle); }
  ImportSummary Import(const std::vector<std::string>& layers, std::uint64_t limit = kMaxDataFileBytes) {
    std::vector<std::string> sources;
    for (const std::string& l : layers) sources.push_back(t_.file(l + ".geojson"));
    ImportOptions o = Options(t_.file("out"), sources, t_.file("style.json"));
    o.crs = "EPSG:32637";
    o.maxDataBytes = limit;
    return RunImport(o);
  }
  void Places(const std::vector<std::pair<std::string, std::string>>& places) {
    std::vector<std::string> f;
    double e = kE0;
    for (const auto& [name, props] : places) {
      f.push_back(Feature(
          "{\"type\": \"Point\", \"coordinates\": [" + std::to_string(e) + ", " + std::to_string(kN0) + "]}",
          "\"name\": \"" + name + "\"" + (props.empty() ? "" : ", " + props)));
      e += 3000;
    }
    WriteLayer(t_.file("places.geojson"), f);
  }
  qx::test::TempDir t_;
};

// qxinfo's findings, but for the classes the viewer looks for that this small style
// leaves out on purpose (the findings on the class file as a whole).
std::vector<std::string> Problems(const std::string& dir) {
  std::vector<std::string> out;
  for (const info::Problem& p : info::InspectDataSet(dir).problems)
    if (p.file != "class/qx.dat" || !p.where.empty())
      out.push_back(p.file + ": " + p.where + ": " + p.message);
  return out;
}

// Distance from p to the nearest segment of a polyline.
double DistanceTo(const std::vector<std::pair<double, double>>& line, XY p) {
  double best = 1e18;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const auto [ax, ay] = line[i - 1];
    const auto [bx, by] = line[i];
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - ax) * dx + (p.y - ay) * dy) / len2, 0.0, 1.0) : 0;
    best = std::min(best, std::hypot(ax + t * dx - p.x, ay + t * dy - p.y));
  }
  return best;
}

TEST_F(GisImport, LongRiverIsSplitAtThePointLimitAndStaysWithinTheTolerance) {
  // 60 km of a meandering river, a vertex every 2 m: 30 000 vertices, most of them needed.
  Path river;
  for (int i = 0; i <= 30000; ++i) {
    const double x = i * 2.0;
    river.push_back({kE0 + x, kN0 + 40 * std::sin(x / 25) + 8 * std::sin(x / 2.3)});
  }
  WriteLayer(t_.file("rivers.geojson"),
             {Feature("{\"type\": \"LineString\", \"coordinates\": " + Coords(river) + "}",
                      "\"name\": \"Длинная\"")});
  const ImportSummary s = Import({"rivers"});
  const ReadBack m = ReadMap(t_.file("out"));
  const auto pieces = m.OfClass("31440000", 2);
  ASSERT_GE(pieces.size(), 2u);
  std::vector<std::pair<double, double>> joined;
  long long vertices = 0;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const MapItem& p = *pieces[k];
    EXPECT_LE(p.points.size(), 8192u);
    EXPECT_EQ(p.name, "Длинная");
    vertices += (long long)p.points.size();
    if (k > 0) {  // each piece starts where the one before it ended
      EXPECT_EQ(p.points.front().x, pieces[k - 1]->points.back().x);
      EXPECT_EQ(p.points.front().y, pieces[k - 1]->points.back().y);
    }
    for (TGridPoint q : p.points) joined.push_back(m.World(q));
  }
  EXPECT_LT(vertices, 30001);  // simplified ...
  const ClassLine& line = s.classes[3];
  EXPECT_EQ(line.main.split, 1);
  // ... within the tolerance, give or take half a grid step.
  const double allowed = line.main.tolerance + s.grid.unit;
  double worst = 0;
  for (std::size_t i = 0; i < river.size(); i += 7) worst = std::max(worst, DistanceTo(joined, river[i]));
  EXPECT_LE(worst, allowed);
  EXPECT_GT(worst, 0.2);  // something was taken away
}

// Even-odd inside test on an outline in world coordinates, as the viewer fills it.
bool Inside(const ReadBack& m, const MapItem& item, double e, double n) {
  bool in = false;
  const auto& p = item.points;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    const auto [xi, yi] = m.World(p[i]);
    const auto [xj, yj] = m.World(p[j]);
    if ((yi > n) != (yj > n) && e < (xj - xi) * (n - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

TEST_F(GisImport, PolygonStaysValidWhereAPlainSimplificationWouldCrossItself) {
  // A field with a pond in it; the field's edge bulges 100 m round the pond's top. The
  // class shows from 1 : 1 000 000, a tolerance of about 130 m: simplifying each ring on
  // its own flattens the bulge and leaves the pond sticking out of the field.
  const Path shell{{kE0, kN0},
                   {kE0 + 1000, kN0},
                   {kE0 + 1000, kN0 + 300},
                   {kE0 + 750, kN0 + 400},
                   {kE0 + 250, kN0 + 400},
                   {kE0, kN0 + 300}};
  const Path pond{
      {kE0 + 300, kN0 + 50}, {kE0 + 300, kN0 + 380}, {kE0 + 700, kN0 + 380}, {kE0 + 700, kN0 + 50}};
  const Polygon field{shell, pond};
  ASSERT_TRUE(IsValidPolygon(field));
  auto closed = [](Path p) { return p.push_back(p.front()), p; };
  ASSERT_FALSE(IsValidPolygon({SimplifyLine(closed(shell), 130), SimplifyLine(closed(pond), 130)}))
      << "the fixture must trip a simplification ring by ring";
  for (const Polygon& part : SimplifyPolygon(field, 130)) EXPECT_TRUE(IsValidPolygon(part));

  WriteLayer(t_.file("areas.geojson"), {Feature("{\"type\": \"Polygon\", \"coordinates\": [" +
                                                    Coords(closed(shell)) + "," + Coords(closed(pond)) + "]}",
                                                "\"x\": 1")});
  const ImportSummary s = Import({"areas"});
  EXPECT_GT(s.classes[0].main.tolerance, 100);
  const ReadBack m = ReadMap(t_.file("out"));
  const auto fields = m.OfClass("71600000", 3);
  ASSERT_EQ(fields.size(), 1u);
  // One outline holds the field and, through a bridge, the pond: the pond stays a hole
  // inside the field, and the bulge over it stays.
  EXPECT_TRUE(Inside(m, *fields[0], kE0 + 150, kN0 + 150));
  EXPECT_TRUE(Inside(m, *fields[0], kE0 + 500, kN0 + 25));
  EXPECT_FALSE(Inside(m, *fields[0], kE0 + 500, kN0 + 200));  // the pond
  EXPECT_TRUE(Inside(m, *fields[0], kE0 + 500, kN0 + 390));   // between the pond and the field's edge
}

TEST(ClosestScale, StreetLevelClassesMakeTheMapGoCloser) {
  struct Case {
    std::vector<std::uint64_t> maxDenominators;  // 0: no upper limit
    double finest;
  } cases[] = {
      {{0, 1000000}, kFinestDenominator},
      {{0, 15000}, kFinestDenominator},  // shown at 1 : 15,000 already
      {{0, 10000}, kStreetDenominator},  // buildings: only closer than 1 : 15,000
      {{}, kFinestDenominator},
  };
  for (const Case& c : cases) {
    Style style;
    for (std::uint64_t d : c.maxDenominators) {
      StyleClass cls;
      cls.maxDenominator = d;
      style.classes.push_back(cls);
    }
    EXPECT_EQ(FinestDenominator(style), c.finest);
  }
  // Half the denominator in metres: a view 500 m across fits a window of either shape.
  EXPECT_LE(ClosestViewExtent(std::uint32_t(kStreetDenominator)), 500 * 800 / 1280.0);
}

TEST_F(GisImport, NamesAndValuesEnterCodePage1251AndTheCityIndexInSearchOrder) {
  Places({{"Яр", "\"pop\": 800, \"kind\": \"деревня\""},
          {"абрамово", "\"pop\": 150000, \"kind\": \"город\", \"note\": \"порт\""},
          {"Абакан", "\"pop\": \"12 000\", \"kind\": \"город\""},
          {"ёлкино", "\"pop\": \"около 300\", \"kind\": \"деревня\""},
          {"Zürich-Łódź 東京", "\"pop\": 70000000"},
          {"Яр", "\"kind\": \"деревня\""}});
  const ImportSummary s = Import({"places"});
  EXPECT_EQ(Problems(t_.file("out")), std::vector<std::string>{});
  const ReadBack m = ReadMap(t_.file("out"));
  EXPECT_EQ(m.Named("абрамово")[0]->Attr("04"), "150");    // in thousands, named so
  EXPECT_EQ(m.Named("абрамово")[0]->Attr("05"), "город");  // from the value pool
  EXPECT_EQ(m.Named("абрамово")[0]->Attr("07"), "порт");
  EXPECT_EQ(m.Named("Абакан")[0]->Attr("03"), "12000");
  EXPECT_EQ(m.Named("ёлкино")[0]->Attr("03"), "");  // no number: left out, counted
  EXPECT_EQ(s.attrs.notNumbers, 1);
  EXPECT_EQ(s.attrs.clamped, 1);  // 70 million people: 70 000 thousand passes 65535
  // An umlaut is written as its residents write it without one, other accents go, a
  // letter without a base is spelt out, a character with no likeness is '?'.
  ASSERT_EQ(m.Named("Zuerich-Lodz ??").size(), 1u);
  EXPECT_GE(s.attrs.text.transliterated, 1);
  EXPECT_GE(s.attrs.text.replaced, 1);

  const CityIndexFile idx = ReadCityIndex(t_.file("out/data/qx"));
  const std::vector<std::string> want = {"Zuerich-Lodz ??", "ёлкино", "Абакан", "абрамово", "Яр"};
  ASSERT_EQ(idx.Names.size(), want.size() + 1);
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(Cp1251ToUtf8(idx.Names[k]), want[k]) << k;
  EXPECT_GE(CompareCityNames(idx.Names.back(), idx.Names[want.size() - 1]),
            0);  // the closing line sorts last
  int yar = 0;
  for (const MapItem& i : m.items) {
    const std::int16_t e = idx.Entries[std::size_t(i.index - idx.First)];
    ASSERT_GE(e, 0);
    EXPECT_EQ(Cp1251ToUtf8(idx.Names[std::size_t(e)]), i.name);
    yar += i.name == "Яр";
  }
  EXPECT_EQ(yar, 2);  // two places of one name: one line, both linked to it
}

TEST_F(GisImport, ASettlementsOutlyingPartKeepsItsNameAndValues) {
  // Two parts, both of the city's rank; the larger one comes first, so that the city
  // search shows the city there and not at the outlying part.
  const std::string square =
      "[[[500000,6100000],[502000,6100000],[502000,6102000],[500000,6102000],[500000,6100000]]]";
  const std::string small =
      "[[[505000,6100000],[505300,6100000],[505300,6100300],[505000,6100300],[505000,6100000]]]";
  WriteLayer(t_.file("places.geojson"),
             {Feature("{\"type\": \"MultiPolygon\", \"coordinates\": [" + square + "," + small + "]}",
                      "\"name\": \"Двойной\", \"pop\": 5000, \"kind\": \"город\"")});
  Import({"places"});
  const ReadBack m = ReadMap(t_.file("out"));
  const auto parts = m.Named("Двойной");
  ASSERT_EQ(parts.size(), 2u);
  for (const MapItem* p : parts) {
    EXPECT_EQ(p->Attr("03"), "5000") << p->code;
    EXPECT_EQ(p->Attr("05"), "город") << p->code;
    EXPECT_EQ(p->Attr("07"), "") << p->code;
  }
  EXPECT_EQ(m.OfClass("42200000", 3).size(), 0u);
  EXPECT_EQ(parts[0]->code, parts[1]->code);
  EXPECT_LT(parts[0]->index, parts[1]->index);
  auto width = [&](const MapItem& i) {
    double x0 = 1e300, x1 = -1e300;
    for (TGridPoint p : i.points) x0 = std::min(x0, m.World(p).first), x1 = std::max(x1, m.World(p).first);
    return x1 - x0;
  };
  EXPECT_NEAR(width(*parts[0]), 2000, 20);  // the 2 km square first, then the 300 m one
  EXPECT_NEAR(width(*parts[1]), 300, 20);
  const CityIndexFile idx = ReadCityIndex(t_.file("out/data/qx"));
  ASSERT_EQ(idx.Names.size(), 2u);  // one name, and the closing line
  // The index links (and the map captions) the large part only; the small one names itself.
  EXPECT_EQ(idx.Entries, (std::vector<std::int16_t>{0}));
  EXPECT_FALSE(parts[0]->ownName);
  EXPECT_TRUE(parts[1]->ownName);
}

TEST_F(GisImport, ADataFileOverItsLimitIsGeneralisedFurther) {
  std::vector<std::string> f;
  for (int r = 0; r < 40; ++r) {
    Path p;
    for (int i = 0; i <= 4000; ++i)
      p.push_back({kE0 + i * 5.0, kN0 + r * 500 + 30 * std::sin(i * 0.37) + 10 * std::sin(i * 1.9)});
    f.push_back(Feature("{\"type\": \"LineString\", \"coordinates\": " + Coords(p) + "}", "\"n\": 1"));
  }
  WriteLayer(t_.file("rivers.geojson"), f);
  const ImportSummary free = Import({"rivers"});
  EXPECT_EQ(free.factor, 1);
  const std::uint64_t limit = free.dataBytes / 3;
  const ImportSummary tight = Import({"rivers"}, limit);
  EXPECT_GE(tight.factor, 2);
  EXPECT_FALSE(tight.fitting.empty());
  EXPECT_LE(tight.dataBytes, limit);
  EXPECT_GT(tight.classes[3].main.tolerance, free.classes[3].main.tolerance);
  EXPECT_EQ(Problems(t_.file("out")), std::vector<std::string>{});
  try {
    Import({"rivers"}, 100);
    ADD_FAILURE() << "a 100-byte data file cannot hold the rivers";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot fit"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace qx::import::test

namespace qx::import::test {
namespace {

// A GeoPackage layer "places" written through GDAL, in geographic coordinates.
void WriteGeoPackage(const std::string& path) {
  InitGdal();
  GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("GPKG");
  ASSERT_TRUE(drv);
  GDALDatasetUniquePtr ds(drv->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  ASSERT_TRUE(ds);
  OGRSpatialReference wgs84;
  wgs84.SetWellKnownGeogCS("WGS84");
  OGRLayer* layer = ds->CreateLayer("places", &wgs84, wkbPoint, nullptr);
  OGRFieldDefn name("name", OFTString), pop("pop", OFTInteger);
  layer->CreateField(&name);
  layer->CreateField(&pop);
  OGRFeature f(layer->GetLayerDefn());
  f.SetField("name", "Пристань");
  f.SetField("pop", 500000);
  OGRPoint pt(39.0, 55.05);  // longitude, latitude, as GeoPackage stores them
  f.SetGeometry(&pt);
  ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
}

TEST_F(GisImport, SourcesOfDifferentFormatsAndSystemsMergeIntoOneMap) {
  WriteGeoPackage(t_.file("places.gpkg"));
  // A river in UTM metres passing next to the place's projected position.
  WriteLayer(t_.file("rivers.geojson"),
             {Feature("{\"type\": \"LineString\", \"coordinates\": [[500000, 6100000], [510000, 6101000]]}",
                      "\"name\": \"Река\"")});
  ImportOptions o =
      Options(t_.file("out"), {t_.file("places.gpkg"), t_.file("rivers.geojson")}, t_.file("style.json"));
  const ImportSummary s = RunImport(o);
  EXPECT_EQ(s.read.selected, 2);
  EXPECT_NE(s.projection.find("EPSG:32637"), std::string::npos) << s.projection;  // the UTM zone of 37-42 E
  // Sources that are not OpenStreetMap and a style that names no credit: none is written.
  EXPECT_TRUE(s.credits.empty());
  EXPECT_FALSE(std::filesystem::exists(t_.file("out/data/qx.crd")));
  const ReadBack m = ReadMap(t_.file("out"));
  ASSERT_EQ(m.Named("Пристань").size(), 1u);
  ASSERT_EQ(m.Named("Река").size(), 1u);
  EXPECT_EQ(m.Named("Пристань")[0]->Attr("04"), "500");
  // Both in one frame: the place (39 E, 55.05 N, on the zone's central meridian) is
  // 500000 E, 6100355 N in UTM 37N, 355 m north of the river's start; its round area's
  // first point lies its radius (500 m) east of it.
  const auto [pe, pn] = m.World(m.Named("Пристань")[0]->points[0]);
  const auto [re, rn] = m.World(m.Named("Река")[0]->points[0]);
  EXPECT_NEAR(pe - re, 500, 2);
  EXPECT_NEAR(pn - rn, 355, 2);
  EXPECT_EQ(Problems(t_.file("out")), std::vector<std::string>{});
}

}  // namespace
}  // namespace qx::import::test
