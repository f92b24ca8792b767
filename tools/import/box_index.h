// A grid of cells over boxes in metres, for the questions which boxes hold a point and
// which overlap a box, asked of many shapes while the importer places its settlements.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/import/features.h"

namespace qx::import {

// Finds the boxes that hold a point through a grid of cells; a box over many cells
// is kept aside and looked at for every point.
class BoxIndex {
public:
  explicit BoxIndex(double cell) : cell_(cell) {}
  void Insert(const Box& b, std::size_t id) {
    const long x0 = Cell(b.x0), x1 = Cell(b.x1), y0 = Cell(b.y0), y1 = Cell(b.y1);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 256) {
      big_.push_back({b, id});
      return;
    }
    for (long x = x0; x <= x1; ++x)
      for (long y = y0; y <= y1; ++y) cells_[Key(x, y)].push_back({b, id});
  }
  // Calls found(id) for each box holding p, in the order they were inserted per cell,
  // until it answers true.
  template <typename F>
  void Query(XY p, F&& found) const {
    const auto it = cells_.find(Key(Cell(p.x), Cell(p.y)));
    if (it != cells_.end())
      for (const auto& [b, id] : it->second)
        if (b.Contains(p) && found(id)) return;
    for (const auto& [b, id] : big_)
      if (b.Contains(p) && found(id)) return;
  }

  // Calls found(id) for each box overlapping q (a box over several cells once per cell)
  // until it answers true.
  template <typename F>
  void QueryArea(const Box& q, F&& found) const {
    const long x0 = Cell(q.x0), x1 = Cell(q.x1), y0 = Cell(q.y0), y1 = Cell(q.y1);
    for (long x = x0; x <= x1; ++x)
      for (long y = y0; y <= y1; ++y) {
        const auto it = cells_.find(Key(x, y));
        if (it == cells_.end()) continue;
        for (const auto& [b, id] : it->second)
          if (b.Overlaps(q) && found(id)) return;
      }
    for (const auto& [b, id] : big_)
      if (b.Overlaps(q) && found(id)) return;
  }

private:
  long Cell(double v) const { return long(std::floor(v / cell_)); }
  static std::uint64_t Key(long x, long y) {
    return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(y);
  }
  double cell_;
  std::unordered_map<std::uint64_t, std::vector<std::pair<Box, std::size_t>>> cells_;
  std::vector<std::pair<Box, std::size_t>> big_;
};

}  // namespace qx::import
