#include "mapdata/map_container.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "classifier/classify_registry.h"
#include "map_fixtures.h"
#include "mapdata/map_writer.h"
#include "temp_dir.h"

namespace qx {
namespace {

class ContainerFixture : public ::testing::Test {
protected:
  ContainerFixture() {
    classifierPath = dir.file("cls");
    WriteClassifier(classifierPath, test::MakeClassifierData().data);
    base = dir.file("qx");
    WriteMap("()", 3, {0, 0, 100, 200}, {5000, 7000, 5400, 7100});
    WriteMap("vv", 1, {0, 0, 10, 10}, {5000, 7000, 5010, 7010});
    container.RegisterMapType('A', std::make_unique<TFastMap>(), classifierPath);
  }
  void WriteMap(const std::string& code, int objects, std::array<std::int16_t, 4> grid,
                std::array<double, 4> world) {
    MapWriter w;
    w.SetGridBounds(grid[0], grid[1], grid[2], grid[3]);
    w.SetWorldBounds(world[0], world[1], world[2], world[3]);
    for (int i = 0; i < objects; ++i) w.Add(MapObject{0, 1, {{1, 1}}, {}});
    w.Write(base, code);
  }
  TMapInfo Info(const std::string& code, const std::string& path = {}) {
    TMapInfo info;
    info.TypeLetter = 'A';
    info.Path = path.empty() ? base : path;
    info.Code = code;
    return info;
  }
  std::vector<std::string> Codes() {
    std::vector<std::string> out;
    for (int i = 0; i < container.MapCount(); ++i) {
      TMapInfo info;
      EXPECT_TRUE(container.GetMapInfo(i, info));
      out.push_back(info.Code);
    }
    return out;
  }

  test::TempDir dir;
  std::string classifierPath, base;
  TMapContainer container;
};

TEST_F(ContainerFixture, InsertFillsWorldBoundsAndRefusesDuplicatesInAnyCase) {
  TMapInfo a = Info("()");
  ASSERT_EQ(container.AddMap(a), 0);
  EXPECT_EQ(a.NorthMin, 5000.0f);
  EXPECT_EQ(a.EastMax, 7100.0f);
  TMapInfo stored;
  ASSERT_TRUE(container.GetMapInfo(0, stored));
  EXPECT_EQ(stored.NorthMax, 5400.0f);
  EXPECT_EQ(stored.Path, base);

  TMapInfo upper = Info("()", dir.path().string() + "/QX");
  EXPECT_EQ(container.AddMap(upper), -1);
  TMapInfo otherLetter = Info("vv");
  otherLetter.TypeLetter = 'B';
  EXPECT_EQ(container.AddMap(otherLetter), -1);  // no such map type
  TMapInfo badPosition = Info("vv");
  EXPECT_EQ(container.InsertMap(badPosition, 5), -1);
  EXPECT_EQ(container.MapCount(), 1);
  EXPECT_FALSE(container.GetMapInfo(1, stored));
}

TEST_F(ContainerFixture, MapsOfOneLetterShareTheLayerAndPrepareSwitchesIt) {
  TMapInfo a = Info("()"), b = Info("vv");
  a.DrawMode = 2;
  a.ScaleLo = 10;
  a.ScaleHi = 20;
  ASSERT_EQ(container.AddMap(a), 0);
  ASSERT_EQ(container.AddMap(b), 1);

  TMap* map = nullptr;
  ASSERT_TRUE(container.PrepareMap(0, map));
  ASSERT_EQ(map, container.FindMapType('A'));
  EXPECT_EQ(map->Info.ObjectCount, 3);
  EXPECT_EQ(map->DrawMode, 2);
  EXPECT_EQ(map->ScaleLo, 10.0f);
  EXPECT_EQ(map->ScaleHi, 20.0f);
  EXPECT_DOUBLE_EQ(map->NorthScale, 2.0);
  EXPECT_DOUBLE_EQ(map->EastScale, 1.0);
  EXPECT_DOUBLE_EQ(map->GridToNorth(50), 5100.0);
  EXPECT_DOUBLE_EQ(map->GridToEast(30), 7030.0);
  EXPECT_NE(map->Classify, nullptr);

  ASSERT_TRUE(container.PrepareMap(1, map));
  EXPECT_EQ(map->Info.ObjectCount, 1);
  EXPECT_EQ(map->DrawMode, 0);
  EXPECT_EQ(map->Model->Code(), "vv");

  TMap* untouched = nullptr;
  EXPECT_FALSE(container.PrepareMap(2, untouched));
  EXPECT_FALSE(container.PrepareMap(-1, untouched));
  EXPECT_EQ(untouched, nullptr);
}

TEST_F(ContainerFixture, InsertHandlerSeesThePositionAndMayChangeTheDescriptor) {
  std::vector<int> positions;
  container.OnInsertMap = [&](TMapInfo& info, int position) {
    positions.push_back(position);
    info.ScaleLo = 123;
  };
  TMapInfo a = Info("()"), b = Info("vv");
  ASSERT_EQ(container.AddMap(a), 0);
  ASSERT_EQ(container.InsertMap(b, 0), 0);
  EXPECT_EQ(positions, (std::vector<int>{0, 0}));
  EXPECT_EQ(Codes(), (std::vector<std::string>{"vv", "()"}));
  TMapInfo stored;
  container.GetMapInfo(1, stored);
  EXPECT_EQ(stored.ScaleLo, 123.0f);
}

TEST_F(ContainerFixture, InsertingAtTheFrontShiftsTheOthersUp) {
  WriteMap("03", 1, {0, 0, 10, 10}, {1, 1, 2, 2});
  TMapInfo a = Info("()"), b = Info("vv"), c = Info("03");
  container.AddMap(a);
  container.AddMap(b);
  ASSERT_EQ(container.InsertMap(c, 0), 0);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"03", "()", "vv"}));
}

TEST_F(ContainerFixture, AddSheetStoresTheCallersBoundsWithoutOpeningTheSheet) {
  TMapInfo main = Info("()");
  ASSERT_EQ(container.AddMap(main), 0);
  TFastModel& store = *static_cast<TFastMap*>(container.FindMapType('A'))->FastModel();
  // A sheet whose files do not exist: it is not opened now, only when prepared.
  TMapInfo sheet = Info("01");
  sheet.NorthMin = 5000, sheet.EastMin = 7000, sheet.NorthMax = 5200, sheet.EastMax = 7050;
  sheet.ScaleLo = 1, sheet.ScaleHi = 100000;
  ASSERT_EQ(container.AddSheet(sheet), 1);
  EXPECT_EQ(store.Code(), "()");
  TMapInfo stored;
  ASSERT_TRUE(container.GetMapInfo(1, stored));
  EXPECT_EQ(stored.EastMax, 7050.0f);
  EXPECT_EQ(stored.ScaleHi, 100000.0f);
  TMap* layer = nullptr;
  EXPECT_THROW(container.PrepareMap(1, layer), FileError);

  const struct {
    const char* what;
    TMapInfo info;
  } refused[] = {
      {"already there, in another case",
       [&] {
         TMapInfo i = sheet;
         for (char& ch : i.Path) ch = char(std::toupper(static_cast<unsigned char>(ch)));
         return i;
       }()},
      {"no world extent",
       [&] {
         TMapInfo i = Info("02");
         i.NorthMin = i.NorthMax = 5000, i.EastMin = 7000, i.EastMax = 7050;
         return i;
       }()},
      {"no such type",
       [&] {
         TMapInfo i = sheet;
         i.TypeLetter = 'B';
         i.Code = "03";
         return i;
       }()},
  };
  for (const auto& c : refused) {
    TMapInfo i = c.info;
    EXPECT_EQ(container.AddSheet(i), -1) << c.what;
  }
  EXPECT_EQ(container.MapCount(), 2);
}

// Each map is told once, on its first opening, also after a map inserted before it
// moved it up; with OnFirstOpenFailed a map that cannot be opened then is told and left
// out, and the paint asking for it goes on.
TEST_F(ContainerFixture, TheFirstOpeningOfEachMapIsToldOnce) {
  std::vector<std::string> opened, failed;
  container.OnFirstOpen = [&](const TMapInfo& info, TMap& map) {
    EXPECT_TRUE(map.Model->Active()) << "open when told";
    opened.push_back(info.Code);
  };
  container.OnFirstOpenFailed = [&](const TMapInfo& info, const DataError& e) {
    EXPECT_NE(std::string(e.what()).find(".A01"), std::string::npos) << e.what();
    failed.push_back(info.Code);
  };
  TMapInfo main = Info("()"), view = Info("vv"), sheet = Info("01");
  sheet.NorthMin = 5000, sheet.EastMin = 7000, sheet.NorthMax = 5200, sheet.EastMax = 7050;
  ASSERT_EQ(container.AddMap(main), 0);
  ASSERT_EQ(container.AddSheet(sheet), 1);  // no files: fails when first opened
  ASSERT_EQ(container.InsertMap(view, 0), 0);
  TMap* map = nullptr;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(container.PrepareMap(i, map), i != 2) << i;
  EXPECT_EQ(opened, (std::vector<std::string>{"vv", "()"}));
  EXPECT_EQ(failed, (std::vector<std::string>{"01"}));
}

TEST_F(ContainerFixture, MapWithoutWorldExtentIsRefused) {
  WriteMap("fl", 1, {0, 0, 10, 10}, {5000, 7000, 5000, 7100});
  WriteMap("fe", 1, {0, 0, 10, 10}, {5000, 7000, 5100, 7000});
  bool called = false;
  container.OnInsertMap = [&](TMapInfo&, int) { called = true; };
  for (const char* code : {"fl", "fe"}) {
    TMapInfo info = Info(code);
    EXPECT_EQ(container.AddMap(info), -1) << code;
  }
  EXPECT_FALSE(called);
  EXPECT_EQ(container.MapCount(), 0);
}

TEST_F(ContainerFixture, ZeroGridExtentIsNotPrepared) {
  // Different world bounds but one grid row: the north scale would divide by zero.
  WriteMap("zr", 1, {0, 5, 10, 5}, {5000, 7000, 5100, 7100});
  WriteMap("zc", 1, {3, 0, 3, 10}, {5000, 7000, 5100, 7100});
  for (const char* code : {"zr", "zc"}) {
    SCOPED_TRACE(code);
    TMapInfo info = Info(code);
    const int at = container.AddMap(info);
    ASSERT_GE(at, 0);
    TMap* map = nullptr;
    EXPECT_FALSE(container.PrepareMap(at, map));
    EXPECT_EQ(map, nullptr);
  }
}

TEST_F(ContainerFixture, MissingMapFilesPassTheErrorThrough) {
  TMapInfo info = Info("no");
  EXPECT_THROW(container.AddMap(info), FileError);
  EXPECT_EQ(container.MapCount(), 0);
}

TEST_F(ContainerFixture, TypesHoldTheClassifierUntilTheContainerGoes) {
  TClassify* classify = container.FindMapType('A')->Classify;
  ASSERT_NE(classify, nullptr);
  EXPECT_EQ(classify->ClassCount, test::kFixtureClassCount);
  {
    TMapContainer second;
    second.RegisterMapType('A', std::make_unique<TFastMap>(), classifierPath);
    second.RegisterMapType('A', std::make_unique<TFastMap>(), "");
    EXPECT_EQ(second.FindMapType('A')->Classify, classify);
    EXPECT_EQ(ClassifyRegistry().RefCount(classify), 2);
    EXPECT_EQ(second.FindMapType('B'), nullptr);
  }
  EXPECT_EQ(ClassifyRegistry().RefCount(classify), 1);
}

TEST(ExtStream, MoveRecordShiftsTheRecordsBetween) {
  struct Case {
    int from, to;
    std::string want;
  };
  const Case cases[] = {
      {2, 2, "abcde"}, {4, 1, "aebcd"}, {3, 0, "dabce"}, {0, 3, "bcade"},
      {1, 5, "acdeb"}, {0, 1, "abcde"}, {7, 0, "abcde"}, {0, 6, "abcde"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    TExtStream<char> s;
    for (char ch : std::string("abcde")) s.InsertRecord(ch, s.Count());
    s.MoveRecord(c.from, c.to);
    std::string got;
    for (int i = 0; i < s.Count(); ++i) got += s.Record(i);
    EXPECT_EQ(got, c.want);
  }
  TExtStream<char> s;
  EXPECT_EQ(s.InsertRecord('x', 1), -1);
  EXPECT_EQ(s.InsertRecord('x', 0), 0);
  EXPECT_EQ(s.InsertRecord('y', 0), 0);
  EXPECT_EQ(std::string() + s.Record(0) + s.Record(1), "yx");
}

// A detail sheet and the country sheet hand over at a threshold: each must be drawn at
// the very denominator its range names, or a view there shows neither. The classes go by
// scale numbers, so the upper bound reaches to the last denominator of its scale number
// (1:50,000 is scale number 224, up to 1:50,400.25): past it the country sheet's copies
// of the classes draw, not before.
TEST(MapInfo, ASheetIsDrawnFromItsLowerScaleBoundToTheEndOfItsUpperOnesScaleNumber) {
  TMapInfo detail;
  detail.ScaleLo = 1;
  detail.ScaleHi = 50000;
  const struct {
    double denominator;
    bool drawn;
  } cases[] = {
      {1, true},
      {std::nextafter(1.0, 0.0), false},
      {0.5, false},
      {25000, true},
      {50000, true},
      {std::nextafter(50000.0, 0.0), true},
      {std::nextafter(50000.0, 1e9), true},
      {50400.2, true},
      {50400.3, false},
      {50401, false},
  };
  for (const auto& c : cases) EXPECT_EQ(detail.DrawnAt(c.denominator), c.drawn) << c.denominator;
  // A range of one scale.
  TMapInfo one;
  one.ScaleLo = one.ScaleHi = 25000;
  EXPECT_TRUE(one.DrawnAt(25000));
  EXPECT_FALSE(one.DrawnAt(std::nextafter(25000.0, 0.0)));
  EXPECT_TRUE(one.DrawnAt(std::nextafter(25000.0, 1e9)));
  EXPECT_FALSE(one.DrawnAt(158.5 * 158.5 + 0.01));
  // No range: drawn at every scale.
  const TMapInfo always;
  for (double d : {0.0, 1.0, 50000.0, 1e12}) EXPECT_TRUE(always.DrawnAt(d)) << d;
}

// Sheets side by side share an edge: a view that only touches a sheet's edge or
// corner still meets it (its lines end on that edge), one a hair beyond does not.
TEST(MapInfo, AViewMeetsASheetItTouchesAtAnEdgeOrCorner) {
  TMapInfo sheet;
  sheet.NorthMin = 100;
  sheet.EastMin = 200;
  sheet.NorthMax = 300;
  sheet.EastMax = 400;
  const auto below = [](double v) { return std::nextafter(v, -1e9); };
  const auto above = [](double v) { return std::nextafter(v, 1e9); };
  const struct {
    const char* what;
    double south, west, north, east;
    bool meets;
  } cases[] = {
      {"inside", 150, 250, 250, 350, true},
      {"around", 0, 0, 1000, 1000, true},
      {"touching the west edge", 150, 100, 250, 200, true},
      {"touching the east edge", 150, 400, 250, 500, true},
      {"touching the south edge", 0, 250, 100, 350, true},
      {"touching the north edge", 300, 250, 400, 350, true},
      {"touching the south-west corner", 0, 100, 100, 200, true},
      {"touching the north-east corner", 300, 400, 400, 500, true},
      {"just west", 150, 100, 250, below(200), false},
      {"just east", 150, above(400), 250, 500, false},
      {"just south", 0, 250, below(100), 350, false},
      {"just north", above(300), 250, 400, 350, false},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet.Meets(c.south, c.west, c.north, c.east), c.meets) << c.what;
}

}  // namespace
}  // namespace qx
