// Where the country comes from (the first outline the sources hold, lines closed along
// the data's box, or the data's extent), border summits, old-style multipolygons,
// damaged extracts that must not stop an import, and GIS files without a style.
#include <gtest/gtest.h>

#include <algorithm>

#include "import_fixture.h"
#include "tools/import/auto_style.h"
#include "tools/import/geo_ops.h"
#include "tools/info/inspector.h"

namespace qx::import::test {
namespace {

const OsmTags kNational = {{"boundary", "administrative"}, {"admin_level", "2"}};

// Two towns 20 km apart and a road past both; the country case adds its outline.
struct CountryCase {
  const char* what;
  void (*outline)(OsmXmlWriter& w);
  const char* says;  // in the summary's country line
  bool outsideKept;  // the town 20 km east
};

const CountryCase kCountryCases[] = {
    {"a closed national boundary", [](OsmXmlWriter& w) { w.Ring(Square(w, 0, 0, 10000), kNational); },
     "the areas of \"boundary = 'administrative'", false},
    {"an open national boundary beside a closed land area",
     [](OsmXmlWriter& w) {
       // Three sides of the square: the fourth lies outside the extract.
       const long long open =
           w.Way(Nodes(w, {{-10000, -10000}, {10000, -10000}, {10000, 10000}, {-10000, 10000}}), {});
       w.Relation({{"way", open, "outer"}},
                  {{"type", "boundary"}, {"boundary", "administrative"}, {"admin_level", "2"}});
       w.Ring(Square(w, 0, 0, 10000), {{"boundary", "land_area"}, {"admin_level", "2"}});
     },
     "the areas of \"boundary = 'land_area'", false},
    {"border lines that the extract's box cuts",
     [](OsmXmlWriter& w) {
       w.Way(Nodes(w, {{12000, -30000}, {12500, 0}, {12000, 30000}}), kNational);
     },
     "closed along the data's box", false},
    {"no border at all", [](OsmXmlWriter&) {}, "the data's extent", true},
};

class CountryFrom : public ::testing::TestWithParam<CountryCase> {};

TEST_P(CountryFrom, TheFirstOutlineTheSourcesHold) {
  const CountryCase& c = GetParam();
  qx::test::TempDir t;
  {
    OsmXmlWriter w(t.file("c.osm"));
    const Geo in = At(0, 0), out = At(20000, 0);
    w.Node(in.lat, in.lon, {{"place", "town"}, {"name", "Внутри"}});
    w.Node(out.lat, out.lon, {{"place", "town"}, {"name", "Снаружи"}});
    w.Way(Nodes(w, {{-5000, 100}, {25000, 100}}), {{"highway", "primary"}});
    c.outline(w);
  }
  const ImportSummary s = RunImport(Options(t.file("out"), {t.file("c.osm")}));
  EXPECT_NE(s.country.find(c.says), std::string::npos) << s.country;
  const ReadBack m = ReadMap(t.file("out"));
  EXPECT_EQ(m.Named("Внутри").size(), 1u);
  EXPECT_EQ(m.Named("Снаружи").size(), c.outsideKept ? 1u : 0u);
  // The territory and its border follow the outline found, whichever it is.
  EXPECT_GE(m.OfClass("82000000", 3).size(), 1u);
  EXPECT_GE(m.OfClass("82100000", 2).size(), 1u);
  EXPECT_EQ(info::InspectDataSet(t.file("out")).ExitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CountryFrom, ::testing::ValuesIn(kCountryCases), [](const auto& info) {
  std::string n;
  for (const char* p = info.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(Country, SummitsOnTheBorderBelongToIt) {
  qx::test::TempDir t;
  {
    OsmXmlWriter w(t.file("peaks.osm"));
    auto peak = [&](double e, double n, const char* name) {
      const Geo g = At(e, n);
      return w.Node(g.lat, g.lon, {{"natural", "peak"}, {"name", name}, {"ele", "2599"}});
    };
    // One summit is a node of the border itself, one lies a few metres off it, one well outside.
    const long long onBorder = peak(10000, 0, "На границе");
    peak(10003, 5000, "У границы");
    peak(10300, -5000, "За границей");
    std::vector<long long> ring = Nodes(w, {{-10000, -10000}, {10000, -10000}});
    ring.push_back(onBorder);
    for (long long id : Nodes(w, {{10000, 10000}, {-10000, 10000}})) ring.push_back(id);
    w.Ring(ring, kNational);
  }
  RunImport(Options(t.file("out"), {t.file("peaks.osm")}));
  const ReadBack m = ReadMap(t.file("out"));
  std::vector<std::string> peaks;
  for (const MapItem* p : m.OfClass("11200000", 1)) peaks.push_back(p->Attr("01"));
  EXPECT_EQ(peaks.size(), 2u);
  EXPECT_EQ(m.Named("На границе").size() + m.Named("У границы").size(), 4u);  // peak and its caption each
  EXPECT_TRUE(m.Named("За границей").empty());
}

// A forest mapped the old way: the relation carries only its type (and perhaps a note
// the driver drops), the outer way the tags.
struct OldStyleCase {
  const char* what;
  OsmTags relation, outer;
  std::size_t forests;
  long long adopted, untagged;  // the summary's counts; -1: GDAL may mend it itself
};

const OldStyleCase kOldStyle[] = {
    {"a relation with a dropped note",
     {{"type", "multipolygon"}, {"FIXME", "what is this?"}},
     {{"landuse", "forest"}},
     1,
     1,
     0},
    {"a relation with its type only", {{"type", "multipolygon"}}, {{"landuse", "forest"}}, 1, -1, 0},
    {"no tags anywhere", {{"type", "multipolygon"}, {"note", "x"}}, {}, 0, 0, 1},
};

class OldStyle : public ::testing::TestWithParam<OldStyleCase> {};

TEST_P(OldStyle, TheOuterWaysTagsMakeTheArea) {
  const OldStyleCase& c = GetParam();
  qx::test::TempDir t;
  {
    OsmXmlWriter w(t.file("mp.osm"));
    w.Way(Nodes(w, {{-5000, 0}, {5000, 0}}), {{"highway", "primary"}});
    std::vector<long long> outer = Square(w, 0, 3000, 2000), inner = Square(w, 0, 3000, 500);
    outer.push_back(outer.front());
    inner.push_back(inner.front());
    const long long o = w.Way(outer, c.outer), i = w.Way(inner, {});
    w.Relation({{"way", o, "outer"}, {"way", i, "inner"}}, c.relation);
  }
  const ImportSummary s = RunImport(Options(t.file("out"), {t.file("mp.osm")}));
  EXPECT_EQ(ReadMap(t.file("out")).OfClass("71111210", 3).size(), c.forests);
  if (c.adopted >= 0) {
    EXPECT_EQ(s.read.oldStyleAreas, c.adopted);
  }
  EXPECT_EQ(s.read.untaggedAreas, c.untagged);
}

INSTANTIATE_TEST_SUITE_P(Cases, OldStyle, ::testing::ValuesIn(kOldStyle), [](const auto& info) {
  std::string n;
  for (const char* p = info.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

// Damaged extracts, written by hand: each is left out or mended, and the import goes on.
struct DamagedCase {
  const char* what;
  const char* body;            // between the road and </osm>
  long long degenerate;        // rings without area counted
  std::size_t buildings;       // kept
  const char* note = nullptr;  // what the summary says of it
};

const DamagedCase kDamaged[] = {
    {"a building without area",
     R"(<node id="20" lat="55.01" lon="37.01"/><node id="21" lat="55.01" lon="37.02"/><node id="22" lat="55.01" lon="37.03"/>
<way id="20"><nd ref="20"/><nd ref="21"/><nd ref="22"/><nd ref="20"/><tag k="building" v="yes"/></way>)",
     1, 0},
    {"a relation whose member is missing",
     R"(<relation id="30"><member type="way" ref="999" role="outer"/><tag k="type" v="multipolygon"/><tag k="building" v="yes"/></relation>)",
     0, 0},
    {"an open ring tagged as an area",
     R"(<node id="40" lat="55.01" lon="37.01"/><node id="41" lat="55.02" lon="37.02"/><node id="42" lat="55.01" lon="37.03"/>
<way id="40"><nd ref="40"/><nd ref="41"/><nd ref="42"/><tag k="building" v="yes"/></way>)",
     0, 0},
    {"a node id given twice",
     R"(<node id="50" lat="55.01" lon="37.01"/><node id="51" lat="55.01" lon="37.02"/><node id="52" lat="55.02" lon="37.02"/>
<node id="52" lat="55.02" lon="37.02"/><way id="50"><nd ref="50"/><nd ref="51"/><nd ref="52"/><nd ref="50"/><tag k="building" v="yes"/></way>)",
     0, 1, "1 elements whose id was given before, left out (the first kept)"},
};

class Damaged : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(Damaged, IsLeftOutOrMendedAndTheImportGoesOn) {
  const DamagedCase& c = GetParam();
  qx::test::TempDir t;
  WriteText(t.file("d.osm"), std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
<node id="1" lat="55.0" lon="37.0"/><node id="2" lat="55.0" lon="37.1"/>
<way id="1"><nd ref="1"/><nd ref="2"/><tag k="highway" v="primary"/></way>
)") + c.body + "\n</osm>\n");
  ImportSummary s;
  ASSERT_NO_THROW(s = RunImport(Options(t.file("out"), {t.file("d.osm")})));
  EXPECT_EQ(s.read.degenerate, c.degenerate);
  EXPECT_EQ(ReadMap(t.file("out")).OfClass("44100000", 3).size(), c.buildings);
  EXPECT_EQ(info::InspectDataSet(t.file("out")).ExitStatus(), 0);
  if (c.note) {
    bool said = false;
    for (const std::string& n : s.read.notes) said = said || n.find(c.note) != std::string::npos;
    EXPECT_TRUE(said) << c.note;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Damaged, ::testing::ValuesIn(kDamaged), [](const auto& info) {
  std::string n;
  for (const char* p = info.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(CloseAlongBox, TakesTheLargerSideOfTheBox) {
  const Box box{0, 0, 10, 10};
  struct Case {
    const char* what;
    std::vector<Path> lines;
    double area;
  } cases[] = {
      {"a straight cut, ends on the box", {{{0, 3}, {10, 3}}}, 70},
      {"a cut in two pieces, one reversed", {{{0, 3}, {5, 3}}, {{10, 3}, {5, 3}}}, 70},
      {"a corner cut off", {{{0, 8}, {2, 10}}}, 98},
      {"ends short of the box are carried to it", {{{1, 6}, {9, 6}}}, 60},
      {"a closed ring stays as it is", {{{2, 2}, {4, 2}, {4, 4}, {2, 2}}}, 2},
      {"nothing to close", {}, 0},
  };
  for (const Case& c : cases) {
    double area = 0;
    for (const Polygon& p : CloseAlongBox(c.lines, box)) area += Area(p);
    EXPECT_NEAR(area, c.area, 1e-6) << c.what;
  }
}

TEST(AutoStyle, NameLikeFields) {
  struct Case {
    std::vector<std::string> fields;
    const char* want;
  } cases[] = {
      {{"id", "NAME", "type"}, "NAME"}, {{"nom", "name_fr"}, "nom"}, {{"Name"}, "Name"},
      {{"gid", "name_de"}, "name_de"},  {{"id", "population"}, ""},  {{"NOMBRE", "name"}, "name"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameLikeField(c.fields), c.want) << c.fields.front();
}

TEST(AutoStyle, AGeoJsonWithoutStyleGivesOneClassPerKindWithNames) {
  qx::test::TempDir t;
  WriteText(t.file("mixed.geojson"), R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"NOM": "Place"}, "geometry": {"type": "Point", "coordinates": [7.42, 43.73]}},
{"type": "Feature", "properties": {"NOM": "Route"}, "geometry": {"type": "LineString", "coordinates": [[7.41, 43.72], [7.43, 43.74]]}},
{"type": "Feature", "properties": {"NOM": "Parc"}, "geometry": {"type": "Polygon", "coordinates": [[[7.415, 43.725], [7.425, 43.725], [7.425, 43.735], [7.415, 43.725]]]}}]})");
  const ImportSummary s = RunImport(Options(t.file("out"), {t.file("mixed.geojson")}, ""));
  EXPECT_NE(s.country.find("the data's extent"), std::string::npos);
  ASSERT_EQ(s.classes.size(), 3u);
  const ReadBack m = ReadMap(t.file("out"));
  for (const char* name : {"Place", "Route", "Parc"}) EXPECT_EQ(m.Named(name).size(), 1u) << name;
  // One kind per class, each in its own class.
  for (const char* name : {"Place", "Route", "Parc"})
    for (const char* other : {"Place", "Route", "Parc"})
      if (std::string(name) != other && !m.Named(name).empty() && !m.Named(other).empty()) {
        EXPECT_NE(m.Named(name)[0]->code, m.Named(other)[0]->code);
      }
  // No settlement classes, and still a clean data set.
  EXPECT_EQ(info::InspectDataSet(t.file("out")).ExitStatus(), 0);
}

}  // namespace
}  // namespace qx::import::test
