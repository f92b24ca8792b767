// The order of the settlement names in the city index: byte by byte after folding
// a-z and the code page's small Cyrillic letters (0xE0..0xFF) onto the capitals.
// The incremental city search relies on the name file being sorted this way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The contents of the two city index files: the first object number, one name number
// per object from there on (-1 for objects of no settlement) and the names.
struct CityIndexData {
  std::uint16_t first = 0;
  std::vector<std::int16_t> entries;
  std::vector<std::string> names;  // CP1251, sorted, each once, with the closing line
};

// names: every settlement name to list (CP1251, in any order, repeats allowed);
// nameOfObject: per built object, its settlement's name, empty for none; objectIndex: the
// object's index in the written map. The list is sorted as the city search compares names
// and closed by a line that sorts after every name and is never shown.
CityIndexData MakeCityIndex(std::vector<std::string> names, const std::vector<std::string>& nameOfObject,
                            const std::vector<int>& objectIndex);

}  // namespace qx::gen
