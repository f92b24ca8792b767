// The invented country as geometry in metres (x east, y north, origin at the map's
// south-west corner): sea and coast, border, relief, rivers that drain downhill,
// lakes, land cover, settlements, roads, railways, point features and labels.
// Nothing here knows about classes or files; demo_maps turns it into map objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo/geometry.h"
#include "tools/demo/raster.h"

namespace qx::gen {

struct WorldConfig {
  double width = 400000, height = 300000;  // metres
  double hydroCell = 1000;                 // drainage grid
  double coverCell = 500;                  // land-cover grid
  double contourCell = 400;                // relief sampling for contours (0: no contours)
  double coastStep = 45;                   // finest coast segment
  int settlements = 1150;
  double riverArea = 30e6;  // drained area (m^2) where a stream begins
  bool cityBlocks = true;
  double detail = 1.0;  // scales the number of small features
  double populationScale = 1.0;
  int contourInterval = 20;  // metres

  static WorldConfig Full() { return {}; }
  static WorldConfig Small();
};

enum class SettlementRank { Capital, City, Town, Urban, Village, Hamlet };

struct Settlement {
  Vec2 centre;
  SettlementRank rank = SettlementRank::Hamlet;
  int population = 0;
  double radius = 0;
  std::string name;             // UTF-8
  std::vector<Polyline> parts;  // outlines (the first is the main part)
  bool regionCentre = false;
  bool districtCentre = false;
};

enum class BlockKind { FireProof, Wooden, Industrial };
struct Block {
  Polyline outline;
  BlockKind kind = BlockKind::Wooden;
  int settlement = -1;
};

// One stretch of a river with the same width class.
struct RiverReach {
  Polyline line;
  int size = 0;  // 0 stream, 1 small, 2 medium, 3 large
  int river = -1;
  double widthM = 0;
};
struct River {
  std::string name;
  Polyline line;  // source to mouth
  double drainedKm2 = 0;
  bool named = false;
};

enum class WaterKind { Lake, Reservoir, Pond };
struct WaterBody {
  Polyline outline;
  WaterKind kind = WaterKind::Lake;
  std::string name;  // empty: unnamed
  double depthM = 0;
};

enum class Cover {
  Conifer,
  Broadleaf,
  Mixed,
  Sparse,
  Shrub,
  Glade,
  Marsh,
  Meadow,
  Sand,
  Orchard,
  Cemetery,
  Stones
};
struct CoverPatch {
  Polyline outline;
  Cover kind = Cover::Mixed;
};

enum class RoadRank { Highway, Main, Regional, Local, Track, Path, Street };
struct Road {
  Polyline line;
  RoadRank rank = RoadRank::Local;
  std::string number;  // "М-1", empty for minor roads
  int surface = 0;     // 0 asphalt, 1 concrete, 2 gravel, 3 earth
  int widthM = 6;
};

struct Railway {
  Polyline line;
  bool narrow = false;
  int tracks = 1;
  bool electrified = false;
};

struct Contour {
  Polyline line;
  int level = 0;  // metres
  bool thick = false;
};

enum class FeatureKind {
  Church,
  Tower,
  Well,
  Station,
  Trig,
  Windmill,
  Monument,
  Factory,
  Lighthouse,
  Spring,
  Bridge,
  Mine,
  School,
  Hospital,
  PostOffice,
  Airfield,
  Chapel,
  Forester,
  Ferry
};
struct Feature {
  Vec2 at;
  FeatureKind kind = FeatureKind::Church;
  int value = 0;  // height in metres, tower height ...
  std::string name;
};

enum class LabelKind { Sea, Region, River, Stream, Lake, Hill, Height, Forest, Tract, Bay };
struct Label {
  Vec2 at;               // bottom-left of the text
  Vec2 direction{1, 0};  // baseline direction (unit)
  LabelKind kind = LabelKind::River;
  std::string text;  // UTF-8
};

struct World {
  WorldConfig cfg;
  std::uint64_t seed = 0;

  Polyline coast;  // open, west edge to north edge (beyond the map)
  Polyline sea;    // closed, the coast plus the corner beyond the map
  std::vector<Polyline> islands;
  Polyline border;   // open, from the coast around the country back to the coast
  Polyline country;  // closed
  std::vector<Polyline> regionBorders;

  Grid<float> height;              // metres, at the drainage cells
  Grid<std::uint8_t> seaMask;      // fine mask: 1 sea
  Grid<std::uint8_t> countryMask;  // fine mask: 1 inside the country
  Grid<std::uint8_t> waterMask;    // fine mask: 1 lake or reservoir

  std::vector<River> rivers;
  std::vector<RiverReach> reaches;
  std::vector<WaterBody> waters;
  std::vector<CoverPatch> cover;
  std::vector<Settlement> settlements;
  std::vector<Block> blocks;
  std::vector<Road> roads;
  std::vector<Railway> railways;
  std::vector<Contour> contours;
  std::vector<Feature> features;
  std::vector<Label> labels;

  bool IsSea(Vec2 p) const { return seaMask.Near(p) != 0; }
  bool InCountry(Vec2 p) const { return countryMask.Near(p) != 0; }
  bool IsWater(Vec2 p) const { return waterMask.Near(p) != 0 || IsSea(p); }
  double HeightAt(Vec2 p) const { return height.Sample(p); }
};

World BuildWorld(const WorldConfig& cfg, std::uint64_t seed);

}  // namespace qx::gen
