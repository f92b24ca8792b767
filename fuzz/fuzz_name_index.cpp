// The name index: whatever the file holds, it is either refused whole (with one report)
// or every entry's texts, pieces and place lie within it; the search then runs over it
// with a few typed texts and the object lookup answers for every piece.
#include <cstdint>
#include <span>
#include <vector>

#include "mapdata/name_index.h"
#include "mapdata/name_search.h"

using namespace qx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<DamageReport> reports;
  const TNameIndex index = TNameIndex::Parse(std::span<const std::uint8_t>(data, size), "qx.nam", reports);
  if (index.Empty()) return 0;
  if (!reports.empty()) __builtin_trap();
  std::size_t sink = 0;
  for (std::size_t i = 0; i < index.Size(); ++i) {
    sink += index.Name(i).size() + index.Key(i).size();
    for (const TNamePiece& p : index.Pieces(i)) sink += p.Object;
    const std::int32_t place = index.At(i).Place;
    if (place >= 0 && std::size_t(place) >= index.Size()) __builtin_trap();
  }
  const TNameSearch search(index);
  for (const char* typed : {"a", "rhein", "Gamprin Bendern", "strasse x", "\xC3\xA9", "benderm"})
    for (const TNameHit& h : search.Find(typed, 0, 0, 20)) sink += search.Describe(h.Entry).size();
  return sink == std::size_t(-1);
}
