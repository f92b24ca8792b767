#include "platform/halo_band.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qx {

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
  // the reach their distance leaves.
  const std::size_t size = std::size_t(w) * std::size_t(h);
  std::vector<std::vector<std::uint8_t>> wide(std::size_t(radius) + 1, std::vector<std::uint8_t>(size, 0));
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    std::uint8_t* row = wide[0].data() + std::size_t(y) * std::size_t(w);
    for (int x = 0; x < w; ++x) row[x] = qAlpha(line[x]) != 0;
  }
  for (int k = 1; k <= radius; ++k) {
    const std::uint8_t* base = wide[0].data();
    const std::uint8_t* prev = wide[std::size_t(k) - 1].data();
    std::uint8_t* cur = wide[std::size_t(k)].data();
    for (int y = 0; y < h; ++y) {
      const std::size_t at = std::size_t(y) * std::size_t(w);
      for (int x = 0; x < w; ++x) {
        std::uint8_t v = prev[at + std::size_t(x)];
        if (x >= k) v |= base[at + std::size_t(x - k)];
        if (x + k < w) v |= base[at + std::size_t(x + k)];
        cur[at + std::size_t(x)] = v;
      }
    }
  }

  const QRgb opaque = color | 0xFF000000u;
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<QRgb*>(band.scanLine(y));
    for (int dy = -radius; dy <= radius; ++dy) {
      const int from = y + dy;
      if (from < 0 || from >= h) continue;
      int reach = radius;
      while (reach > 0 && !WithinHalo(reach, dy, radius)) --reach;
      if (!WithinHalo(0, dy, radius)) continue;
      const std::uint8_t* row = wide[std::size_t(reach)].data() + std::size_t(from) * std::size_t(w);
      for (int x = 0; x < w; ++x)
        if (row[x]) out[x] = opaque;
    }
  }
  return band;
}

}  // namespace qx
