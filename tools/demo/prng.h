// The generator's own random numbers: xoshiro256** seeded through splitmix64, so a
// seed gives the same data set with every compiler and standard library.
#pragma once

#include <cstdint>

namespace qx::gen {

constexpr std::uint64_t SplitMix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A stateless hash of a few integers, for noise lattices.
constexpr std::uint64_t HashInts(std::uint64_t seed, std::int64_t a, std::int64_t b = 0) {
  std::uint64_t s = seed ^ (std::uint64_t(a) * 0xD6E8FEB86659FD93ull);
  SplitMix64(s);
  s ^= std::uint64_t(b) * 0xA0761D6478BD642Full;
  return SplitMix64(s);
}

class Rng {
public:
  explicit Rng(std::uint64_t seed) {
    for (auto& w : s_) w = SplitMix64(seed);
  }

  std::uint64_t Next() {
    const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
  }
  // [0, 1)
  double Uniform() { return double(Next() >> 11) * 0x1.0p-53; }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  // [0, n), n > 0
  int Below(int n) { return int((Next() >> 32) % std::uint64_t(n)); }
  // [lo, hi]
  int Range(int lo, int hi) { return lo + Below(hi - lo + 1); }
  bool Chance(double p) { return Uniform() < p; }
  // Roughly normal, mean 0, deviation 1 (sum of four uniforms).
  double Gauss() { return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * 1.7320508075688772; }
  // An independent stream for one stage of the generation.
  Rng Fork(std::uint64_t salt) { return Rng(Next() ^ (salt * 0x9E3779B97F4A7C15ull)); }

private:
  static constexpr std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t s_[4]{};
};

}  // namespace qx::gen
