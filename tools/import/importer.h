// qximport's work from sources to a data set: read, project, shape, generalise (the
// main map until it fits its data file, then the overview), write the classifier, both
// maps and the city index into a folder beside OUTDIR, and move them into place.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mapdata/map_header.h"
#include "tools/import/map_builder.h"
#include "tools/import/source_reader.h"

namespace qx::import {

struct ImportOptions {
  std::string outDir;
  std::string stylePath;  // the style to use (the command passes the default one when none is given)
  std::string crs = "auto";
  std::string name;  // the map's name in its header
  std::vector<std::string> sources;
  std::uint64_t maxDataBytes = kMaxDataFileBytes;     // the main map's data file limit
  std::size_t maxObjects = std::size_t(kMaxObjects);  // objects per map
  std::FILE* progress = nullptr;                      // progress bars, null for none
};

struct StageTime {
  std::string stage;
  double seconds = 0;
};

struct ClassLine {
  std::string code, name;  // name UTF-8
  int kind = 0;
  ClassResult main, overview;
};

struct ImportSummary {
  std::string styleFile, projection;
  Grid grid;
  ReadStats read;
  long long unprojected = 0;
  PrepareTally prepare;
  AttrTally attrs;
  std::vector<ClassLine> classes;  // style order
  long long objects = 0, vertices = 0, overviewObjects = 0, overviewVertices = 0;
  std::uint64_t dataBytes = 0, dataLimit = 0, overviewBytes = 0;
  double factor = 1;                 // how far the tolerances were raised to fit
  std::vector<std::string> fitting;  // one line per raise
  int cityNames = 0, settlementObjects = 0;
  std::uint32_t closestScale = 0;    // 1 : N the main map's header gives the viewer
  std::vector<std::string> credits;  // of the sources (UTF-8), in data/qx.crd
  std::vector<StageTime> times;
  double seconds = 0;
};

// Throws InputError (the user can mend it: exit 2), Interrupted, or another
// std::exception (an output that cannot be written). OUTDIR is left as it was on failure.
ImportSummary RunImport(const ImportOptions& options);

void PrintSummary(const ImportSummary& s, std::FILE* out);

// The default style beside the program (or in ../share/qxview), empty when missing.
std::string FindDefaultStyle(const std::string& programPath);
inline constexpr const char* kDefaultStyleName = "osm-default-style.json";

}  // namespace qx::import
