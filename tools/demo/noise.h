// Smooth 2-D gradient noise for terrain and land cover. The gradients come from a
// fixed table, so the values do not depend on the maths library.
#pragma once

#include <cmath>
#include <cstdint>

#include "tools/demo/prng.h"

namespace qx::gen {

class Noise2 {
public:
  explicit Noise2(std::uint64_t seed) : seed_(seed) {}

  // About -1 .. 1, zero at lattice points.
  double Value(double x, double y) const {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = std::int64_t(fx), iy = std::int64_t(fy);
    const double dx = x - fx, dy = y - fy;
    const double n00 = Grad(ix, iy, dx, dy);
    const double n10 = Grad(ix + 1, iy, dx - 1, dy);
    const double n01 = Grad(ix, iy + 1, dx, dy - 1);
    const double n11 = Grad(ix + 1, iy + 1, dx - 1, dy - 1);
    const double u = Fade(dx), v = Fade(dy);
    const double a = n00 + u * (n10 - n00);
    const double b = n01 + u * (n11 - n01);
    return (a + v * (b - a)) * 1.4;
  }

  // Fractal sum of octaves, about -1 .. 1.
  double Fbm(double x, double y, int octaves, double gain = 0.5) const {
    double sum = 0, amp = 1, norm = 0, f = 1;
    for (int o = 0; o < octaves; ++o) {
      sum += amp * Value(x * f + o * 17.31, y * f - o * 11.73);
      norm += amp;
      amp *= gain;
      f *= 2.03;
    }
    return sum / norm;
  }

private:
  static double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
  double Grad(std::int64_t ix, std::int64_t iy, double dx, double dy) const {
    // Sixteen unit directions, 22.5 degrees apart.
    static constexpr double kGx[16] = {
        1,  0.9238795325,  0.7071067812,  0.3826834324,  0, -0.3826834324, -0.7071067812, -0.9238795325,
        -1, -0.9238795325, -0.7071067812, -0.3826834324, 0, 0.3826834324,  0.7071067812,  0.9238795325};
    const int h = int(HashInts(seed_, ix, iy) & 15);
    const double gx = kGx[h], gy = kGx[(h + 12) & 15];
    return gx * dx + gy * dy;
  }
  std::uint64_t seed_;
};

}  // namespace qx::gen
