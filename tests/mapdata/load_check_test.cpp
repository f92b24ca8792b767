#include "mapdata/load_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "map_fixtures.h"
#include "mapdata/fast_model.h"
#include "temp_dir.h"

namespace qx {
namespace {

struct Object {
  std::int16_t xMin, yMin, xMax, yMax;
  std::uint8_t classIndex;
  int kind;
  std::vector<std::array<std::int16_t, 2>> points;
  int geometrySize = -1;  // -1: four bytes per point
};

// A point, a line and an area of the fixture's three classes, each in the run of its
// class, inside the grid 0..100 x 0..200, without attributes.
struct Map {
  std::vector<Object> objects = {{10, 20, 10, 20, 0, 1, {{10, 20}}},
                                 {1, 2, 5, 6, 1, 2, {{1, 2}, {5, 6}}},
                                 {10, 10, 20, 30, 2, 3, {{10, 10}, {20, 10}, {20, 30}}}};
  std::vector<std::array<std::uint16_t, 3>> runs = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};

  void Write(const std::string& base) const {
    ByteWriter object, data;
    test::PutRawHeader(object, std::uint16_t(objects.size()), runs);
    for (const Object& o : objects) {
      const std::uint32_t offset = std::uint32_t(data.size());
      for (const auto& p : o.points) data.i16(p[0]), data.i16(p[1]);
      const int size = o.geometrySize >= 0 ? o.geometrySize : int(o.points.size()) * 4;
      test::PutRawEntry(object, offset, o.xMin, o.yMin, o.xMax, o.yMax, o.classIndex, std::uint16_t(size),
                        o.kind, 0);
    }
    WriteWholeFile(ObjectFileName(base, "()"), object.data());
    WriteWholeFile(DataFileName(base, "()"), data.data());
  }
};

// Objects whole and inside their files, but not drawn or found as their entries say:
// the load names each cause once, on the file that holds the fault.
TEST(MapLoadReports, NameObjectsNotDrawnAsTheirEntriesSay) {
  struct Expect {
    const char* field;
    const char* detail;  // part of it
    Loss loss;
    bool dataFile;
    int count = 1;
  };
  struct Case {
    const char* what;
    std::function<void(Map&)> damage;
    std::vector<Expect> reports;
  };
  const Case cases[] = {
      {"a whole map", [](Map&) {}, {}},
      {"no kind",
       [](Map& m) { m.objects[1].kind = 0; },
       {{"KindAndAttrSize", "вид 0 вне 1..4", Loss::Object, false}}},
      {"an area drawn as a line",
       [](Map& m) { m.objects[2].kind = 2; },
       {{"KindAndAttrSize", "вид 2 не совпадает с видом 3", Loss::None, false}}},
      {"runs of the other class",
       [](Map& m) {
         m.runs[1][0] = 2;
         m.runs[2][0] = 1;
       },
       {{"ClassIndex", "в серии класса 2", Loss::None, false, 2}}},
      {"a line of one point",
       [](Map& m) {
         m.objects[1].geometrySize = 4;
         m.objects[1].xMax = 1, m.objects[1].yMax = 2;
       },
       {{"GeometrySize", "точек 1, а объекту вида 2 нужно 2", Loss::None, false}}},
      {"a point off the grid",
       [](Map& m) {
         m.objects[1].points[1] = {500, 6};
         m.objects[1].xMax = 500;
       },
       {{"точки", "вне сетки", Loss::None, true}}},
      {"bounds that are not the points'",
       [](Map& m) { m.objects[2].yMax = 29; },
       {{"XMin..YMax", "габариты не совпадают", Loss::None, false}}},
      {"a class past the class table",
       [](Map& m) { m.objects[1].classIndex = 7; },
       {{"ClassIndex", "класс 7 при 3 классах (таблица классов", Loss::Object, false},
        {"ClassIndex", "класс 7, а объект в серии класса 1", Loss::None, false}}},
      {"data past the data file",
       [](Map& m) { m.objects[2].geometrySize = 400; },
       {{"DataOffset", "данные объекта за концом", Loss::Object, false}}},
      {"a text without a name",
       [](Map& m) { m.objects[0].kind = 4; },
       {{"KindAndAttrSize", "вид 4 не совпадает с видом 1", Loss::None, false},
        {"атрибуты", "без названия", Loss::None, true}}},
  };
  test::TempDir dir;
  const std::string classes = dir.file("qx"), base = dir.file("map");
  TClassify classify;
  test::LoadFixtureClassifier(classes, classify);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Map map;
    c.damage(map);
    map.Write(base);
    TFastModel model;
    model.NameAttribute = test::kAttrName;
    model.SetFileName(base, "()");
    model.SetActive(true);
    const std::vector<DamageReport> reports = MapLoadReports(model, &classify, classes, true);
    std::string all;
    for (const DamageReport& r : reports) all += DescribeDamage(r) + "\n";
    ASSERT_EQ(reports.size(), c.reports.size()) << all;
    for (std::size_t i = 0; i < reports.size(); ++i) {
      const DamageReport& r = reports[i];
      const Expect& e = c.reports[i];
      EXPECT_EQ(r.field, e.field) << all;
      EXPECT_NE(r.detail.find(e.detail), std::string::npos) << all;
      EXPECT_EQ(r.loss, e.loss) << all;
      EXPECT_EQ(r.file, e.dataFile ? model.DataPath() : model.ObjectPath());
      EXPECT_EQ(r.count, e.count) << all;
    }

    // Checked in two halves, a detail sheet is named the same: by its entries at start-up
    // (read from the object file's bytes), by its points and attributes on first opening.
    const std::vector<std::uint8_t> objectFile = ReadWholeFile(model.ObjectPath());
    std::vector<std::string> whole, halves;
    for (const DamageReport& r : reports) whole.push_back(DescribeDamage(r));
    for (const DamageReport& r : SheetEntryReports(model, objectFile, &classify, classes)) {
      EXPECT_TRUE(r.field != "точки" && r.field != "XMin..YMax" && r.field != "атрибуты")
          << "the start-up reads no points: " << DescribeDamage(r);
      halves.push_back(DescribeDamage(r));
    }
    for (const DamageReport& r : SheetDataReports(model, &classify, classes))
      halves.push_back(DescribeDamage(r));
    std::sort(whole.begin(), whole.end());
    std::sort(halves.begin(), halves.end());
    EXPECT_EQ(halves, whole);
  }
}

}  // namespace
}  // namespace qx
