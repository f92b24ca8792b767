#include "app/object_names.h"

namespace qx {

TObjectNames::TObjectNames(const TNameIndex& index) : index_(index) {
  entry_.reserve(index.PieceCount());
  for (std::uint32_t e = 0; e < index.Size(); ++e)
    for (const TNamePiece& p : index.Pieces(e)) entry_.emplace(Key(p.Code(), p.Object), e);
}

std::string_view TObjectNames::ObjectName(std::string_view sheetCode, int objectIndex) const {
  if (sheetCode.size() != 2 || objectIndex < 0) return {};
  const auto it = entry_.find(Key(sheetCode, std::uint32_t(objectIndex)));
  return it == entry_.end() ? std::string_view() : index_.Name(it->second);
}

}  // namespace qx
