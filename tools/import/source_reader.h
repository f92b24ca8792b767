// Reads vector sources through GDAL/OGR and keeps the features that the style's
// classes select, each with the class's name and attribute values.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/import/features.h"
#include "tools/import/progress.h"
#include "tools/import/style.h"

class OGRSpatialReference;
class OGRFeature;
class OGRFeatureDefn;

namespace qx::import {

// A source GDAL cannot open or read, or a selection that does not fit its layers.
class SourceError : public InputError {
public:
  using InputError::InputError;
};

struct ReadStats {
  long long features = 0;       // read from the sources
  long long selected = 0;       // taken by at least one class
  long long vertices = 0;       // of the selected features
  long long notFinite = 0;      // selected, left out: a coordinate is infinite or not a number
  long long oldStyleAreas = 0;  // untagged multipolygon relations read with their outer way's tags
  long long untaggedAreas = 0;  // untagged multipolygon relations whose outer way was not found
  long long degenerate = 0;     // rings of fewer than three points or without area, left out
  double gdalSeconds = 0;       // inside GDAL's reading
  long long osmNodes = 0;       // of the OpenStreetMap PBF files read with libosmium
  long long partialAreas = 0;   // multipolygons with ways outside the extract, given with the rest
  double seconds = 0;           // the whole stage
  std::vector<std::string> notes;
};

class SourceReader {
public:
  // scratchDir (a folder that is no part of the data set) receives the OSM driver's
  // configuration written from the style and the node locations of a large PBF file.
  SourceReader(const Style& style, std::string scratchDir);
  ~SourceReader();
  SourceReader(const SourceReader&) = delete;
  SourceReader& operator=(const SourceReader&) = delete;

  // Appends the selected features of path. Throws SourceError naming the file.
  void Read(const std::string& path, std::vector<Feature>& out, Progress& progress);

  // The coordinate systems that Feature::crs refers to.
  const std::vector<std::unique_ptr<OGRSpatialReference>>& CoordinateSystems() const { return crs_; }
  const ReadStats& Stats() const { return stats_; }

private:
  // One reading of path; fastIndex: with GDAL's index for ids in increasing order.
  void ReadOnce(const std::string& path, std::vector<Feature>& out, Progress& progress, bool fastIndex);
  // An OpenStreetMap PBF file read with libosmium in one pass over its ways and nodes
  // (after one over its relations), decoded and selected on every core.
  void ReadPbf(const std::string& path, std::vector<Feature>& out, Progress& progress);
  struct LayerPlan;
  LayerPlan& PlanFor(void* layer, const std::string& path);
  // key tells the plans apart (a layer, or one reading thread's copy of a layer's fields).
  LayerPlan& PlanFor(void* key, OGRFeatureDefn* defn, const std::string& layerName,
                     const OGRSpatialReference* srs, const std::string& path);
  std::string OsmConfig();
  int CrsIndex(const OGRSpatialReference* srs);
  bool Take(void* feature, LayerPlan& plan, std::vector<Feature>& out);
  // The hits of feature, or none: the classes whose conditions it meets.
  static std::vector<Hit> Hits(OGRFeature& feature, LayerPlan& plan);
  void AdoptOuterWayTags(const std::string& path, std::vector<std::unique_ptr<OGRFeature>>& areas);

  const Style& style_;
  std::string tempDir_, osmConfig_;
  std::vector<std::unique_ptr<LayerPlan>> plans_;
  std::vector<std::unique_ptr<OGRSpatialReference>> crs_;
  ReadStats stats_;
};

// An OpenStreetMap file (.osm, .osm.pbf), as GDAL identifies it.
bool IsOsmSource(const std::string& path);

// The style reads an OpenStreetMap file's points, lines and multipolygons only (the
// layers libosmium's reading gives), and the file is PBF.
bool ReadWithOsmium(const Style& style, const std::string& path);

// An OpenStreetMap PBF file: it begins with the header block, whatever its name says.
bool LooksLikePbf(const std::string& path);

// A ring of fewer than three points or without area.
bool DegenerateRing(const Path& ring);

// Takes feat when its shape is something and wholly finite; counts it into stats.
bool KeepFeature(Feature&& feat, ReadStats& stats, std::vector<Feature>& out);

// Registers GDAL's drivers once and keeps its messages off the terminal.
void InitGdal();

}  // namespace qx::import
