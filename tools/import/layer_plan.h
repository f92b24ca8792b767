// What the reader does with one layer's features: the style's selections on it, their
// conditions compiled against the layer's fields.
#pragma once

#include <ogr_feature.h>

#include <memory>
#include <vector>

#include "tools/import/source_reader.h"

namespace qx::import {

struct SourceReader::LayerPlan {
  struct Entry {
    int cls = 0;
    std::unique_ptr<OGRFeatureQuery> query;  // null: every feature
    std::vector<int> nameFields;
    std::vector<int> attrFields;  // -1: the layer lacks the field
  };
  void* layer = nullptr;  // the key the plan was made for
  int crs = 0;
  std::vector<Entry> entries;
};

}  // namespace qx::import
