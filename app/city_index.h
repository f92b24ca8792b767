// The city index: which settlement each object of the main map belongs to, and the
// settlement names in the order the city search expects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classifier/data_error.h"
#include "control/object_location.h"
#include "render/city_names.h"

namespace qx {

class TCityIndex : public TCityNameSource {
public:
  TCityIndex() = default;
  TCityIndex(const TCityIndex&) = delete;
  TCityIndex& operator=(const TCityIndex&) = delete;

  // Reads base + ".2" and base + ".3". A missing, unusable or short index file links no
  // object to any name (and says so in LoadReports); a missing or unusable name file
  // raises DataError naming it.
  void LoadFiles(const std::string& base);

  // The name (CP1251) of the settlement that object n belongs to; empty for an object
  // outside the index, one that is no settlement, or an entry past the name list.
  std::string NameOf(int n) const override;
  // Appends every object of name k to found, in ascending object number, at distance 0
  // on sheet 0.
  void AddObjectsOf(int k, std::vector<TLocatedObject>& found) const;

  const std::string& BaseName() const { return baseName_; }
  const std::vector<std::string>& CityNames() const { return names_; }
  // The rows the city list shows: every name but the last line of the file.
  int ShownNameCount() const { return names_.empty() ? 0 : int(names_.size()) - 1; }
  int First() const { return first_; }
  int EntryCount() const { return int(entries_.size()); }
  // What the last load of the index file went without (see ReadCityIndex).
  const std::vector<DamageReport>& LoadReports() const { return reports_; }

private:
  std::string baseName_;
  int first_ = 0;
  std::vector<std::int16_t> entries_;
  std::vector<std::string> names_;
  std::vector<DamageReport> reports_;
};

}  // namespace qx
