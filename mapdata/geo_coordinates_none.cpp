// The conversion of a build without PROJ: none, so that the viewer shows metres only.
#include "mapdata/geo_coordinates.h"

namespace qx {

struct TGeoCoordinates::TProj {};

bool TGeoCoordinates::Available() { return false; }

TGeoCoordinates::TGeoCoordinates(std::unique_ptr<TProj> proj, std::string name)
    : proj_(std::move(proj)), name_(std::move(name)) {}

TGeoCoordinates::~TGeoCoordinates() = default;

std::unique_ptr<TGeoCoordinates> TGeoCoordinates::Make(const TCrsDefinition&, std::string& why) {
  why = "программа собрана без библиотеки PROJ";
  return nullptr;
}

std::optional<TLatLon> TGeoCoordinates::ToDegrees(TMapMetres) const { return std::nullopt; }
std::optional<TMapMetres> TGeoCoordinates::ToMetres(TLatLon) const { return std::nullopt; }

}  // namespace qx
