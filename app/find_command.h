// --find: the search box's search from a script, its results one a line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/name_search.h"

namespace qx {

class TMapView;

// At most this many results, as the box shows at most a screenful.
inline constexpr std::size_t kFoundNamesShown = 40;

// The results for text around the view's centre: name, kind, place, the pieces
// ("()/12 A1/7") and the view each would show ("N1,E1,N2,E2"), tab-separated.
std::vector<std::string> FindLines(const TNameSearch& search, const std::string& text, const TMapView& view,
                                   std::vector<std::uint32_t>* entries = nullptr);

}  // namespace qx
