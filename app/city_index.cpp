/*
 * Links object numbers to settlement names in both directions: slot k of entries_ belongs to
 * object first_ + k and holds a position in names_.
 */
#include "app/city_index.h"

#include "mapdata/city_index_file.h"

namespace qx {

void TCityIndex::LoadFiles(const std::string& base) {
  baseName_ = base;
  CityIndexFile file = ReadCityIndex(base);
  first_ = file.First;
  entries_ = std::move(file.Entries);
  names_ = std::move(file.Names);
  reports_ = std::move(file.Reports);
}

std::string TCityIndex::NameOf(int n) const {
  // With first_ at 100, object 103 reads slot 3 and object 99 gives -1, hence no name.
  const long k = long(n) - first_;
  if (k < 0 || k >= long(entries_.size())) return {};
  const int entry = entries_[std::size_t(k)];
  if (entry < 0 || entry >= int(names_.size())) return {};
  return names_[std::size_t(entry)];
}

void TCityIndex::AddObjectsOf(int k, std::vector<TLocatedObject>& found) const {
  // Negative entries name no settlement, so they must not be gathered as one.
  if (k < 0) return;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i] != k) continue;
    const int n = first_ + int(i);
    // Object numbers are 16-bit in the found list; the index may name more.
    if (n > 32767) break;
    found.push_back(TLocatedObject{0, std::int16_t(n), 0.0});
  }
}

}  // namespace qx
