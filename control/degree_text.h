// Latitude and longitude as text: the status readout's and the copied coordinates'
// forms, and the reading of what a user types into "Перейти к координатам…" or gives
// to --goto. UTF-8 throughout, no Qt: the command line is read before Qt starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mapdata/geo_coordinates.h"

namespace qx {

enum class TDegreeStyle {
  Decimal,  // 47.13970° N, 9.52090° E
  Dms,      // 47°08′23″ N 9°31′15″ E
};

// The point in style: five decimals (a metre), or whole seconds (thirty metres),
// hemispheres by letter. Empty for a point out of range or not finite.
std::string DegreesText(TLatLon p, TDegreeStyle style);
// Its two halves, "47.13970° N" and "9.52090° E" (empty out of range).
std::string LatitudeText(double lat, TDegreeStyle style);
std::string LongitudeText(double lon, TDegreeStyle style);

struct TDegreesParse {
  std::optional<TLatLon> Point;
  std::string Error;  // why not (UTF-8, Russian), when Point is empty
};

// Reads latitude then longitude: decimal degrees with a point ("47.14, 9.52",
// "47.14 9.52", "-33.9 18.4"), or degrees, minutes and seconds with ° ′ ″ or ASCII ' "
// ("47°08′23″N 9°31′15″E", "47°8'23\"N, 9°31'15\"E"), each with an optional hemisphere
// letter N, S, E, W before or after it (a point given as longitude first, by its
// letters, is taken all the same). Latitude within ±90, longitude within ±180, minutes
// and seconds under 60.
TDegreesParse ParseDegrees(std::string_view text);

}  // namespace qx
