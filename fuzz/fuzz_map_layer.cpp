// The map layer's descriptions: a map pair from a bundle, with the demo classifier
// whose attribute table (".atn") and value texts (".acd") the bundle may replace, on
// the main map's layer with a city index from the bundle or the demo set. Every
// object is selected, described and asked whether it may be drawn and located.
#include <cstdint>
#include <string>
#include <vector>

#include "app/city_index.h"
#include "classifier/classify.h"
#include "fuzz/fuzz_input.h"
#include "mapdata/map_container.h"
#include "render/product_map.h"

using namespace qx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bundle files = fuzz::DemoFiles();
  files.erase(DataSetFileName(DataSetFile::MainObjects));
  files.erase(DataSetFileName(DataSetFile::MainData));
  for (auto& [name, bytes] : fuzz::ReadBundle(data, size))
    for (DataSetFile f : {DataSetFile::MainObjects, DataSetFile::MainData, DataSetFile::AttrTable,
                          DataSetFile::ValueTexts, DataSetFile::CityIndex, DataSetFile::CityNames})
      if (name == DataSetFileName(f)) files[name] = std::move(bytes);
  const auto dir = fuzz::FreshFolder("layer");
  fuzz::WriteFiles(dir, files);
  const std::string base = (dir / kDataBase).string();

  TCityIndex cities;
  try {
    cities.LoadFiles(base);
  } catch (const DataError&) {
  }
  TMapContainer container;
  auto layer = std::make_unique<TQXMap>();
  TQXMap* map = layer.get();
  map->CityIndex = &cities;
  try {
    container.RegisterMapType('A', std::move(layer), (dir / kClassifierBase).string());
    if (!map->Classify) return 0;
    map->ProductClasses = ResolveProductClasses(*map->Classify);
    if (auto* model = map->FastModel()) model->NameAttribute = std::uint8_t(map->Classify->FindAttr("09"));
    TMapInfo info;
    info.Path = base;
    info.Code = kMainMapCode;
    if (container.AddMap(info) < 0) return 0;
  } catch (const DataError&) {
    return 0;
  }
  TMap* prepared = nullptr;
  if (!container.PrepareMap(0, prepared)) return 0;
  std::size_t lines = 0;
  for (int k = 0; k < map->Info.ObjectCount; ++k) {
    map->SelectObject(k);
    std::vector<std::string> text;
    map->GetAttributeText(text);
    lines += text.size() + map->CanLocate() + map->CanDraw();
  }
  return lines == std::size_t(-1);
}
