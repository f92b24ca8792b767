// qximport -o OUTDIR [--style STYLE.json] [--crs auto|EPSG:N] [--name NAME] SOURCE...
// Builds a data set for the viewer from OpenStreetMap extracts and other GIS files.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "tools/import/errors.h"
#include "tools/import/importer.h"
#include "tools/import/source_reader.h"

namespace {

int Usage() {
  std::fprintf(
      stderr,
      "usage: qximport -o OUTDIR [--style STYLE.json] [--crs auto|EPSG:N] [--name NAME] SOURCE...\n"
      "  SOURCE: anything GDAL reads as vector data (.osm.pbf, .osm, GeoPackage, Shapefile, GeoJSON,\n"
      "          FlatGeobuf); several are merged into one data set.\n"
      "  --style  the JSON file that maps source features to classes (default: the OpenStreetMap\n"
      "           style installed beside the program for OpenStreetMap sources; for others one\n"
      "           class per layer and kind of geometry)\n"
      "  --crs    auto (the UTM zone of the data's centre) or a projected system, such as EPSG:32637\n"
      "  --name   the map's name in its header (8 characters)\n");
  return 2;
}

void OnSignal(int) { qx::import::gStopRequested = true; }

}  // namespace

int main(int argc, char** argv) {
  qx::import::ImportOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "-o" || a == "--output") {
      if (!value(o.outDir)) return Usage();
    } else if (a == "--style") {
      if (!value(o.stylePath)) return Usage();
    } else if (a == "--crs") {
      if (!value(o.crs)) return Usage();
    } else if (a == "--name") {
      if (!value(o.name)) return Usage();
    } else if (a == "-h" || a == "--help") {
      Usage();
      return 0;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      std::fprintf(stderr, "qximport: unknown option %s\n", a.c_str());
      return Usage();
    } else {
      o.sources.push_back(a);
    }
  }
  if (o.outDir.empty() || o.sources.empty()) return Usage();
  const bool osm = std::any_of(o.sources.begin(), o.sources.end(), qx::import::IsOsmSource);
  if (o.stylePath.empty() && osm) {
    o.stylePath = qx::import::FindDefaultStyle(argv[0]);
    if (o.stylePath.empty()) {
      std::fprintf(stderr,
                   "qximport: the default style %s is not beside the program; give one with --style\n",
                   qx::import::kDefaultStyleName);
      return 2;
    }
  }
  o.progress = stderr;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  try {
    const qx::import::ImportSummary s = qx::import::RunImport(o);
    qx::import::PrintSummary(s, stdout);
    std::printf("Wrote %s\n", o.outDir.c_str());
    return 0;
  } catch (const qx::import::Interrupted&) {
    std::fprintf(stderr, "\nqximport: interrupted; %s is left as it was\n", o.outDir.c_str());
    return 130;
  } catch (const qx::import::InputError& e) {
    std::fprintf(stderr, "\nqximport: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "\nqximport: %s\n", e.what());
    return 1;
  }
}
