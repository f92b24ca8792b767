// The number each source object keeps in every sheet of a data set: the pieces a
// feature's item is cut into (by sheets, by the point limit of an object, into fill and
// outline) all carry it, so that the viewer finds them as one object.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/import/features.h"
#include "tools/import/shape.h"

namespace qx::import {

class SourceIds {
public:
  // Numbers 1, 2, ... the hits of the features in their order, then the places made
  // from named areas: the same sources give the same numbers on any number of threads.
  SourceIds(const std::vector<Feature>& features, const Prepared& prepared);

  // The number of a hit, 0 for none (a hit neither the features nor the places hold).
  std::uint32_t Of(const Hit* hit) const;
  // Per object of a sheet, by the hits of its objects.
  std::vector<std::uint32_t> Of(const std::vector<const Hit*>& hits) const;

private:
  struct Run {
    const Hit* first;
    std::uint32_t count, base;
  };
  std::vector<Run> runs_;  // by address
};

}  // namespace qx::import
