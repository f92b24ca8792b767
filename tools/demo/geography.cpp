#include "tools/demo/geography.h"

#include "tools/demo/world_builder.h"

namespace qx::gen {

WorldConfig WorldConfig::Small() {
  WorldConfig c;
  c.width = 60000;
  c.height = 45000;
  c.hydroCell = 300;
  c.coverCell = 250;
  c.contourCell = 300;
  c.coastStep = 40;
  c.settlements = 28;
  c.riverArea = 6e6;
  c.detail = 0.25;
  c.populationScale = 0.08;
  c.contourInterval = 50;
  return c;
}

World BuildWorld(const WorldConfig& cfg, std::uint64_t seed) { return world::Builder(cfg, seed).Build(); }

}  // namespace qx::gen
