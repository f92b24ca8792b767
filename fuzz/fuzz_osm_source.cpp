// A small OpenStreetMap XML source read through the importer's reader (GDAL's OSM
// driver with the default style's configuration) and projected: either an InputError
// naming the file or features with finite coordinates.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tools/import/errors.h"
#include "tools/import/progress.h"
#include "tools/import/projection.h"
#include "tools/import/source_reader.h"
#include "tools/import/style.h"

using namespace qx::import;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Style style = LoadStyle(QX_DEFAULT_STYLE);
  const auto dir = qx::fuzz::FreshFolder("osm_source");
  const std::string path = (dir / "in.osm").string();
  {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  Progress progress(nullptr);
  SourceReader reader(style, dir.string());
  std::vector<Feature> features;
  try {
    reader.Read(path, features, progress);
    auto check = [](const std::vector<XY>& path) {
      for (const XY& p : path)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) __builtin_trap();
    };
    for (const Feature& f : features) {
      check(f.shape.points);
      for (const auto& line : f.shape.lines) check(line);
      for (const auto& poly : f.shape.polygons)
        for (const auto& ring : poly) check(ring);
    }
    ProjectStage("auto", reader, features, progress);
  } catch (const InputError&) {
  }
  return 0;
}
