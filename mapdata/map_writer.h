// Writes a map's object and data files from a list of objects: used by the demo-data
// generator, the importer, the tests and the benchmarks. The viewer itself never
// writes map files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mapdata/map_header.h"

namespace qx {

struct MapObject {
  std::uint8_t classIndex = 0;
  std::uint8_t kind = 0;  // 1 point, 2 line, 3 area, 4 text
  std::vector<TGridPoint> points;
  std::vector<std::uint8_t> attrs;  // an attribute block (AppendAttr*)
};

class MapWriter {
public:
  explicit MapWriter(
      const TMapHeader& header = DefaultHeader());  // creator, names, date copied; bounds computed
  void SetWorldBounds(double northMin, double eastMin, double northMax, double eastMax);
  // Else the grid extent is the union of the objects' bounds.
  void SetGridBounds(std::int16_t xMin, std::int16_t yMin, std::int16_t xMax, std::int16_t yMax);
  // Class-table order = drawing order: classIndex of entry i. Objects are grouped by class in
  // this order on write; classes not named follow in ascending order of their index.
  void SetClassOrder(std::vector<std::uint8_t> classIndexes);
  // Throws std::invalid_argument past a limit (8192 points, 1024 attribute bytes, 32767 objects,
  // kind outside 1..4).
  int Add(MapObject obj);
  // Writes base + ".A" + code and base + ".B" + code; returns, for each Add() call in order,
  // the final object index. Throws std::length_error when the data file would pass 16 MB.
  std::vector<int> Write(const std::string& base, const std::string& code);

  int ObjectCount() const { return int(objects_.size()); }

private:
  TMapHeader header_;
  bool worldSet_ = false;
  bool gridSet_ = false;
  std::vector<std::uint8_t> classOrder_;
  std::vector<MapObject> objects_;
};

// Attribute block encoding helpers
void AppendAttrNumber(std::vector<std::uint8_t>& block, std::uint8_t attrIndex, std::uint16_t value);
// Throws std::invalid_argument for a text over 255 bytes.
void AppendAttrText(std::vector<std::uint8_t>& block, std::uint8_t attrIndex, std::string_view cp1251Text);
void AppendAttrCoded(std::vector<std::uint8_t>& block, std::uint8_t attrIndex, std::uint16_t poolOffset);

}  // namespace qx
