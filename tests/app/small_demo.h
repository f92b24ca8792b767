// Small generated demo countries for the window tests, each made once per test binary
// and shared by every suite that asks for the same seed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>

#include "temp_dir.h"
#include "tools/demo/generator.h"

namespace qx::test {

// The folder of the small demo country of `seed`.
inline const std::filesystem::path& SmallDemo(std::uint64_t seed) {
  static std::map<std::uint64_t, std::unique_ptr<TempDir>> made;
  std::unique_ptr<TempDir>& dir = made[seed];
  if (!dir) {
    dir = std::make_unique<TempDir>();
    gen::Generate(dir->path().string(), {seed, gen::DataSize::Small});
  }
  return dir->path();
}

}  // namespace qx::test
