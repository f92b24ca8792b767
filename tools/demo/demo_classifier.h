// The classifier of the demo country: its classes (in drawing order), attributes,
// coded value texts and point symbols, and the lookups the map builder needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classifier/classify_writer.h"

namespace qx::gen {

// The classes of the demo data, in drawing order.
enum class Cls : int {
  Meadow,
  Conifer,
  Broadleaf,
  Mixed,
  Sparse,
  Shrub,
  Glade,
  Reserve,
  Orchard,
  Marsh,
  Sand,
  Stones,
  Cemetery,
  Hamlet,
  Village,
  Urban,
  Town,
  City,
  BlockFireProof,
  BlockWooden,
  BlockIndustrial,
  Sea,
  Island,
  Lake,
  Reservoir,
  Pond,
  Contour,
  ContourThick,
  Stream,
  RiverSmall,
  RiverMedium,
  RiverLarge,
  Coastline,
  StateBorder,
  RegionBorder,
  NarrowGauge,
  PowerLine,
  Path,
  Track,
  Street,
  LocalRoad,
  RegionalRoad,
  MainRoad,
  Highway,
  Railway,
  Church,
  Chapel,
  School,
  Hospital,
  PostOffice,
  Monument,
  Factory,
  Mine,
  Windmill,
  Tower,
  Station,
  Bridge,
  Airfield,
  Well,
  Spring,
  Lighthouse,
  Trig,
  Forester,
  SeaName,
  BayName,
  RegionName,
  RiverName,
  StreamName,
  HillName,
  HeightMark,
  ForestName,
  TractName,
  Count
};

enum class Attr : int {
  Elevation,
  StructureHeight,
  Population,
  PopulationK,
  Status,
  Name,
  RoadNumber,
  RoadWidth,
  Surface,
  Tracks,
  Electrified,
  RiverWidth,
  Depth,
  Species,
  TreeHeight,
  ContourLevel,
  BridgeLength,
  Count
};

// Coded values ('C' attributes): offsets into the value-text pool.
enum class Value : int {
  Capital,
  RegionCentre,
  DistrictCentre,
  Ordinary,
  Asphalt,
  Concrete,
  Gravel,
  Earth,
  Electric,
  NotElectric,
  Pine,
  Spruce,
  Birch,
  Oak,
  Aspen,
  Count
};

class DemoClassifier {
public:
  DemoClassifier();

  const ClassifierData& Data() const { return data_; }
  // Index of the class in the classifier's (sorted) class table.
  std::uint8_t Index(Cls c) const { return index_[std::size_t(c)]; }
  std::uint8_t AttrIndex(Attr a) const { return attrIndex_[std::size_t(a)]; }
  std::uint16_t ValueOffset(Value v) const { return valueOffset_[std::size_t(v)]; }
  std::uint8_t KindOf(Cls c) const;
  // Class indexes in drawing order, for the map header's class table.
  std::vector<std::uint8_t> DrawOrder() const;

private:
  ClassifierData data_;
  std::vector<std::uint8_t> index_;
  std::vector<std::uint8_t> attrIndex_;
  std::vector<std::uint16_t> valueOffset_;
};

// Scale numbers (rounded square roots of the scale denominators).
inline constexpr std::uint16_t kScale10k = 100, kScale25k = 158, kScale50k = 224, kScale100k = 316,
                               kScale200k = 447, kScale500k = 707, kScale1M = 1000, kScale2M = 1414,
                               kScale4M = 2000, kScaleAll = 65535;

}  // namespace qx::gen
