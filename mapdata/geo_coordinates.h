// Degrees of the map's metres and back, in the coordinate system the data set records
// (mapdata/crs_file.h). Degrees are WGS 84 latitude and longitude, as a GPS or a web map
// gives them. Built on PROJ; a viewer built without it (QX_HAVE_PROJ unset) has no
// conversion, and its maps are read in metres only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "mapdata/crs_file.h"

namespace qx {

struct TLatLon {
  double Lat = 0;  // degrees north, -90..90
  double Lon = 0;  // degrees east, -180..180
};

// A point of the map in its own metres.
struct TMapMetres {
  double North = 0;
  double East = 0;
};

class TGeoCoordinates {
public:
  // Whether this build converts at all.
  static bool Available();
  // The conversion for crs (the EPSG code when this PROJ knows it, else the WKT); nullptr
  // with why (UTF-8) when there is none: a build without PROJ, a system PROJ cannot make
  // or one that is not projected.
  static std::unique_ptr<TGeoCoordinates> Make(const TCrsDefinition& crs, std::string& why);
  ~TGeoCoordinates();
  TGeoCoordinates(const TGeoCoordinates&) = delete;
  TGeoCoordinates& operator=(const TGeoCoordinates&) = delete;

  // nullopt where the point has no image (not finite, or past what the projection
  // covers). Not for two threads at once.
  std::optional<TLatLon> ToDegrees(TMapMetres p) const;
  std::optional<TMapMetres> ToMetres(TLatLon p) const;
  // The system's name, "WGS 84 / UTM zone 32N".
  const std::string& Name() const { return name_; }

private:
  struct TProj;
  explicit TGeoCoordinates(std::unique_ptr<TProj> proj, std::string name);
  std::unique_ptr<TProj> proj_;
  std::string name_;
};

}  // namespace qx
