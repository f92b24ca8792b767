// A style for GIS sources that come without one (a GeoPackage, a Shapefile, a
// GeoJSON): one class per source layer and kind of geometry, each in a colour of its
// own, named from the layer's name-like field, the whole data's extent as the country.
#pragma once

#include <string>
#include <vector>

#include "tools/import/style.h"

namespace qx::import {

// The style as JSON text, for ParseStyle. Throws SourceError for a source GDAL cannot
// open and InputError when no layer holds a geometry.
std::string AutoStyleJson(const std::vector<std::string>& sources);
Style AutoStyle(const std::vector<std::string>& sources);

// The field of a layer that names its features: "name", "NAME", "nom", "Name" ... ;
// empty when none looks like one.
std::string NameLikeField(const std::vector<std::string>& fields);

inline constexpr const char* kAutoStyleFile = "(made from the sources' layers: no style given)";

}  // namespace qx::import
