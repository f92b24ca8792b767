// The order of the settlement names in the city index: byte by byte after folding
// a-z and the code page's small Cyrillic letters (0xE0..0xFF) onto the capitals.
// The incremental city search relies on the name file being sorted this way.
#pragma once

#include <string_view>

#include "classifier/cp1251.h"

namespace qx::gen {

// Negative, zero or positive like strcmp; a prefix sorts first.
inline int CompareCityNames(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int x = UpperCp1251(std::uint8_t(a[i])), y = UpperCp1251(std::uint8_t(b[i]));
    if (x != y) return x - y;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace qx::gen
