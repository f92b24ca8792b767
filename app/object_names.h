// The name index as the captions' lookup: the name and label point of each indexed
// piece by its sheet and object.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "mapdata/name_index.h"
#include "render/name_lookup.h"

namespace qx {

class TObjectNames : public TNameLookup {
public:
  // The index must outlive the lookup.
  explicit TObjectNames(const TNameIndex& index);
  std::string_view ObjectName(std::string_view sheetCode, int objectIndex) const override;
  std::optional<TLabelPoint> LabelPoint(std::string_view sheetCode, int objectIndex) const override;

private:
  // The entry of the piece, or -1.
  long long EntryOf(std::string_view code, int object) const;
  static std::uint64_t Key(std::string_view code, std::uint32_t object) {
    return std::uint64_t(std::uint8_t(code[0])) << 40 | std::uint64_t(std::uint8_t(code[1])) << 32 | object;
  }
  const TNameIndex& index_;
  std::unordered_map<std::uint64_t, std::uint32_t> entry_;
};

}  // namespace qx
