// Every place the default style knows: quarters as named places, municipalities and
// regions with their boundaries, settlement shapes from the built-up areas a place
// reaches, disks that stop short of a neighbour, and a place given twice kept once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "import_fixture.h"
#include "mapdata/city_index_file.h"
#include "tools/info/inspector.h"

namespace qx::import::test {
namespace {

namespace fs = std::filesystem;

void WritePlaces(const std::string& path) {
  OsmXmlWriter w(path);
  auto node = [&](double e, double n, OsmTags tags) {
    const Geo g = At(e, n);
    return w.Node(g.lat, g.lon, tags);
  };
  // A quarter with more people than many towns stays a quarter.
  node(0, 0, {{"place", "suburb"}, {"name", "Верхний"}, {"population", "15000"}});
  node(1500, 0, {{"place", "neighbourhood"}, {"name", "Слобода"}});
  node(3000, 0, {{"place", "quarter"}, {"name", "Заводской"}});
  // A town with houses around its point and a second block 900 m off.
  node(0, 6000, {{"place", "town"}, {"name", "Ясень"}});
  w.Ring(Square(w, 0, 6000, 300), {{"landuse", "residential"}});
  w.Ring(Square(w, 1300, 6000, 150), {{"landuse", "residential"}});
  // A town 1 km from a village: its disk stops half way.
  node(-8000, 0, {{"place", "town"}, {"name", "Тесный"}});
  node(-7000, 0, {{"place", "village"}, {"name", "Сосед"}});
  // A town 1 km from a village drawn as its own area: its disk ends at the village's edge.
  node(-8000, 8000, {{"place", "town"}, {"name", "Край"}});
  w.Ring(Square(w, -7000, 8000, 200), {{"place", "village"}, {"name", "Луг"}});
  // One place mapped twice at one spot.
  node(8000, 0, {{"place", "village"}, {"name", "Двойной"}});
  node(8000, 5, {{"place", "village"}, {"name", "Двойной"}});
  // Two places of one name far apart are two places.
  node(8000, 8000, {{"place", "hamlet"}, {"name", "Двойной"}});
  // A municipality without a place of its name becomes one; one around its town does not.
  w.Ring(Square(w, 0, 3000, 2500),
         {{"boundary", "administrative"}, {"admin_level", "8"}, {"name", "Общинка"}});
  w.Ring(Square(w, 0, 6000, 2000), {{"boundary", "administrative"}, {"admin_level", "8"}, {"name", "Ясень"}});
  w.Ring(Square(w, 0, 3000, 12000),
         {{"boundary", "administrative"}, {"admin_level", "5"}, {"name", "Округ"}});

  // North of the rest, each case out of the others' reach.
  // Two blocks of houses side by side are one shape 1200 m wide; a third 200 m off is a
  // second piece.
  node(0, 20000, {{"place", "town"}, {"name", "Слитный"}});
  w.Ring(Square(w, 0, 20000, 300), {{"landuse", "residential"}});
  w.Ring(Square(w, 600, 20000, 300), {{"landuse", "residential"}});
  w.Ring(Square(w, 1200, 20000, 100), {{"landuse", "residential"}});
  // A quarter takes its boundary; one whose boundary holds its neighbour too does not.
  node(10000, 20000, {{"place", "quarter"}, {"name", "Гавань"}});
  w.Ring(Square(w, 10100, 20000, 400),
         {{"boundary", "administrative"}, {"admin_level", "10"}, {"name", "Гавань"}});
  node(10000, 23000, {{"place", "quarter"}, {"name", "Мыс"}});
  node(10200, 23000, {{"place", "quarter"}, {"name", "Соседний"}});
  w.Ring(Square(w, 10100, 23000, 400),
         {{"boundary", "administrative"}, {"admin_level", "10"}, {"name", "Мыс"}});
  // A village mapped only by its houses: 4 by 3 houses 16 m wide, 40 m apart.
  node(20000, 20000, {{"place", "village"}, {"name", "Хутор"}});
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) w.Ring(Square(w, 20000 + 40 * i, 20000 + 40 * j, 8), {{"building", "house"}});
  // A town 1.8 km from a village, beyond its reach but within twice it: half way, 900 m.
  node(30000, 20000, {{"place", "town"}, {"name", "Простор"}});
  node(31800, 20000, {{"place", "village"}, {"name", "Опушка"}});
  // One area around two villages: neither takes it over the other.
  node(40000, 20000, {{"place", "village"}, {"name", "Левый"}});
  node(40400, 20000, {{"place", "village"}, {"name", "Правый"}});
  w.Ring(Square(w, 40200, 20000, 500), {{"landuse", "residential"}});
  // A town's point 250 m from an area tagged a village of its name that does not hold
  // it: one place, the town; an area of another name as near stays what it is.
  node(60000, 20000, {{"place", "town"}, {"name", "Стык"}});
  w.Ring(Square(w, 60350, 20000, 100), {{"place", "village"}, {"name", "Стык"}});
  w.Ring(Square(w, 60000, 20350, 100), {{"place", "village"}, {"name", "Поодаль"}});
  // A village 50 m inside the edge of its municipality: its disk stops there.
  node(50000, 20000, {{"place", "village"}, {"name", "Межа"}});
  w.Ring(Square(w, 51050, 20000, 1100),
         {{"boundary", "administrative"}, {"admin_level", "8"}, {"name", "Межа"}});
}

class Places : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    temp_ = new qx::test::TempDir;
    WritePlaces(temp_->file("places.osm"));
    // The default style with disks where a place point finds nothing to take, rather than marks.
    const std::string disks = DefaultStyleEdited(temp_->file("disks.json"), ", \"point_mark\": 25", "");
    summary_ = new ImportSummary(RunImport(Options(temp_->file("out"), {temp_->file("places.osm")}, disks)));
    map_ = new ReadBack(ReadMap(temp_->file("out")));
  }
  static void TearDownTestSuite() {
    delete map_;
    delete summary_;
    delete temp_;
  }
  // Width in metres of an item's points.
  static double Width(const MapItem& i) {
    double x0 = 1e300, x1 = -1e300;
    for (TGridPoint p : i.points) {
      const double e = map_->World(p).first;
      x0 = std::min(x0, e), x1 = std::max(x1, e);
    }
    return x1 - x0;
  }
  static qx::test::TempDir* temp_;
  static ImportSummary* summary_;
  static ReadBack* map_;
};
qx::test::TempDir* Places::temp_ = nullptr;
ImportSummary* Places::summary_ = nullptr;
ReadBack* Places::map_ = nullptr;

struct Expect {
  const char* name;
  const char* code;
  int kind;
  int count;
};
const Expect kExpected[] = {
    {"Верхний", "42200000", 3, 1},                                   // a suburb, whatever its population
    {"Слобода", "42200000", 3, 1},                                   // a neighbourhood
    {"Заводской", "42200000", 3, 1},                                 // a quarter
    {"Ясень", "41100000", 3, 2},                                     // both blocks of houses it reaches
    {"Тесный", "41100000", 3, 1},    {"Двойной", "42100000", 3, 1},  // the village given twice: once
    {"Двойной", "42200000", 3, 1},  // the hamlet of that name far off: its own place
    {"Общинка", "91510000", 4, 1},  // the municipality's name
    {"Общинка", "42200000", 3, 1},  // and the place it stands for
    {"Ясень", "42200000", 3, 0},    // a municipality around its own town gives no second place
    {"Округ", "91500000", 4, 1},    // the region's name
    {"Стык", "42100000", 3, 0},     // the stray area of the town's name: no village,
    {"Стык", "41100000", 3, 2},     // but a piece of the town beside the town's own disk
    {"Поодаль", "42100000", 3, 1},  // the village beside it keeps its own rank
};

TEST_F(Places, EachPlaceLandsOnceInItsClass) {
  for (const Expect& e : kExpected) {
    int n = 0;
    for (const MapItem* i : map_->Named(e.name)) n += i->code == e.code && i->kind == e.kind;
    EXPECT_EQ(n, e.count) << e.name << " in " << e.code << "/" << e.kind;
  }
  EXPECT_EQ(summary_->prepare.placesTwice, 1);
  EXPECT_EQ(summary_->prepare.strayAreasJoined, 1);
  EXPECT_EQ(summary_->prepare.placesFromAreas, 1);
  EXPECT_EQ(map_->OfClass("82300000", 2).size(), 3u) << "the municipalities' boundaries";
  EXPECT_EQ(map_->OfClass("82200000", 2).size(), 1u) << "the region's boundary";
}

TEST_F(Places, ShapesComeFromHousesAndDisksStopShortOfANeighbour) {
  // The town's larger block is its first object: the one the city search shows.
  std::vector<const MapItem*> town;
  for (const MapItem* i : map_->OfClass("41100000", 3))
    if (i->name == "Ясень") town.push_back(i);
  ASSERT_EQ(town.size(), 2u);
  EXPECT_NEAR(Width(*town[0]), 600, 20);
  EXPECT_NEAR(Width(*town[1]), 300, 20);
  // 1200 m would reach over the village 1 km away; half the way is 500 m.
  const std::vector<const MapItem*> tight = map_->Named("Тесный");
  ASSERT_EQ(tight.size(), 1u);
  EXPECT_NEAR(Width(*tight[0]), 1000, 40);
  // 800 m to the edge of the village's own area.
  const std::vector<const MapItem*> edge = map_->Named("Край");
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_NEAR(Width(*edge[0]), 1600, 40);
  const std::vector<const MapItem*> village = map_->Named("Сосед");
  ASSERT_EQ(village.size(), 1u);
  EXPECT_LE(Width(*village[0]), 1000 + 40);
}

// Width and height in metres of an item's points.
std::pair<double, double> Size(const ReadBack& map, const MapItem& i) {
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  for (TGridPoint p : i.points) {
    const auto [e, n] = map.World(p);
    x0 = std::min(x0, e), x1 = std::max(x1, e), y0 = std::min(y0, n), y1 = std::max(y1, n);
  }
  return {x1 - x0, y1 - y0};
}

TEST_F(Places, TouchingAreasMergeAndOnlyTheLargestPieceIsCaptioned) {
  std::vector<const MapItem*> town = map_->Named("Слитный");
  ASSERT_EQ(town.size(), 2u) << "the two touching blocks as one, the block apart as a second piece";
  std::sort(town.begin(), town.end(),
            [](const MapItem* a, const MapItem* b) { return Width(*a) > Width(*b); });
  EXPECT_NEAR(Width(*town[0]), 1200, 20);
  EXPECT_NEAR(Width(*town[1]), 200, 20);
  // The city index names (and the map captions) the main piece; the other describes itself.
  EXPECT_FALSE(town[0]->ownName);
  EXPECT_TRUE(town[1]->ownName);
  EXPECT_EQ(town[1]->code, "41100000");
  // Two blocks far apart: one named by the index, the other by its own name.
  const std::vector<const MapItem*> ash = map_->Named("Ясень");
  EXPECT_EQ(std::count_if(ash.begin(), ash.end(), [](const MapItem* i) { return !i->ownName; }), 1);
  EXPECT_EQ(summary_->prepare.builtupMerged, 1);
}

TEST_F(Places, ShapesFromOutlinesHousesAndDisksNeverCoverANeighbour) {
  struct Case {
    const char* name;
    double width;  // metres
    const char* why;
  };
  const Case cases[] = {
      {"Гавань", 800, "its boundary"},
      {"Мыс", 200, "a disk half way to the neighbour its boundary holds"},
      {"Соседний", 200, "a disk half way to the quarter beside it"},
      {"Хутор", 136, "its houses as one block"},
      {"Простор", 1800, "a disk half way to the village 1.8 km off"},
      {"Левый", 400, "a disk: the area around it holds its neighbour too"},
      {"Правый", 400, "a disk: the area around it holds its neighbour too"},
      {"Межа", 400, "a disk cut at the edge of its municipality"},
  };
  for (const Case& c : cases) {
    std::vector<const MapItem*> found;
    for (const MapItem* i : map_->Named(c.name))
      if (i->kind == 3) found.push_back(i);  // not the municipality's name
    ASSERT_EQ(found.size(), 1u) << c.name;
    EXPECT_NEAR(Size(*map_, *found[0]).first, c.width, 0.05 * c.width + 10) << c.name << ": " << c.why;
  }
  EXPECT_EQ(summary_->prepare.pointsAsOutlines, 1);
  EXPECT_EQ(summary_->prepare.outlinesOverNeighbours, 1);
  EXPECT_EQ(summary_->prepare.pointsAsBuildings, 1);
  EXPECT_EQ(summary_->prepare.disksInMunicipalities, 1);
}

TEST_F(Places, QuartersAreInTheCityIndexAndTheSetIsClean) {
  const CityIndexFile idx = ReadCityIndex(temp_->file("out/data/qx"));
  for (const char* want : {"Верхний", "Слобода", "Заводской", "Двойной"}) {
    const bool found = std::any_of(idx.Names.begin(), idx.Names.end(),
                                   [&](const std::string& n) { return Cp1251ToUtf8(n) == want; });
    EXPECT_TRUE(found) << want;
  }
  const info::Inspection r = info::InspectDataSet(temp_->file("out"));
  for (const info::Problem& p : r.problems) ADD_FAILURE() << p.file << ": " << p.where << ": " << p.message;
}

// The real extracts: the places a resident would look for are found by name, at an
// object of their own rank.
struct Extract {
  const char* file;
  std::vector<const char*> places;
  std::vector<const char*> abroad;  // places of a neighbour whose shapes reach over the border
};

TEST(RealPlaces, TheCityIndexNamesEveryPlace) {
  const Extract extracts[] = {
      {"/work/shared/osm/monaco.osm.pbf",
       {"Monaco", "Monte-Carlo", "La Condamine", "Fontvieille", "Monaco-Ville", "Larvotto", "La Rousse",
        "Jardin Exotique", "Les Monegetti", "Sainte-Devote"},
       {"Beausoleil"}},
      {"/work/shared/osm/liechtenstein-2013-08-03.osm.pbf",
       {"Vaduz", "Schaan", "Gamprin-Bendern", "Balzers", "Malbun", "Oberplanken", "Mauren"},
       {}},
  };
  for (const Extract& x : extracts) {
    if (!fs::exists(x.file)) GTEST_SKIP() << x.file << " is not here";
    qx::test::TempDir t;
    const std::string src = t.file(fs::path(x.file).filename().string());
    fs::copy_file(x.file, src);
    RunImport(Options(t.file("out"), {src}));
    const ReadBack map = ReadMap(t.file("out"));
    const CityIndexFile idx = ReadCityIndex(t.file("out/data/qx"));
    for (const char* want : x.places) {
      const bool indexed = std::any_of(idx.Names.begin(), idx.Names.end(),
                                       [&](const std::string& n) { return Cp1251ToUtf8(n) == want; });
      EXPECT_TRUE(indexed) << x.file << ": " << want;
    }
    for (const char* foreign : x.abroad) EXPECT_TRUE(map.Named(foreign).empty()) << x.file << ": " << foreign;
    // Gamprin-Bendern is mapped twice at one spot: one settlement object.
    if (std::string(x.file).find("liechtenstein") != std::string::npos) {
      EXPECT_EQ(map.Named("Gamprin-Bendern").size(), 1u);
      // Mauren is mapped only as a municipality: its place comes from there, once.
      EXPECT_EQ(map.Named("Mauren").size(), 2u);  // the place, and the municipality's name
    }
    const info::Inspection r = info::InspectDataSet(t.file("out"));
    for (const info::Problem& p : r.problems)
      ADD_FAILURE() << x.file << ": " << p.file << ": " << p.where << ": " << p.message;
  }
}

}  // namespace
}  // namespace qx::import::test
