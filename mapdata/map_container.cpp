#include "mapdata/map_container.h"

#include "classifier/classify_registry.h"
#include "classifier/cp1251.h"

namespace qx {

TMapTypeData::TMapTypeData(std::unique_ptr<TMap> map, char letter, const std::string& classifierPath)
    : map_(std::move(map)), letter_(letter) {
  classify_ = ClassifyRegistry().AcquireClassify(classifierPath);
  if (map_) map_->Classify = classify_;
}

TMapTypeData::~TMapTypeData() {
  if (map_) map_->Classify = nullptr;
  map_.reset();
  if (classify_) ClassifyRegistry().ReleaseClassify(classify_);
}

TMapContainer::~TMapContainer() = default;

void TMapContainer::RegisterMapType(char letter, std::unique_ptr<TMap> map,
                                    const std::string& classifierPath) {
  types_.push_back(std::make_unique<TMapTypeData>(std::move(map), letter, classifierPath));
}

TMapTypeData* TMapContainer::FindType(char letter) const {
  for (const auto& t : types_)
    if (t->TypeLetter() == letter) return t.get();
  return nullptr;
}

TMap* TMapContainer::FindMapType(char letter) const {
  TMapTypeData* t = FindType(letter);
  return t ? t->Map() : nullptr;
}

bool TMapContainer::GetMapInfo(int index, TMapInfo& info) const {
  if (index < 0 || index >= MapCount()) return false;
  info = maps_.Record(index);
  return true;
}

namespace {

// Points the layer's store at the map's files, opens it and reads its summary.
void OpenOnLayer(TMap& map, const TMapInfo& info) {
  map.Model->SetFileName(info.Path, info.Code);
  map.Model->SetActive(true);
  map.Model->GetInfo(map.Info);
}

}  // namespace

bool TMapContainer::Holds(const TMapInfo& info) const {
  for (int i = 0; i < MapCount(); ++i) {
    const TMapInfo& m = maps_.Record(i);
    if (m.TypeLetter == info.TypeLetter && EqualNoCaseCp1251(m.Path, info.Path) &&
        EqualNoCaseCp1251(m.Code, info.Code))
      return true;
  }
  return false;
}

int TMapContainer::Store(TMapInfo& info, int position) {
  if (info.NorthMin == info.NorthMax || info.EastMin == info.EastMax) return -1;
  if (OnInsertMap) OnInsertMap(info, position);
  const int at = maps_.InsertRecord(info, position);
  if (at >= 0) opened_.insert(opened_.begin() + at, kNotYet);
  return at;
}

int TMapContainer::InsertMap(TMapInfo& info, int position) {
  if (position < 0 || position > MapCount()) return -1;
  if (Holds(info)) return -1;
  TMap* map = FindMapType(info.TypeLetter);
  if (!map || !map->Model) return -1;
  OpenOnLayer(*map, info);
  info.NorthMin = float(map->Info.NorthMin);
  info.EastMin = float(map->Info.EastMin);
  info.NorthMax = float(map->Info.NorthMax);
  info.EastMax = float(map->Info.EastMax);
  return Store(info, position);
}

int TMapContainer::AddSheet(TMapInfo& info) {
  if (Holds(info)) return -1;
  TMap* map = FindMapType(info.TypeLetter);
  if (!map || !map->Model) return -1;
  return Store(info, MapCount());
}

bool TMapContainer::PrepareMap(int index, TMap*& map) {
  if (index < 0 || index >= MapCount()) return false;
  const TMapInfo& info = maps_.Record(index);
  TMap* layer = FindMapType(info.TypeLetter);
  if (!layer || !layer->Model) return false;
  layer->DrawMode = info.DrawMode;
  layer->ScaleLo = info.ScaleLo;
  layer->ScaleHi = info.ScaleHi;
  TOpened& opened = opened_[std::size_t(index)];
  if (opened == kLeftOut) return false;
  if (opened == kNotYet && OnFirstOpenFailed) {
    try {
      OpenOnLayer(*layer, info);
    } catch (const DataError& e) {
      opened = kLeftOut;
      OnFirstOpenFailed(info, e);
      return false;
    }
  } else {
    OpenOnLayer(*layer, info);
  }
  const int gridHeight = int(layer->Info.GridYMax) - int(layer->Info.GridYMin);
  const int gridWidth = int(layer->Info.GridXMax) - int(layer->Info.GridXMin);
  // A grid without extent would make both scales a division by zero.
  if (gridHeight == 0 || gridWidth == 0) return false;
  layer->NorthScale = (layer->Info.NorthMax - layer->Info.NorthMin) / gridHeight;
  layer->EastScale = (layer->Info.EastMax - layer->Info.EastMin) / gridWidth;
  if (opened == kNotYet) {
    opened = kOpened;
    if (OnFirstOpen) OnFirstOpen(info, *layer);
  }
  map = layer;
  return true;
}

}  // namespace qx
