/*
 * Builds one world from the seed and the chosen size, then writes it out as a classifier, a main
 * sheet with its city and name indexes, and a coarser overview sheet. Both sheets draw on the same
 * world and classifier and go through WriteSheet, so they differ only in their objects, grid, code
 * and name. The main sheet has to be written before its indexes, because these refer to objects by
 * the positions the writer returns.
 */
#include "tools/demo/generator.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "classifier/binary_io.h"
#include "mapdata/city_index_file.h"
#include "mapdata/data_set.h"
#include "tools/demo/demo_maps.h"

namespace qx::gen {
namespace {

// Folders that already exist are no error, so a data set can be generated again in the same place.
void MakeDir(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) throw FileError(path, "cannot create the folder: " + ec.message());
}

TMapHeader SheetHeader(const char* mapName) {
  TMapHeader h = DefaultHeader();
  // The text fields are zeroed before each copy because memcpy brings no terminator; mapName must
  // fit in MapName.
  h.Creator = {};
  std::memcpy(h.Creator.data(), "qxgen", 5);
  h.MapName = {};
  std::memcpy(h.MapName.data(), mapName, std::strlen(mapName));
  h.ClassifierName = {};
  std::memcpy(h.ClassifierName.data(), "QX", 2);
  // A fixed date rather than the clock keeps the output identical for the same seed.
  h.Year = 2024;
  h.Month = 6;
  h.Day = 1;
  return h;
}

MapStats WriteSheet(const std::string& base, const std::string& code, const char* mapName,
                    const BuiltMap& map, const DemoClassifier& cls, const WorldConfig& cfg,
                    const SheetGrid& grid, std::vector<int>* indexes) {
  MapWriter writer(SheetHeader(mapName));
  // North comes before east here, so height extends the first axis and width the second.
  writer.SetWorldBounds(kNorthOrigin, kEastOrigin, kNorthOrigin + cfg.height, kEastOrigin + cfg.width);
  writer.SetGridBounds(grid.xMin, grid.yMin, grid.xMax, grid.yMax);
  writer.SetClassOrder(cls.DrawOrder());
  MapStats stats;
  for (const MapObject& o : map.objects) {
    stats.vertices += long(o.points.size());
    writer.Add(o);
  }
  std::vector<int> idx = writer.Write(base, code);
  stats.objects = int(map.objects.size());
  std::error_code ec;
  // Measured after Write, once the data file has been written.
  stats.dataBytes = std::filesystem::file_size(DataFileName(base, code), ec);
  if (indexes) *indexes = std::move(idx);
  return stats;
}

}  // namespace

GenerateStats Generate(const std::string& dir, const GenerateOptions& options) {
  const WorldConfig cfg = options.size == DataSize::Small ? WorldConfig::Small() : WorldConfig::Full();
  const World world = BuildWorld(cfg, options.seed);
  const DemoClassifier cls;
  for (const std::string& folder : DataSetFolders()) MakeDir(dir + "/" + folder);
  WriteClassifier(dir + "/" + kClassifierBase, cls.Data());

  GenerateStats stats;
  stats.classes = int(cls.Data().classes.size());
  const std::string base = dir + "/" + kDataBase;
  // The main sheet spans the whole int16 range on its long axis; both axes have the same metres per unit.
  const SheetGrid mainGrid{-32000, -24000, 32000, 24000, cfg.width, cfg.height};
  const BuiltMap mainMap = BuildMainMap(world, cls, mainGrid, 32000);
  std::vector<int> indexes;
  stats.main = WriteSheet(base, kMainMapCode, "qx", mainMap, cls, cfg, mainGrid, &indexes);
  const CityIndexData city = BuildCityIndex(world, mainMap, indexes);
  WriteCityIndex(base, city.first, city.entries, city.names);
  WriteNameIndex(base + kNameIndexExtension, BuildNameIndex(world, mainMap, cls, mainGrid, indexes));
  stats.settlements = int(world.settlements.size());
  stats.cityNames = int(city.names.size()) - 1;

  // At the full size a unit is 400000 / 8000 = 50 m here, against 400000 / 64000 = 6.25 m on the
  // main sheet.
  const SheetGrid overviewGrid{0, 0, 8000, 6000, cfg.width, cfg.height};
  const BuiltMap overview = BuildOverviewMap(world, cls, overviewGrid);
  stats.overview = WriteSheet(base, kOverviewMapCode, "qx-vv", overview, cls, cfg, overviewGrid, nullptr);
  return stats;
}

}  // namespace qx::gen
