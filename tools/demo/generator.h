// qxgen: writes a complete demo data set (classifier, main map, overview map and
// city index) for an invented country, the same bytes for the same seed.
#pragma once

#include <cstdint>
#include <string>

namespace qx::gen {

enum class DataSize { Small, Full };

struct GenerateOptions {
  std::uint64_t seed = 1;
  DataSize size = DataSize::Full;
};

struct MapStats {
  int objects = 0;
  long long vertices = 0;
  std::uint64_t dataBytes = 0;
};

struct GenerateStats {
  MapStats main, overview;
  int classes = 0;
  int settlements = 0;
  int cityNames = 0;  // shown names (the name file has one line more)
};

// Writes dir/class/qx.* and dir/data/qx.*; creates the folders. Throws qx::FileError
// when a file cannot be written.
GenerateStats Generate(const std::string& dir, const GenerateOptions& options);

}  // namespace qx::gen
