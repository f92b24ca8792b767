// Turns the world model into the map objects of the main map and the overview, and
// into the city index that links the settlement objects to their names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/city_index_file.h"
#include "mapdata/map_writer.h"
#include "mapdata/name_index.h"
#include "tools/demo/demo_classifier.h"
#include "tools/demo/geography.h"

namespace qx::gen {

// Where the invented country lies in its projection (metres).
inline constexpr double kNorthOrigin = 5600000.0;
inline constexpr double kEastOrigin = 7300000.0;

// The grid of one map sheet over the whole world model.
struct SheetGrid {
  std::int16_t xMin, yMin, xMax, yMax;
  double width, height;  // metres covered
  TGridPoint ToGrid(Vec2 p) const;
};

struct BuiltMap {
  std::vector<MapObject> objects;
  std::vector<int> settlementOf;  // per object: settlement index, -1 none
};

BuiltMap BuildMainMap(const World& world, const DemoClassifier& cls, const SheetGrid& grid, int maxObjects);
BuiltMap BuildOverviewMap(const World& world, const DemoClassifier& cls, const SheetGrid& grid);

// The name index of the main map: settlements by their names, every other object that
// carries a name attribute by that name; objectIndex as below.
std::vector<TNameRecord> BuildNameIndex(const World& world, const BuiltMap& map, const DemoClassifier& cls,
                                        const SheetGrid& grid, const std::vector<int>& objectIndex);

// objectIndex: the final index of each built object (MapWriter::Write's answer).
CityIndexData BuildCityIndex(const World& world, const BuiltMap& map, const std::vector<int>& objectIndex);

}  // namespace qx::gen
