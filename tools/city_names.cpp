/*
 * Builds a sorted, duplicate-free name list and a table that leads from an object's index to its
 * name's position in that list.
 */
#include "tools/city_names.h"

#include <algorithm>

namespace qx::gen {

// A non-empty object name must also occur in names, since the search yields a position without
// checking for a match. With A before B, objects 7 = B and 5 = A give first 5 and entries 0, -1,
// 1.
CityIndexData MakeCityIndex(std::vector<std::string> names, const std::vector<std::string>& nameOfObject,
                            const std::vector<int>& objectIndex) {
  auto less = [](const std::string& a, const std::string& b) { return CompareCityNames(a, b) < 0; };
  auto same = [](const std::string& a, const std::string& b) { return CompareCityNames(a, b) == 0; };
  CityIndexData out;
  std::sort(names.begin(), names.end(), less);
  names.erase(std::unique(names.begin(), names.end(), same), names.end());
  int lo = 1 << 30, hi = -1;
  for (std::size_t k = 0; k < nameOfObject.size(); ++k)
    if (!nameOfObject[k].empty()) lo = std::min(lo, objectIndex[k]), hi = std::max(hi, objectIndex[k]);
  std::size_t longest = 0;
  for (const std::string& n : names) longest = std::max(longest, n.size());
  out.names = names;
  // Appended only to the output copy, so the searches below run over real names alone.
  out.names.push_back(std::string(std::min<std::size_t>(longest + 1, 30), '\xDF'));
  if (hi < 0) return out;
  out.first = std::uint16_t(lo);
  out.entries.assign(std::size_t(hi - lo + 1), -1);
  for (std::size_t k = 0; k < nameOfObject.size(); ++k) {
    if (nameOfObject[k].empty()) continue;
    const auto it = std::lower_bound(names.begin(), names.end(), nameOfObject[k], less);
    out.entries[std::size_t(objectIndex[k] - lo)] = std::int16_t(it - names.begin());
  }
  return out;
}

}  // namespace qx::gen
