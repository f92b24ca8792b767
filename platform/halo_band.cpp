#include "platform/halo_band.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qx {

namespace {

using Word = std::uint64_t;
constexpr int kBits = 64;

// A row of pixels as bits, the leftmost pixel in the lowest bit of the first word.
// Moves the bits of `from` by `s` pixels (right when positive) and or-s them into `into`.
void OrShifted(const Word* from, Word* into, int words, int s) {
  const int whole = (s < 0 ? -s : s) / kBits, part = (s < 0 ? -s : s) % kBits;
  for (int i = 0; i < words; ++i) {
    if (s >= 0) {
      const int j = i - whole;
      if (j < 0) continue;
      Word v = from[j] << part;
      if (part && j > 0) v |= from[j - 1] >> (kBits - part);
      into[i] |= v;
    } else {
      const int j = i + whole;
      if (j >= words) continue;
      Word v = from[j] >> part;
      if (part && j + 1 < words) v |= from[j + 1] << (kBits - part);
      into[i] |= v;
    }
  }
}

}  // namespace

QImage SpreadLetters(const QImage& letters, int radius, QRgb color) {
  const QImage source = letters.format() == QImage::Format_ARGB32_Premultiplied
                            ? letters
                            : letters.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = source.width(), h = source.height();
  QImage band(w, h, QImage::Format_ARGB32_Premultiplied);
  band.fill(Qt::transparent);
  if (w == 0 || h == 0) return band;
  radius = std::max(radius, 0);

  // The spread is a disc, so it goes in two steps: each row spread sideways by every
  // reach up to the radius, then each output row takes the rows above and below it at
  // the reach their distance leaves. The rows go as bits, 64 pixels a step.
  const int words = (w + kBits - 1) / kBits;
  const std::size_t rowWords = std::size_t(words), size = rowWords * std::size_t(h);
  std::vector<std::vector<Word>> wide(std::size_t(radius) + 1, std::vector<Word>(size, 0));
  std::vector<bool> used(std::size_t(h), false);
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    Word* row = wide[0].data() + std::size_t(y) * rowWords;
    for (int x = 0; x < w; ++x)
      if (qAlpha(line[x]) != 0) row[x / kBits] |= Word(1) << (x % kBits);
    used[std::size_t(y)] = std::any_of(row, row + words, [](Word v) { return v != 0; });
  }
  for (int k = 1; k <= radius; ++k)
    for (int y = 0; y < h; ++y) {
      if (!used[std::size_t(y)]) continue;
      const std::size_t at = std::size_t(y) * rowWords;
      const Word* base = wide[0].data() + at;
      Word* cur = wide[std::size_t(k)].data() + at;
      std::copy(wide[std::size_t(k) - 1].data() + at, wide[std::size_t(k) - 1].data() + at + rowWords, cur);
      OrShifted(base, cur, words, k);
      OrShifted(base, cur, words, -k);
    }

  // The bits beyond the image's right edge are never set: a shift right stops in the last word.
  const Word lastMask = w % kBits ? (Word(1) << (w % kBits)) - 1 : ~Word(0);
  const QRgb opaque = color | 0xFF000000u;
  std::vector<Word> out(rowWords);
  for (int y = 0; y < h; ++y) {
    std::fill(out.begin(), out.end(), 0);
    bool any = false;
    for (int dy = -radius; dy <= radius; ++dy) {
      const int from = y + dy;
      if (from < 0 || from >= h || !used[std::size_t(from)] || !WithinHalo(0, dy, radius)) continue;
      int reach = radius;
      while (reach > 0 && !WithinHalo(reach, dy, radius)) --reach;
      const Word* row = wide[std::size_t(reach)].data() + std::size_t(from) * rowWords;
      for (int i = 0; i < words; ++i) out[std::size_t(i)] |= row[i];
      any = true;
    }
    if (!any) continue;
    out[rowWords - 1] &= lastMask;
    auto* line = reinterpret_cast<QRgb*>(band.scanLine(y));
    for (int i = 0; i < words; ++i)
      for (Word v = out[std::size_t(i)]; v; v &= v - 1) line[i * kBits + __builtin_ctzll(v)] = opaque;
  }
  return band;
}

}  // namespace qx
