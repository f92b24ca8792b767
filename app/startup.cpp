#include "app/startup.h"

#include <filesystem>
#include <new>
#include <utility>

#include "classifier/binary_io.h"
#include "classifier/classifier_files.h"
#include "classifier/classify.h"
#include "mapdata/credit_file.h"
#include "mapdata/load_check.h"
#include "render/overview_map.h"
#include "view/map_view.h"

namespace qx {
namespace {

constexpr char kNameAttributeCode[] = "09";

// The scales a sheet's header says it is drawn at.
void TakeScaleRange(TMapInfo& info, const TMapHeader& header) {
  const TSheetScaleRange range = SheetScaleRange(header);
  info.ScaleLo = float(range.Lo);
  info.ScaleHi = float(range.Hi);
}

std::string WithSlash(std::string dir) {
  if (dir.empty()) return "./";
  if (dir.back() != '/') dir += '/';
  return dir;
}

void SelectFileMode(TMap& map) {
  if (auto* model = dynamic_cast<TFastModel*>(map.Model.get())) model->SetMode(TFastModel::kFileMode);
}

// Opens a map's store on its layer ahead of the container, so that a header the
// container could not use is named with its file and field.
TFastModel& OpenChecked(TMap& map, const std::string& base, const std::string& code) {
  auto* model = dynamic_cast<TFastModel*>(map.Model.get());
  if (!model) throw StartupError("the map layer has no object store");
  model->SetFileName(base, code);
  model->SetActive(true);
  ValidateHeaderBounds(model->Header(), model->ObjectPath());
  return *model;
}

// Sheets left for another on the main map's store stay loaded up to this many bytes, so
// that a view moving over a data set of many sheets reads each of them once.
constexpr std::size_t kSheetCacheBytes = std::size_t(256) << 20;

DataError NoExtent(const std::string& file) {
  return DataError(DamageReport{file, "заголовок", "NorthMin..EastMax", Damage::EmptyRange,
                                "границы карты неразличимы в одинарной точности", Loss::File, 1});
}

}  // namespace

std::string NotEnoughMemoryMessage() {
  return "Недостаточно памяти. Запустите программу с ключом -N или закройте другие приложения";
}

TStartup::TStartup(TStartupOptions options)
    : programDir_(WithSlash(std::move(options.ProgramDir))), fileMode_(options.FileMode) {
  if (options.ReadAhead) BeginLoad();
}

TStartup::~TStartup() = default;

TClassify* TStartup::Classify() const { return MainMap() ? mainMap_->Classify : nullptr; }

const TProductClasses& TStartup::ProductClasses() const {
  static const TProductClasses none;
  return MainMap() ? mainMap_->ProductClasses : none;
}

void TStartup::Run(TCustomMapView& mainView, TCustomMapView& overview) {
  if (shown_) return;
  shown_ = true;
  if (loading_.valid())
    std::exchange(loading_, {}).get();  // raises what the load raised
  else
    Load();
  Show(mainView, overview);
}

void TStartup::BeginLoad() {
  if (ran_) return;
  ran_ = true;
  loading_ = std::async(std::launch::async, [this] { LoadOnce(); });
}

void TStartup::Load() {
  if (ran_) return;
  ran_ = true;
  LoadOnce();
}

void TStartup::LoadOnce() {
  try {
    LoadFiles();
  } catch (const std::bad_alloc&) {
    // The one failure the memory message was made for.
    throw StartupError(NotEnoughMemoryMessage());
  }
}

void TStartup::LoadFiles() {
  report_ = {};

  cityIndex_.LoadFiles(DataBase());
  report_.Append(cityIndex_.LoadReports());

  // A credit that cannot be read is told, and the map shown without it.
  credits_.clear();
  try {
    credits_ = ReadCreditFile(DataBase() + kCreditFileExtension);
  } catch (const DataError& e) {
    DamageReport r = e.report();
    r.loss = Loss::File;
    report_.Add(r);
  }

  const std::string classifierPath = ClassifierPath();
  RequireClassTable(classifierPath);
  auto mainMap = std::make_unique<TQXMap>();
  mainMap->CityIndex = &cityIndex_;
  if (fileMode_) SelectFileMode(*mainMap);
  mainMap_ = mainMap.get();
  mainContainer_.RegisterMapType('A', std::move(mainMap), classifierPath);
  TClassify* classify = mainMap_->Classify;
  if (!classify || classify->ClassCount < 0)
    throw DataError(classifierPath + kClassTableExt, Damage::NotFound,
                    "без таблицы классов карту не нарисовать");
  report_.Append(classify->LoadReports);

  mainMap_->ProductClasses = ResolveProductClasses(*classify);
  const int nameAttr = classify->FindAttr(kNameAttributeCode);
  if (auto* model = mainMap_->FastModel()) model->NameAttribute = std::uint8_t(nameAttr);

  TMapInfo info;
  info.TypeLetter = 'A';
  info.Path = DataBase();
  info.Code = kMainMapCode;
  TFastModel& mainModel = OpenChecked(*mainMap_, info.Path, info.Code);
  ValidateSheetScaleRange(mainModel.Header(), mainModel.ObjectPath());
  TakeScaleRange(info, mainModel.Header());
  closestScale_ = ClosestScale(mainModel.Header());
  if (mainContainer_.AddMap(info) < 0) throw NoExtent(mainModel.ObjectPath());
  report_.Append(MapLoadReports(mainModel, classify, classifierPath, true));
  if (!fileMode_) mainModel.SetSheetCacheBudget(kSheetCacheBytes);
  for (const std::string& code : DetailSheetCodes(info.Path)) {
    try {
      AddDetailSheet(info.Path, code);
    } catch (const DataError& e) {
      report_.Add(DetailSheetSkipped(e));
    }
  }

  auto overviewMap = std::make_unique<TBMPMap>();
  if (fileMode_) SelectFileMode(*overviewMap);
  overviewMap_ = overviewMap.get();
  viewContainer_.RegisterMapType('A', std::move(overviewMap), classifierPath);

  // A refused overview leaves its view empty; the viewer works without it, and says so.
  TMapInfo overviewInfo = info;
  overviewInfo.Code = kOverviewMapCode;
  overviewInfo.ScaleLo = overviewInfo.ScaleHi = 0;
  try {
    TFastModel& model = OpenChecked(*overviewMap_, overviewInfo.Path, overviewInfo.Code);
    if (viewContainer_.AddMap(overviewInfo) < 0) throw NoExtent(model.ObjectPath());
    report_.Append(MapLoadReports(model, classify, classifierPath, false));
  } catch (const DataError& e) {
    report_.Add(OverviewSkipped(e));
    if (auto* model = overviewMap_->FastModel()) model->SetFileName({}, {});
  }
}

void TStartup::AddDetailSheet(const std::string& base, const std::string& code) {
  // Only the header and the object entries are read now, on a store of its own: the
  // main map's store opens the sheet whole when a view first needs it.
  TFastModel probe;
  OpenDetailSheet(probe, base, code, true);
  const TMapHeader& h = probe.Header();
  TMapInfo sheet;
  sheet.TypeLetter = 'A';
  sheet.Path = base;
  sheet.Code = code;
  sheet.NorthMin = float(h.NorthMin);
  sheet.EastMin = float(h.EastMin);
  sheet.NorthMax = float(h.NorthMax);
  sheet.EastMax = float(h.EastMax);
  TakeScaleRange(sheet, h);
  if (mainContainer_.AddSheet(sheet) < 0) throw NoExtent(probe.ObjectPath());
  report_.Append(probe.LoadReports());
  // The closest view is the finest any sheet was made for.
  if (const std::uint32_t n = ClosestScale(h); n && (!closestScale_ || n < closestScale_)) closestScale_ = n;
}

double TStartup::MainViewLimit() const { return ClosestViewExtent(mainMap_ ? closestScale_ : 0); }

void TStartup::Show(TCustomMapView& mainView, TCustomMapView& overview) {
  if (overviewMap_) {
    overviewMap_->NorthToRow = [&overview](double north) { return int(overview.NorthToRow(north)); };
    overviewMap_->EastToColumn = [&overview](double east) { return int(overview.EastToColumn(east)); };
    overviewMap_->Redraw = [&overview] { overview.Redraw(); };
  }
  // How close the main view may go is the data set's to say; the overview keeps its own.
  mainView.ViewLimit = MainViewLimit();
  mainView.MapContainer = &mainContainer_;
  overview.MapContainer = &viewContainer_;
  mainView.UpdateFullExtent();
  overview.UpdateFullExtent();
  overview.SetArea(overview.FullNorthMin, overview.FullEastMin, overview.FullNorthMax, overview.FullEastMax);
  mainView.SetArea(mainView.FullNorthMin, mainView.FullEastMin, mainView.FullNorthMax, mainView.FullEastMax);
}

std::string LoadNoticeText(const TLoadReport& report, const std::string& programDir) {
  return report.Summary() + ". Подробности: qxinfo " + programDir;
}

std::string ExecutableDir(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) {
    exe = argv0 ? std::filesystem::path(argv0) : std::filesystem::path();
    exe = std::filesystem::absolute(exe, ec);
  }
  std::string dir = exe.parent_path().string();
  return WithSlash(dir);
}

}  // namespace qx
