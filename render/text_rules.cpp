#include "render/text_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qx {

std::int16_t BaselineAngle(int dy, int dx) {
  constexpr double pi = std::numbers::pi;
  double angle;
  if (dx == 0) {
    angle = dy < 0 ? pi / 2 : 3 * pi / 2;
  } else {
    const double a = std::atan(std::fabs(double(dy) / double(dx)));
    if (dy < 0)
      angle = dx > 0 ? a : pi - a;
    else
      angle = dx > 0 ? 2 * pi - a : pi + a;
  }
  // The divisor is the decimal 3.1415925, a hair short of pi, so every angle comes out a
  // little large and a right-pointing baseline gives 3600 rather than risking 3599.
  return std::int16_t(std::nearbyint(angle * 1800.0 / 3.1415925));
}

std::optional<int> TextPointSize(std::uint8_t fontSize, std::uint16_t scaleNumber) {
  int size = fontSize;
  if (size == 0) {
    if (scaleNumber == 0) return std::nullopt;
    size = int(std::nearbyint(800.0 / double(std::max(scaleNumber, kLargestTextScaleNumber))));
  }
  if (size < kMinTextPointSize) return std::nullopt;
  return size;
}

}  // namespace qx
