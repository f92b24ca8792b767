#include "render/map_render_job.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "classifier/classify.h"
#include "mapdata/map_container.h"
#include "mapdata/map_layer.h"
#include "render/symbols.h"

namespace qx {

namespace {

// Symbol enlargement for the printer, switched off again however the drawing ends.
class TSymbolScalingScope {
public:
  TSymbolScalingScope(TClassify* classify, bool on, int pixelsPerInch)
      : classify_(on ? classify : nullptr), ppi_(pixelsPerInch) {
    if (classify_) SetSymbolScaling(*classify_, true, ppi_);
  }
  ~TSymbolScalingScope() {
    if (classify_) SetSymbolScaling(*classify_, false, ppi_);
  }
  TSymbolScalingScope(const TSymbolScalingScope&) = delete;
  TSymbolScalingScope& operator=(const TSymbolScalingScope&) = delete;

private:
  TClassify* classify_;
  int ppi_;
};

// The class a layer draws alone, set back however the drawing ends.
class TOnlyClassScope {
public:
  explicit TOnlyClassScope(TMap& layer) : layer_(layer), saved_(layer.DrawOnlyClass) {
    layer_.DrawOnlyClass = -1;
  }
  ~TOnlyClassScope() { layer_.DrawOnlyClass = saved_; }
  TOnlyClassScope(const TOnlyClassScope&) = delete;
  TOnlyClassScope& operator=(const TOnlyClassScope&) = delete;

private:
  TMap& layer_;
  int saved_;
};

// The place of every class in a sheet's class table (its first run), -1 where absent.
std::array<int, 256> ClassPlaces(const TMapHeader& header) {
  std::array<int, 256> place;
  place.fill(-1);
  for (int p = 0; p < int(header.ClassTable.size()); ++p) {
    int& at = place[header.ClassTable[std::size_t(p)].ClassIndex];
    if (at < 0) at = p;
  }
  return place;
}

}  // namespace

TMapRenderJob::TMapRenderJob(TMapContainer& container, TRenderHost& host, TCanvas& canvas,
                             TCaptionList& captions, TCaptionLog* log, TBandPainter& bands)
    : container_(container), host_(host), canvas_(canvas), captions_(captions), log_(log), bands_(bands) {}

void TMapRenderJob::Run(const TRenderSettings& settings) {
  settings_ = settings;
  current_ = -1;
  currentMap_ = nullptr;
  captions_.Clear();
  if (!settings_.Printing) {
    for (const TRect& r : settings_.CaptionKeepOut)
      if (!r.IsEmpty()) captions_.KeepOut(r);
    // A part of the picture knows nothing of the names around it: none may cross its edge.
    const TRect& clip = settings_.Clip;
    if (clip.Left > 0 || clip.Top > 0 || clip.Right < settings_.Width || clip.Bottom < settings_.Height)
      captions_.WholeOnly();
    captions_.BeginPicturePaint(clip);
  }
  if (log_) log_->Clear();
  if (RunClassByClass()) {
    host_.ShowProgress();
  } else {
    RunSheetBySheet();
  }
  captions_.Clear();
  captions_.EndPicturePaint();
}

TMap* TMapRenderJob::MakeCurrent(int index) {
  currentMap_ = host_.MakeSheetCurrent(index);
  current_ = currentMap_ ? index : -1;
  return currentMap_;
}

TPoint TMapRenderJob::SheetDot(const TMapInfo& info) const {
  return host_.WorldToPixel((double(info.NorthMin) + info.NorthMax) / 2,
                            (double(info.EastMin) + info.EastMax) / 2);
}

bool TMapRenderJob::Meets(const TMapInfo& info) const {
  return info.Meets(settings_.South, settings_.West, settings_.North, settings_.East);
}

void TMapRenderJob::Pass(const std::function<void()>& draw) {
  if (settings_.Printing)
    draw();
  else
    bands_.Paint(canvas_, draw, [this] { return host_.ContinuePainting(); });
}

void TMapRenderJob::DrawSheet(TMap& sheet, bool withCaptions) {
  // The captions go down with the last sheet of the container, in the same banded pass:
  // a pass of their own costs the bands' set-up once more.
  auto draw = [&] {
    sheet.DrawMap();
    if (withCaptions && host_.StillPainting()) {
      captions_.DrawAll(canvas_, log_);
      captions_.Clear();
    }
  };
  TSymbolScalingScope scaling(sheet.Classify, settings_.Printing, canvas_.PixelsPerInch());
  if (sheet.DrawMode != 2) Pass(draw);
}

void TMapRenderJob::RunSheetBySheet() {
  TMapInfo info;
  const int count = container_.MapCount();
  for (int i = 0; i < count; ++i) {
    if (!host_.ContinuePainting()) break;
    if (!container_.GetMapInfo(i, info) || !Meets(info)) continue;
    TMap* map = container_.FindMapType(info.TypeLetter);
    if (!map) continue;
    map->Info.NorthMin = info.NorthMin;
    map->Info.EastMin = info.EastMin;
    map->Info.NorthMax = info.NorthMax;
    map->Info.EastMax = info.EastMax;
    map->ScaleLo = info.ScaleLo;
    map->ScaleHi = info.ScaleHi;
    if (!info.DrawnAt(settings_.ScaleDenominator)) {
      // Not meant for this scale: one dot marks where the sheet lies.
      const TPoint dot = SheetDot(info);
      canvas_.SetPixel(dot.x, dot.y, clBlack);
      continue;
    }
    // Only a sheet about to be drawn moves the store: one outside its scale range leaves
    // the sheet open before as it is.
    if (map->Model) map->Model->SetFileName(info.Path, info.Code);
    if (!host_.CanDrawSheet()) continue;
    TMap* current = MakeCurrent(i);
    if (!current) continue;
    DrawSheet(*current, i == count - 1);
    // Let the user see the map grow sheet by sheet.
    host_.ShowProgress();
  }
  // Names over every object of every sheet, in the order their objects were drawn,
  // when the last sheet was not drawn.
  if (!captions_.Empty() && host_.StillPainting()) {
    Pass([this] { captions_.DrawAll(canvas_, log_); });
    host_.ShowProgress();
  }
}

TMap* TMapRenderJob::SheetsOfOneLayer(std::vector<int>& candidates, std::vector<TPoint>& dots) {
  TMap* layer = nullptr;
  TMapInfo info;
  for (int i = 0; i < container_.MapCount(); ++i) {
    if (!container_.GetMapInfo(i, info) || !Meets(info)) continue;
    TMap* map = container_.FindMapType(info.TypeLetter);
    if (!map) continue;
    if (!info.DrawnAt(settings_.ScaleDenominator)) {
      dots.push_back(SheetDot(info));
      continue;
    }
    if (layer && map != layer) return nullptr;
    layer = map;
    candidates.push_back(i);
  }
  return layer;
}

TMapRenderJob::Probe TMapRenderJob::OpenClassSheets(TMap& layer, const std::vector<int>& candidates,
                                                    std::vector<ClassSheet>& sheets,
                                                    std::array<int, 256>& place) {
  bool placed = false;
  const int classCount = layer.Classify->ClassTableCount();
  TMapInfo info;
  for (int i : candidates) {
    if (!host_.ContinuePainting()) return Probe::kCancelled;
    container_.GetMapInfo(i, info);
    layer.Model->SetFileName(info.Path, info.Code);
    if (!host_.CanDrawSheet()) continue;
    TMap* current = MakeCurrent(i);
    if (!current || current->DrawMode == 2) continue;
    auto* model = dynamic_cast<TFastModel*>(current->Model.get());
    if (!model) return Probe::kSheetBySheet;
    if (!placed) {
      place = ClassPlaces(model->Header());
      placed = true;
    }
    // Drawing class by class moves the store between the sheets many times: only a store
    // that keeps every one of them (whole, or in file mode what opening checked) can do
    // that without reading and checking them again.
    if (model->SheetCache().Budget() == 0) return Probe::kSheetBySheet;
    ClassSheet sheet{i, {}};
    int last = -1;
    for (const TClassRange& run : model->ClassRuns(classCount)) {
      const int at = place[run.ClassIndex];
      if (at <= last) return Probe::kSheetBySheet;  // another order, or a class in two runs
      last = at;
      sheet.classes.push_back(run.ClassIndex);
    }
    sheets.push_back(std::move(sheet));
  }
  return Probe::kClassByClass;
}

bool TMapRenderJob::AllLoaded(const TMap& layer, const std::vector<ClassSheet>& sheets) {
  if (sheets.size() < 2) return true;
  const auto* model = dynamic_cast<const TFastModel*>(layer.Model.get());
  TMapInfo info;
  for (const ClassSheet& sheet : sheets) {
    container_.GetMapInfo(sheet.index, info);
    const std::string path = ObjectFileName(info.Path, info.Code);
    if (sheet.index != current_ && (!model || !model->SheetCache().Holds(path))) return false;
  }
  return true;
}

std::vector<TMapRenderJob::ClassStep> TMapRenderJob::ClassSteps(const TMap& layer,
                                                                const std::vector<ClassSheet>& sheets,
                                                                const std::array<int, 256>& place) const {
  // Classes that the filter hides or that are not meant for this scale are left out here
  // already, which saves opening their sheets for nothing.
  std::vector<ClassStep> steps;
  for (int k = 0; k < int(sheets.size()); ++k) {
    for (std::uint8_t c : sheets[std::size_t(k)].classes) {
      TClassRecord rec;
      if (!layer.Classify->Shown(c) || !layer.Classify->GetClass(c, rec)) continue;
      if (settings_.ScaleNumber < rec.MinScale || settings_.ScaleNumber > rec.MaxScale) continue;
      steps.push_back({place[c], k, c});
    }
  }
  std::stable_sort(steps.begin(), steps.end(),
                   [](const ClassStep& a, const ClassStep& b) { return a.place < b.place; });
  return steps;
}

bool TMapRenderJob::RunClassByClass() {
  std::vector<int> candidates;
  std::vector<TPoint> dots;
  TMap* layer = SheetsOfOneLayer(candidates, dots);
  if (!layer || candidates.size() < 2 || !layer->UsesDrawOrder() || !layer->Classify || !layer->Model)
    return false;

  // Each sheet's class runs, all of them in the order of one class table: then drawing
  // each class over every sheet before the next gives the picture of one sheet, where
  // drawing sheet after sheet would let a detail sheet's fills cover the borders and
  // settlements of the sheet under it.
  std::vector<ClassSheet> sheets;
  std::array<int, 256> place{};
  switch (OpenClassSheets(*layer, candidates, sheets, place)) {
    case Probe::kCancelled: return true;
    case Probe::kSheetBySheet: return false;
    case Probe::kClassByClass: break;
  }
  if (!AllLoaded(*layer, sheets)) return false;
  for (const TPoint& d : dots) canvas_.SetPixel(d.x, d.y, clBlack);
  const std::vector<ClassStep> steps = ClassSteps(*layer, sheets, place);

  auto draw = [&] {
    TOnlyClassScope only(*layer);
    for (const ClassStep& step : steps) {
      if (!host_.StillPainting()) return;
      const int index = sheets[std::size_t(step.sheet)].index;
      if (current_ != index && !MakeCurrent(index)) continue;
      currentMap_->DrawOnlyClass = step.classIndex;
      currentMap_->DrawMap();
    }
    layer->DrawOnlyClass = -1;
    if (host_.StillPainting()) captions_.DrawAll(canvas_, log_);
  };
  TSymbolScalingScope scaling(layer->Classify, settings_.Printing, canvas_.PixelsPerInch());
  Pass(draw);
  return true;
}

}  // namespace qx
