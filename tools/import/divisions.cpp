#include "tools/import/divisions.h"

#include <map>
#include <set>

#include "tools/import/geo_ops.h"

namespace qx::import {

int DivisionLevel(const StyleClass& c, const Item& it) {
  if (c.levelAt < 0 || !it.hit || std::size_t(c.levelAt) >= it.hit->values.size()) return 0;
  const std::string& v = it.hit->values[std::size_t(c.levelAt)];
  if (v.empty() || v.size() > 2 || v.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(v);
}

namespace {

// Where a unit lies: its name's point, or a point inside the ring its boundary drew.
XY InnerPoint(const Item& it) {
  if (!it.points.empty()) return it.points[0];
  if (!it.poly.empty()) return PointOnSurface(it.poly);
  if (it.line.size() >= 4) return PointOnSurface(Polygon{Path(it.line.begin(), it.line.end() - 1)});
  return it.line.empty() ? XY{} : it.line[0];
}

}  // namespace

int KeepMainDivision(const Style& style, const std::vector<Polygon>& country, Prepared& out) {
  std::unique_ptr<ClipRegion> region;
  if (!country.empty()) region = std::make_unique<ClipRegion>(country);
  // Per level, the named units inside the country, over every class that asks.
  std::map<int, std::set<std::string>> units;
  for (std::size_t c = 0; c < style.classes.size(); ++c) {
    const StyleClass& cls = style.classes[c];
    if (cls.levelAt < 0) continue;
    for (const Item& it : out.byClass[c]) {
      const int level = DivisionLevel(cls, it);
      if (level <= 0 || it.hit->name.empty()) continue;
      if (region && !region->Contains(InnerPoint(it))) continue;
      units[level].insert(it.hit->name);
    }
  }
  int main = 0;
  for (const auto& [level, names] : units)
    if (names.size() >= 2) {
      main = level;
      break;
    }
  for (std::size_t c = 0; c < style.classes.size(); ++c) {
    const StyleClass& cls = style.classes[c];
    if (cls.levelAt < 0) continue;
    std::vector<Item>& items = out.byClass[c];
    std::erase_if(items, [&](const Item& it) { return main == 0 || DivisionLevel(cls, it) != main; });
  }
  return main;
}

}  // namespace qx::import
