// What the default style makes of a town a resident knows: tunnels and bridges in classes
// of their own, settlements ranked by their kind and a neighbour's place left out, every
// administrative level inside the country, the sea past a land outline, the drawing
// rules beside the classifier, and names spelt by their language.
#include <gtest/gtest.h>

#include <algorithm>

#include "classifier/draw_rules.h"
#include "import_fixture.h"
#include "tools/import/names.h"
#include "tools/import/style.h"
#include "tools/info/inspector.h"

namespace qx::import::test {
namespace {

// A country on the north side of a coast: land from y = 0 to 10 km, the sea to the south.
void WriteTown(const std::string& path) {
  OsmXmlWriter w(path);
  auto node = [&](double e, double n, OsmTags tags) {
    const Geo g = At(e, n);
    return w.Node(g.lat, g.lon, tags);
  };
  w.Ring(Nodes(w, {{-10000, 0}, {10000, 0}, {10000, 10000}, {-10000, 10000}}),
         {{"boundary", "administrative"}, {"admin_level", "2"}, {"name", "Страна"}});
  w.Way(Nodes(w, {{-12000, 0}, {12000, 0}}), {{"natural", "coastline"}});
  node(0, -6000, {{"man_made", "lighthouse"}});  // far out at sea: the data reach there
  // A road that runs through a tunnel, and the railway under the town (layer -1).
  const std::vector<long long> road = Nodes(w, {{-8000, 3000}, {-2000, 3000}, {2000, 3000}, {8000, 3000}});
  w.Way({road[0], road[1]}, {{"highway", "primary"}, {"name", "Горная"}});
  w.Way({road[1], road[2]}, {{"highway", "primary"}, {"name", "Горная"}, {"tunnel", "yes"}});
  w.Way({road[2], road[3]}, {{"highway", "primary"}, {"name", "Горная"}});
  w.Way(Nodes(w, {{-8000, 6000}, {8000, 6000}}), {{"railway", "rail"}, {"layer", "-1"}});
  w.Way(Nodes(w, {{-1000, 7000}, {1000, 7000}}), {{"railway", "rail"}});
  w.Way(Nodes(w, {{0, 5000}, {0, 7000}}),
        {{"highway", "residential"}, {"name", "Мостовая"}, {"bridge", "yes"}});
  // A village mapped as a point inside a small area that calls itself a town.
  node(-5000, 8000, {{"place", "village"}, {"name", "Деревня"}, {"population", "300"}});
  w.Ring(Square(w, -5000, 8000, 90), {{"place", "town"}, {"name", "Деревня"}});
  // A neighbour's town just over the northern border, its houses reaching into the country.
  node(0, 10800, {{"place", "town"}, {"name", "Чужой"}});
  w.Ring(Square(w, 0, 10200, 500), {{"landuse", "residential"}});
  node(5000, 5000, {{"place", "town"}, {"name", "Свой"}});
  // The country's only division: a level 7 district.
  w.Ring(Nodes(w, {{-9000, 500}, {9000, 500}, {9000, 9500}, {-9000, 9500}}),
         {{"boundary", "administrative"}, {"admin_level", "7"}, {"name", "Округ"}});
  node(-7000, 5000, {{"natural", "peak"}, {"name", "Вершина"}, {"ele", "2600"}});
}

class StreetMap : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    temp_ = new qx::test::TempDir;
    WriteTown(temp_->file("town.osm"));
    RunImport(Options(temp_->file("out"), {temp_->file("town.osm")}));
    map_ = new ReadBack(ReadMap(temp_->file("out")));
  }
  static void TearDownTestSuite() {
    delete map_;
    delete temp_;
  }
  static std::size_t Count(const std::string& name, const std::string& code, int kind) {
    const auto named = map_->Named(name);
    return std::size_t(std::count_if(named.begin(), named.end(),
                                     [&](const MapItem* i) { return i->code == code && i->kind == kind; }));
  }
  static qx::test::TempDir* temp_;
  static ReadBack* map_;
};
qx::test::TempDir* StreetMap::temp_ = nullptr;
ReadBack* StreetMap::map_ = nullptr;

TEST_F(StreetMap, TunnelsAndBridgesHaveClassesOfTheirOwn) {
  struct Landing {
    const char* name;
    const char* code;
    std::size_t count;
    const char* why;
  };
  const Landing cases[] = {
      {"Горная", "61200000", 2, "the open road on either side of the tunnel"},
      {"Горная", "61190000", 1, "the piece under the hill, in the tunnel class"},
      {"Мостовая", "61950000", 1, "the bridge, drawn over the railway"},
      {"Мостовая", "61700000", 1, "and the street it carries"},
  };
  for (const Landing& c : cases) EXPECT_EQ(Count(c.name, c.code, 2), c.count) << c.name << ": " << c.why;
  EXPECT_EQ(map_->OfClass("51190000", 2).size(), 1u) << "the railway at layer -1";
  EXPECT_EQ(map_->OfClass("51100000", 2).size(), 1u) << "the railway in the open";
  // Tunnels lie under every other line, bridges over the railways.
  std::vector<std::string> order;
  for (const MapItem& i : map_->items)
    if (order.empty() || order.back() != i.code) order.push_back(i.code);
  auto at = [&](const char* code) { return std::find(order.begin(), order.end(), code) - order.begin(); };
  EXPECT_LT(at("61190000"), at("61200000"));
  EXPECT_LT(at("51190000"), at("61700000"));
  EXPECT_GT(at("61950000"), at("51100000"));
}

TEST_F(StreetMap, PlacesAreRankedByTheirPointAndNeighboursStayOut) {
  EXPECT_EQ(Count("Деревня", "42100000", 3), 1u) << "the area takes the village's rank";
  EXPECT_EQ(Count("Деревня", "41100000", 3), 0u);
  EXPECT_TRUE(map_->Named("Чужой").empty()) << "its houses over the border are no place here";
  EXPECT_EQ(Count("Свой", "41100000", 3), 1u);
  const CityIndexFile idx = ReadCityIndex(temp_->file("out/data/qx"));
  for (const char* want : {"Деревня", "Свой"})
    EXPECT_TRUE(std::any_of(idx.Names.begin(), idx.Names.end(), [&](const std::string& n) {
      return Cp1251ToUtf8(n) == want;
    })) << want;
}

TEST_F(StreetMap, EveryAdministrativeLevelInsideTheCountryIsDrawnAndNamed) {
  EXPECT_EQ(map_->OfClass("82210000", 2).size(), 1u);
  EXPECT_EQ(Count("Округ", "91520000", 4), 1u);
}

TEST_F(StreetMap, TheSeaReachesPastTheLandOutline) {
  const auto sea = map_->OfClass("31432000", 3);
  ASSERT_EQ(sea.size(), 1u);
  double south = 1e300;
  for (TGridPoint p : sea[0]->points) south = std::min(south, map_->World(p).second);
  double coast = 1e300;
  for (TGridPoint p : map_->OfClass("31432000", 2)[0]->points) coast = std::min(coast, map_->World(p).second);
  EXPECT_LT(south, coast - 5000) << "the sea out to the lighthouse, not cut at the coast";
}

TEST_F(StreetMap, TheDrawingRulesLieBesideTheClassifier) {
  const std::optional<TDrawRules> rules = ReadDrawRulesFile(temp_->file("out/class/qx.drw"));
  ASSERT_TRUE(rules);
  EXPECT_GE(rules->HaloPixels, 1);
  EXPECT_GE(rules->Gap, 1);
  const TClassDrawRule* street = rules->Find("61700000", 2);
  ASSERT_TRUE(street);
  EXPECT_EQ(street->Label, TLabelPlace::Line);
  EXPECT_EQ(street->NamesFrom, 12000u);
  EXPECT_FALSE(street->Widths.empty());
  const TClassDrawRule* peak = rules->Find("91400000", 4);
  ASSERT_TRUE(peak);
  EXPECT_EQ(peak->Suffix, "01");
  EXPECT_EQ(Count("Вершина", "91400000", 4), 1u);
  EXPECT_EQ(map_->Named("Вершина")[0]->Attr("01"), "2600") << "the height the suffix shows";
  EXPECT_EQ(info::InspectDataSet(temp_->file("out")).ExitStatus(), 0);
}

// The main division is the coarsest level that divides the country, whatever its number:
// an outline of the whole country, or a neighbour's units, divide nothing.
TEST(MainDivision, TheCoarsestLevelThatDividesTheCountry) {
  struct Unit {
    const char* level;
    const char* name;
    double e0, e1;  // its west and east edge, km; it spans the country from south to north
  };
  struct Case {
    const char* what;
    std::vector<Unit> units;
    int main;
    std::vector<const char*> named;
  };
  const Case cases[] = {
      {"districts under a region that is the whole country",
       {{"4", "Вся", -10, 10},
        {"7", "Запад", -10, 0},
        {"7", "Восток", 0, 10},
        {"8", "Один", -10, -5},
        {"8", "Два", -5, 0},
        {"8", "Три", 0, 10}},
       7,
       {"Запад", "Восток"}},
      {"municipalities only, a neighbour's region beside them",
       {{"8", "Один", -10, -5}, {"8", "Два", -5, 10}, {"6", "Соседняя", 12, 20}, {"6", "Дальняя", 20, 28}},
       8,
       {"Один", "Два"}},
      {"quarters at level 10", {{"10", "Гавань", -10, 0}, {"10", "Скала", 0, 10}}, 10, {"Гавань", "Скала"}},
      {"no level with two units", {{"7", "Округ", -9, 9}}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qx::test::TempDir t;
    {
      OsmXmlWriter w(t.file("d.osm"));
      w.Ring(Nodes(w, {{-10000, 0}, {10000, 0}, {10000, 10000}, {-10000, 10000}}),
             {{"boundary", "administrative"}, {"admin_level", "2"}, {"name", "Страна"}});
      for (const Unit& u : c.units)
        w.Ring(Nodes(w, {{u.e0 * 1000 + 1, 1},
                         {u.e1 * 1000 - 1, 1},
                         {u.e1 * 1000 - 1, 9999},
                         {u.e0 * 1000 + 1, 9999}}),
               {{"boundary", "administrative"}, {"admin_level", u.level}, {"name", u.name}});
    }
    const ImportSummary s = RunImport(Options(t.file("out"), {t.file("d.osm")}));
    const std::string says = "its main division: administrative level " + std::to_string(c.main);
    EXPECT_EQ(s.country.find(says) != std::string::npos, c.main != 0) << s.country;
    const ReadBack m = ReadMap(t.file("out"));
    EXPECT_EQ(m.OfClass("82150000", 2).size(), c.named.size());
    std::vector<std::string> named;
    for (const MapItem* i : m.OfClass("91550000", 4)) named.push_back(i->name);
    std::sort(named.begin(), named.end());
    std::vector<std::string> want(c.named.begin(), c.named.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(named, want);
  }
}

// Every class of the default style that names its objects has a rule, and no rule's
// colour reads at less than 3 : 1 on white.
TEST(DefaultStyle, EveryNamedClassHasARuleThatReads) {
  const Style st = LoadStyle(QX_DEFAULT_STYLE);
  ASSERT_TRUE(st.drawRules);
  auto luminance = [](const TRulesColor& c) {
    auto lin = [](int v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.R) + 0.7152 * lin(c.G) + 0.0722 * lin(c.B);
  };
  for (const StyleClass& c : st.classes) {
    if (c.nameFields.empty()) continue;
    const TClassDrawRule* r = st.drawRules->Find(c.code, c.kind);
    ASSERT_TRUE(r) << c.entry;
    if (r->Label == TLabelPlace::None) continue;
    EXPECT_GE(1.05 / (luminance(r->Color) + 0.05), 3.0) << c.entry;
    EXPECT_LE(r->MaxPixels, kMaxCaptionPixels) << c.entry;
  }
}

// The same letters spelt by the language of the names around them.
TEST(NameLanguage, GermanLettersOnlyInGermanNames) {
  struct Case {
    const char* country;  // the names that set the country's language
    const char* name;
    OsmTags tags;
    const char* spelt;
  };
  const char* german = "Mühlegasse";
  const char* french = "Rue de l'Église";
  const Case cases[] = {
      {german, "Bäckerweg", {}, "Baeckerweg"},
      {german, "Noël", {}, "Noel"},
      {german, "Glück", {{"language", "fr"}}, "Gluck"},
      {french, "Carrer de les Aigües", {}, "Carrer de les Aigues"},
      {french, "Zürichstrasse", {{"name:de", "Zürichstrasse"}}, "Zuerichstrasse"},
      {french, "Schönau", {{"language", "de"}}, "Schoenau"},
  };
  for (const Case& c : cases) {
    qx::test::TempDir t;
    {
      OsmXmlWriter w(t.file("n.osm"));
      for (int k = 0; k < 3; ++k)
        w.Way(Nodes(w, {{0, 300.0 * k}, {900, 300.0 * k}}),
              {{"highway", "residential"}, {"name", std::string(c.country) + " " + std::to_string(k)}});
      OsmTags tags = c.tags;
      tags.push_back({"highway", "residential"});
      tags.push_back({"name", c.name});
      w.Way(Nodes(w, {{0, 1200}, {900, 1200}}), tags);
    }
    RunImport(Options(t.file("out"), {t.file("n.osm")}));
    EXPECT_EQ(ReadMap(t.file("out")).Named(c.spelt).size(), 1u) << c.name << " among " << c.country;
  }
}

TEST(NameLanguage, TheCountrysLettersDecide) {
  struct Case {
    std::vector<const char*> names;
    bool german;
  };
  const Case cases[] = {
      {{"Mühle", "Straße", "Rue de l'Église"}, true},
      {{"Château", "Hôtel", "Müller"}, false},
      {{"Vaduz", "Schaan"}, false},  // no letter says anything: not German
      {{"Ærø", "Öhningen"}, false},  // one each: a tie is not German
  };
  for (const Case& c : cases) {
    LetterVote vote;
    for (const char* n : c.names) vote.Add(n);
    EXPECT_EQ(vote.German(), c.german) << c.names[0];
  }
  EXPECT_EQ(ToCp1251("Ärger über Öl", nullptr, NameLanguage::Other), "Arger uber Ol");
  EXPECT_EQ(ToCp1251("Ärger über Öl", nullptr, NameLanguage::German), "Aerger ueber Oel");
  EXPECT_EQ(LanguageOf("Genève", "Genf", "", true), NameLanguage::German) << "the country's, name:de differs";
  EXPECT_EQ(LanguageOf("Genève", "", "fr-CH", true), NameLanguage::Other);
  EXPECT_EQ(LanguageOf("Zug", "", "de-CH", false), NameLanguage::German);
}

}  // namespace
}  // namespace qx::import::test
