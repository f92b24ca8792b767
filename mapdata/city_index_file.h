// The city index files: base + ".2" (object number -> settlement name number) and
// base + ".3" (the settlement names, CP1251, one per CRLF line).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

struct CityIndexFile {
  std::uint16_t First = 0, End = 0;   // object numbers First .. End-1 are covered
  std::vector<std::int16_t> Entries;  // name number per object, negative = no settlement
  std::vector<std::string> Names;     // CP1251, every line of the name file
};

// entries[k] belongs to object first + k; names are written one per CRLF line, the
// last (never shown) line included.
void WriteCityIndex(const std::string& base, std::uint16_t first, const std::vector<std::int16_t>& entries,
                    const std::vector<std::string>& names);

// A missing or short index file gives no entries; End below First, or fewer entries than
// End - First, keeps the entries present and sets End to match them. A missing name
// file raises FileError naming it.
CityIndexFile ReadCityIndex(const std::string& base);

}  // namespace qx
