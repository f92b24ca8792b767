// A small data set laid out as the viewer expects it (class/qx.*, data/qx.*): a
// classifier with a settlement class, a class kept out of object location, a well and
// a road; a main map of 10 x 10 km, 1000 grid units a side at 10 m each; an overview;
// and a city index naming the settlement.
// Every class is visible at every scale and has no captions.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "classifier/classify_writer.h"
#include "classifier/cp1251.h"
#include "mapdata/city_index_file.h"
#include "mapdata/data_set.h"
#include "mapdata/map_writer.h"

namespace qx::test {

// Class indexes (the keys sort in this order).
enum : std::uint8_t { kWellClass = 0, kRoadClass = 1, kTownClass = 2, kHiddenClass = 3 };
// Attribute indexes.
enum : std::uint8_t { kHeightAttr = 0, kNameAttr = 1 };

inline constexpr double kNorth0 = 5'600'000, kEast0 = 7'300'000;  // world of grid (0, 0)
inline constexpr int kGridSide = 1000;
inline constexpr double kMetresPerGrid = 10;
inline constexpr double kWorldSide = kGridSide * kMetresPerGrid;

// The world position of a grid point of the main map.
inline double NorthOf(TGridPoint p) { return kNorth0 + p.y * kMetresPerGrid; }
inline double EastOf(TGridPoint p) { return kEast0 + p.x * kMetresPerGrid; }

struct AppFixture {
  std::string dir;  // with a trailing '/'
  // Final object indexes in the main map.
  int well = -1, road = -1, town = -1, hidden = -1, lane = -1;
  // Grid positions worth clicking.
  // The lane passes 100 m south of the well: a click on the well finds both.
  TGridPoint wellAt{800, 800}, townEdgeAt{100, 200}, hiddenEdgeAt{800, 150};

  std::string ClassifierBase() const { return dir + kClassifierBase; }
  std::string DataBase() const { return dir + kDataBase; }
};

inline ClassifierData AppClassifier() {
  ClassifierData c;
  auto cls = [](const char* code, std::uint8_t kind, std::uint8_t color) {
    TClassRecord r;
    for (int i = 0; i < 8; ++i) r.ClassCode[std::size_t(i)] = code[i];
    r.Kind = kind;
    r.MaxScale = 65535;
    r.Color = color;
    r.PenWidth = 1;
    return r;
  };
  c.classes = {cls("10000000", 1, 1), cls("20000000", 2, 2), cls("41000000", 3, 3), cls("71111110", 3, 4)};
  c.names = {Utf8ToCp1251("Колодец"), Utf8ToCp1251("Дорога"), Utf8ToCp1251("Город"),
             Utf8ToCp1251("Кладбище")};
  auto attr = [](const char* code, const char* name, char type) {
    TAttrRecord a;
    a.AttrCode = {code[0], code[1]};
    a.AttrName = Utf8ToCp1251(name);
    a.AttrType = type;
    return a;
  };
  c.attrs = {attr("01", "Глубина", 'N'), attr("09", "Название", 'T')};
  TSymbolRecord dot;
  dot.AnchorX = 0;
  dot.AnchorY = 0;
  dot.Rows[0] = 1;
  c.symbols = {dot};
  return c;
}

// Writes the whole data set under root (created when missing).
inline AppFixture WriteAppFixture(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  AppFixture f;
  f.dir = root.string() + "/";
  fs::create_directories(root / "class");
  fs::create_directories(root / "data");
  WriteClassifier(f.ClassifierBase(), AppClassifier());

  MapWriter w;
  w.SetWorldBounds(kNorth0, kEast0, kNorth0 + kWorldSide, kEast0 + kWorldSide);
  w.SetGridBounds(0, 0, kGridSide, kGridSide);
  std::vector<std::uint8_t> wellAttrs;
  AppendAttrNumber(wellAttrs, kHeightAttr, 12);
  AppendAttrText(wellAttrs, kNameAttr, Utf8ToCp1251("Святой"));
  const int town = w.Add({kTownClass, 3, {{100, 100}, {300, 100}, {300, 300}, {100, 300}, {100, 100}}, {}});
  const int well = w.Add({kWellClass, 1, {f.wellAt}, wellAttrs});
  const int road = w.Add({kRoadClass, 2, {{0, 900}, {500, 900}}, {}});
  const int hidden =
      w.Add({kHiddenClass, 3, {{800, 100}, {900, 100}, {900, 200}, {800, 200}, {800, 100}}, {}});
  const int lane = w.Add({kRoadClass, 2, {{700, 790}, {900, 790}}, {}});
  const std::vector<int> index = w.Write(f.DataBase(), kMainMapCode);
  f.town = index[std::size_t(town)];
  f.well = index[std::size_t(well)];
  f.road = index[std::size_t(road)];
  f.hidden = index[std::size_t(hidden)];
  f.lane = index[std::size_t(lane)];

  MapWriter overview;
  overview.SetWorldBounds(kNorth0, kEast0, kNorth0 + kWorldSide, kEast0 + kWorldSide);
  overview.SetGridBounds(0, 0, 100, 100);
  overview.Add({kTownClass, 3, {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}}, {}});
  overview.Write(f.DataBase(), kOverviewMapCode);

  std::vector<std::int16_t> entries(5, -1);
  entries[std::size_t(f.town)] = 0;
  WriteCityIndex(f.DataBase(), 0, entries, {Utf8ToCp1251("Берёзовка"), "-"});
  return f;
}

}  // namespace qx::test
