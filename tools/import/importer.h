// qximport's work from sources to a data set, the stages in order: read, project,
// shape, generalise (the main map, then the overview, each until it fits its data
// file; a country whose detail does not fit one sheet is cut into a country sheet and
// detail sheets), write the classifier, the maps and the city index into a folder
// beside OUTDIR, and move them into place.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mapdata/map_header.h"
#include "tools/import/summary.h"

namespace qx::import {

struct ImportOptions {
  std::string outDir;
  // The style to use; empty: one made from the sources' layers (the command passes the
  // default style when an OpenStreetMap source is among them).
  std::string stylePath;
  std::string crs = "auto";
  std::string name;  // the map's name in its header
  std::vector<std::string> sources;
  std::uint64_t maxDataBytes = kMaxDataFileBytes;     // the main map's data file limit
  std::size_t maxObjects = std::size_t(kMaxObjects);  // objects per map
  // Objects a sheet holds before the country is cut into a country sheet and detail
  // sheets (--max-sheet-objects; also when the data pass 16 MB).
  std::size_t sheetObjects = std::size_t(kMaxObjects);
  std::FILE* progress = nullptr;  // progress bars, null for none
  bool progressLines = false;     // plain lines for a program instead of bars
};

// Throws InputError (the user can mend it: exit 2), Interrupted, or another
// std::exception (an output that cannot be written). OUTDIR is left as it was on failure.
ImportSummary RunImport(const ImportOptions& options);

// The default style beside the program (or in ../share/qxview), empty when missing.
std::string FindDefaultStyle(const std::string& programPath);
inline constexpr const char* kDefaultStyleName = "osm-default-style.json";

}  // namespace qx::import
