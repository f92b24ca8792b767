// The city index files: base + ".2" (object number -> settlement name number) and
// base + ".3" (the settlement names, CP1251, one per CRLF line).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classifier/data_error.h"

namespace qx {

// Refused above these sizes before reading: the index by its 16-bit object range; the
// names at a fixed generous limit (the entries can name at most 32768 settlements,
// whose names the list and the captions keep to 30 characters: 4 MB is over a hundred
// bytes a name).
inline constexpr std::uint64_t kMaxCityIndexBytes = 16 + 2 * std::uint64_t(65535);
inline constexpr std::uint64_t kMaxCityNamesBytes = std::uint64_t(4) << 20;

struct CityIndexFile {
  std::uint16_t First = 0, End = 0;   // object numbers First .. End-1 are covered
  std::vector<std::int16_t> Entries;  // name number per object, negative = no settlement
  std::vector<std::string> Names;     // CP1251, every line of the name file
  std::vector<DamageReport> Reports;  // what the index file lost
};

// entries[k] belongs to object first + k; names are written one per CRLF line, the
// last (never shown) line included.
void WriteCityIndex(const std::string& base, std::uint16_t first, const std::vector<std::int16_t>& entries,
                    const std::vector<std::string>& names);

// A missing, unusable or short index file gives no entries; End below First, or fewer
// entries than End - First, keeps the entries present and sets End to match them; an
// entry past the names links nothing. Each of these is reported in Reports. A missing
// or unusable name file, or one over kMaxCityNamesBytes, raises DataError naming it.
CityIndexFile ReadCityIndex(const std::string& base);

}  // namespace qx
