#include "app/object_names.h"

namespace qx {

TObjectNames::TObjectNames(const TNameIndex& index) : index_(index) {
  entry_.reserve(index.PieceCount());
  for (std::uint32_t e = 0; e < index.Size(); ++e)
    for (const TNamePiece& p : index.Pieces(e)) entry_.emplace(Key(p.Code(), p.Object), e);
}

long long TObjectNames::EntryOf(std::string_view code, int object) const {
  if (code.size() != 2 || object < 0) return -1;
  const auto it = entry_.find(Key(code, std::uint32_t(object)));
  return it == entry_.end() ? -1 : (long long)it->second;
}

std::string_view TObjectNames::ObjectName(std::string_view sheetCode, int objectIndex) const {
  const long long e = EntryOf(sheetCode, objectIndex);
  return e < 0 ? std::string_view() : index_.Name(std::size_t(e));
}

std::optional<TNameLookup::TLabelPoint> TObjectNames::LabelPoint(std::string_view sheetCode,
                                                                 int objectIndex) const {
  const long long e = EntryOf(sheetCode, objectIndex);
  if (e < 0) return std::nullopt;
  const TNameLabelPoint& l = index_.At(std::size_t(e)).Label;
  if (!l.Known) return std::nullopt;
  return TLabelPoint{double(l.East), double(l.North)};
}

}  // namespace qx
