// The city index files: base + ".2" (object number -> settlement name number) and
// base + ".3" (the settlement names, CP1251, one per CRLF line).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classifier/cp1251.h"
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

// The order of the settlement names, which the city search relies on: byte by byte
// after folding a-z and the code page's small Cyrillic letters (0xE0..0xFF) onto the
// capitals. The search compares typed text by the same fold.
inline int FoldCityChar(std::uint8_t c) { return UpperCp1251(c); }

// Negative, zero or positive like strcmp; a prefix sorts first.
inline int CompareCityNames(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int x = FoldCityChar(std::uint8_t(a[i])), y = FoldCityChar(std::uint8_t(b[i]));
    if (x != y) return x - y;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The names compared on their first n bytes, each folded (every byte other than a-z
// and 0xE0-0xFF, "ё" among them, as it is): the difference of the first differing
// folded bytes, else 0. A name shorter than n counts as padded with NUL.
int CompareCityPrefix(std::string_view a, std::string_view b, std::size_t n);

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
