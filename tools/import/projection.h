// The map's projection: the UTM zone of the data's centre, or a projected system the
// user names; the features are transformed into it in place (metres, x east, y north).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mapdata/crs_file.h"
#include "tools/import/features.h"
#include "tools/import/progress.h"

class OGRSpatialReference;

namespace qx::import {

struct Projection {
  std::unique_ptr<OGRSpatialReference> srs;
  std::string description;  // "WGS 84 / UTM zone 37N (EPSG:32637)"
  int epsg = 0;
};

// What the data set records of the projection (data/qx.crs): its EPSG code and WKT 2 on one line.
TCrsDefinition RecordedSystem(const Projection& projection);

// option: "auto" or "EPSG:N". Throws InputError for an unknown or unprojected system.
Projection ChooseProjection(const std::string& option, const std::vector<Feature>& features,
                            const std::vector<std::unique_ptr<OGRSpatialReference>>& sources);

// Transforms every feature; points that cannot be transformed are dropped, and so are
// features left without geometry. Returns the number of features dropped.
long long ProjectFeatures(std::vector<Feature>& features,
                          const std::vector<std::unique_ptr<OGRSpatialReference>>& sources,
                          const OGRSpatialReference& target, Progress& progress);

class SourceReader;

struct Projected {
  std::string description;  // of the projection chosen
  TCrsDefinition system;    // the same, as the data set records it
  long long dropped = 0;    // features that could not be projected
};

// The projecting stage: chooses the projection for the features the reader read and
// transforms them into it.
Projected ProjectStage(const std::string& option, const SourceReader& reader, std::vector<Feature>& features,
                       Progress& progress);

// UTM zone EPSG code of a longitude and latitude (326zz north, 327zz south).
int UtmEpsg(double lon, double lat);

}  // namespace qx::import
