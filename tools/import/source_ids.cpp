/*
 * Numbers hits by recording each contiguous hit array as a run with its first number, then finds a
 * hit's run by address.
 */
#include "tools/import/source_ids.h"

#include <algorithm>
#include <functional>

namespace qx::import {

SourceIds::SourceIds(const std::vector<Feature>& features, const Prepared& prepared) {
  std::uint32_t next = 1;
  for (const Feature& f : features) {
    if (f.hits.empty()) continue;
    // Only the address is kept, so the hit vectors must not reallocate while numbers are looked
    // up.
    runs_.push_back({f.hits.data(), std::uint32_t(f.hits.size()), next});
    next += std::uint32_t(f.hits.size());
  }
  for (const std::unique_ptr<Hit>& h : prepared.madeHits)
    if (h) runs_.push_back({h.get(), 1, next++});
  // Sorting after numbering keeps memory addresses from influencing the numbers.
  std::sort(runs_.begin(), runs_.end(),
            [](const Run& a, const Run& b) { return std::less<const Hit*>()(a.first, b.first); });
}

std::uint32_t SourceIds::Of(const Hit* hit) const {
  if (!hit) return 0;
  auto after = std::upper_bound(runs_.begin(), runs_.end(), hit, [](const Hit* h, const Run& r) {
    return std::less<const Hit*>()(h, r.first);
  });
  if (after == runs_.begin()) return 0;
  const Run& r = *(after - 1);
  const std::ptrdiff_t k = hit - r.first;
  // With runs of 3 and 2 hits, bases 1 and 4, the second run's second hit gets 4 + 1 = 5; a hit
  // past its run's end gets 0.
  return k >= 0 && k < std::ptrdiff_t(r.count) ? r.base + std::uint32_t(k) : 0;
}

std::vector<std::uint32_t> SourceIds::Of(const std::vector<const Hit*>& hits) const {
  std::vector<std::uint32_t> out;
  out.reserve(hits.size());
  for (const Hit* h : hits) out.push_back(Of(h));
  return out;
}

}  // namespace qx::import
