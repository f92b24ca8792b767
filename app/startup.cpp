#include "app/startup.h"

#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include "classifier/binary_io.h"
#include "classifier/classifier_files.h"
#include "classifier/classify.h"
#include "mapdata/credit_file.h"
#include "mapdata/load_check.h"
#include "mapdata/load_check_sheets.h"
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

namespace {

// One load of the data set in programDir into a set of its own: touches nothing else,
// so that it may run on a thread while the window builds itself.
class TDataSetLoader {
public:
  TDataSetLoader(std::string programDir, bool fileMode)
      : programDir_(std::move(programDir)), fileMode_(fileMode) {}

  std::unique_ptr<TLoadedDataSet> Load() {
    try {
      set_ = std::make_unique<TLoadedDataSet>();
      LoadFiles();
      return std::move(set_);
    } catch (const std::bad_alloc&) {
      set_.reset();
      // The one failure the memory message was made for.
      throw StartupError(NotEnoughMemoryMessage());
    }
  }

private:
  std::string DataBase() const { return programDir_ + kDataBase; }
  std::string ClassifierPath() const { return programDir_ + kClassifierBase; }
  void LoadFiles();
  // Adds one detail sheet the start-up's check kept to the main map by its header.
  void AddDetailSheet(const std::string& base, const TDetailSheet& sheet);
  // Has what a view finds when it first opens a detail sheet told in sheetReports.
  void WatchFirstOpenings(const std::string& classifierPath);
  // The set's coordinate system: a damaged one is told, and the map read in metres only.
  void LoadCoordinateSystem();
  // The name index, checked against the sheets kept: a damaged one is told and not used.
  void LoadNames(TFastModel& mainModel, const std::vector<TDetailSheet>& sheets);

  const std::string programDir_;
  const bool fileMode_;
  std::unique_ptr<TLoadedDataSet> set_;
};

void TDataSetLoader::LoadFiles() {
  TLoadedDataSet& set = *set_;
  TLoadReport& report = set.report;

  set.cityIndex.LoadFiles(DataBase());
  report.Append(set.cityIndex.LoadReports());

  // A credit that cannot be read is told, and the map shown without it.
  try {
    set.credits = ReadCreditFile(DataBase() + kCreditFileExtension);
  } catch (const DataError& e) {
    DamageReport r = e.report();
    r.loss = Loss::File;
    report.Add(r);
  }

  LoadCoordinateSystem();

  const std::string classifierPath = ClassifierPath();
  RequireClassTable(classifierPath);
  auto mainMap = std::make_unique<TQXMap>();
  mainMap->CityIndex = &set.cityIndex;
  if (fileMode_) SelectFileMode(*mainMap);
  TQXMap& main = *mainMap;
  set.mainContainer.RegisterMapType('A', std::move(mainMap), classifierPath);
  set.mainMap = &main;
  TClassify* classify = main.Classify;
  if (!classify || classify->ClassCount < 0)
    throw DataError(classifierPath + kClassTableExt, Damage::NotFound,
                    "без таблицы классов карту не нарисовать");
  report.Append(classify->LoadReports);

  main.ProductClasses = ResolveProductClasses(*classify);
  // Damaged drawing rules are told, and the map drawn by the classifier alone.
  TDrawRulesLoad rules = LoadDrawRules(classifierPath);
  if (rules.Damage) report.Add(*rules.Damage);
  if (rules.Rules) {
    set.drawRules = std::make_unique<TLabelRules>(std::move(*rules.Rules), *classify);
    main.Rules = set.drawRules.get();
  }
  const int nameAttr = classify->FindAttr(kNameAttributeCode);
  if (auto* model = main.FastModel()) model->NameAttribute = std::uint8_t(nameAttr);

  TMapInfo info;
  info.TypeLetter = 'A';
  info.Path = DataBase();
  info.Code = kMainMapCode;
  TFastModel& mainModel = OpenChecked(main, info.Path, info.Code);
  ValidateSheetScaleRange(mainModel.Header(), mainModel.ObjectPath());
  TakeScaleRange(info, mainModel.Header());
  set.closestScale = ClosestScale(mainModel.Header());
  if (set.mainContainer.AddMap(info) < 0) throw NoExtent(mainModel.ObjectPath());
  report.Append(MapLoadReports(mainModel, classify, classifierPath, true));
  // In file mode the sheets kept are their checked headers and entries, the objects
  // still read on demand: the paint walks them class by class as memory mode does.
  mainModel.SetSheetCacheBudget(kSheetCacheBytes);
  TDetailSheetCheck sheets = CheckDetailSheets(info.Path, &mainModel.Header(), classify, classifierPath);
  report.Append(sheets.Reports);
  for (const TDetailSheet& sheet : sheets.Kept) AddDetailSheet(info.Path, sheet);
  set.closestScale = sheets.ClosestScale;
  WatchFirstOpenings(classifierPath);
  LoadNames(mainModel, sheets.Kept);

  auto overviewMap = std::make_unique<TBMPMap>();
  if (fileMode_) SelectFileMode(*overviewMap);
  TBMPMap& overview = *overviewMap;
  set.viewContainer.RegisterMapType('A', std::move(overviewMap), classifierPath);
  set.overviewMap = &overview;

  // A refused overview leaves its view empty; the viewer works without it, and says so.
  TMapInfo overviewInfo = info;
  overviewInfo.Code = kOverviewMapCode;
  overviewInfo.ScaleLo = overviewInfo.ScaleHi = 0;
  try {
    TFastModel& model = OpenChecked(overview, overviewInfo.Path, overviewInfo.Code);
    if (set.viewContainer.AddMap(overviewInfo) < 0) throw NoExtent(model.ObjectPath());
    report.Append(MapLoadReports(model, classify, classifierPath, false));
  } catch (const DataError& e) {
    report.Add(OverviewSkipped(e));
    if (auto* model = overview.FastModel()) model->SetFileName({}, {});
  }
}

void TDataSetLoader::LoadCoordinateSystem() {
  TCoordinateSystemLoad crs = qx::LoadCoordinateSystem(DataBase());
  set_->geo = std::move(crs.Geo);
  if (crs.Damage) set_->report.Add(*crs.Damage);
}

void TDataSetLoader::LoadNames(TFastModel& mainModel, const std::vector<TDetailSheet>& sheets) {
  std::vector<DamageReport> damage;
  set_->names = LoadNameIndex(DataBase(), mainModel.Header(), mainModel.ObjectCount(), sheets, damage);
  set_->namesDamaged = !damage.empty();
  set_->report.Append(damage);
  if (set_->names.Empty()) return;
  set_->nameSearch = std::make_unique<TNameSearch>(set_->names);
  set_->objectNames = std::make_unique<TObjectNames>(set_->names);
  set_->mainMap->Names = set_->objectNames.get();
}

void TDataSetLoader::AddDetailSheet(const std::string& base, const TDetailSheet& kept) {
  // Only the header and the entries were read; the main map's store opens the sheet
  // whole when a view first needs it.
  const TMapHeader& h = kept.header;
  TMapInfo sheet;
  sheet.TypeLetter = 'A';
  sheet.Path = base;
  sheet.Code = kept.code;
  sheet.NorthMin = float(h.NorthMin);
  sheet.EastMin = float(h.EastMin);
  sheet.NorthMax = float(h.NorthMax);
  sheet.EastMax = float(h.EastMax);
  TakeScaleRange(sheet, h);
  if (set_->mainContainer.AddSheet(sheet) < 0)
    set_->report.Add(DetailSheetSkipped(NoExtent(ObjectFileName(base, kept.code))));
}

void TDataSetLoader::WatchFirstOpenings(const std::string& classifierPath) {
  TLoadedDataSet& set = *set_;
  // The set stays where it was made (only the pointer to it is handed over): the
  // containers' hooks may keep a reference into it.
  TSheetOpenReports& found = set.sheetReports;
  const TClassify* classify = set.mainMap->Classify;
  set.mainContainer.OnFirstOpen = [&found, classify, classifierPath](const TMapInfo& info, TMap& map) {
    // The country sheet was checked whole at start-up.
    auto* model = dynamic_cast<TFastModel*>(map.Model.get());
    if (!model || info.Code == kMainMapCode) return;
    found.Add(SheetDataReports(*model, classify, classifierPath));
  };
  set.mainContainer.OnFirstOpenFailed = [&found](const TMapInfo&, const DataError& e) {
    found.Add({DetailSheetSkipped(e)});
  };
}

}  // namespace

TStartup::TStartup(TStartupOptions options)
    : programDir_(WithSlash(std::move(options.ProgramDir))), fileMode_(options.FileMode) {
  if (options.ReadAhead) {
    ran_ = true;
    // The thread gets its own copies of what it reads by: nothing of this start-up is
    // within its reach.
    // Without a thread to spare (the system refused one) the set loads on this one, later.
    try {
      loading_ = std::async(std::launch::async, [loader = TDataSetLoader(programDir_, fileMode_)]() mutable {
        return loader.Load();
      });
    } catch (const std::system_error&) {
      ran_ = false;
    }
  }
}

TStartup::~TStartup() = default;

TClassify* TStartup::Classify() const { return MainMap() ? MainMap()->Classify : nullptr; }

const TProductClasses& TStartup::ProductClasses() const {
  static const TProductClasses none;
  return MainMap() ? MainMap()->ProductClasses : none;
}

void TStartup::Run(TCustomMapView& mainView, TCustomMapView& overview) {
  if (shown_) return;
  shown_ = true;
  Load();
  Show(mainView, overview);
}

void TStartup::Load() {
  if (loading_.valid()) {
    loaded_ = std::exchange(loading_, {}).get();  // raises what the load raised
    return;
  }
  if (ran_) return;
  ran_ = true;
  loaded_ = TDataSetLoader(programDir_, fileMode_).Load();
}

double TStartup::MainViewLimit() const { return ClosestViewExtent(MainMap() ? Loaded().closestScale : 0); }

void TStartup::Show(TCustomMapView& mainView, TCustomMapView& overview) {
  TLoadedDataSet& set = Loaded();
  if (set.overviewMap) {
    set.overviewMap->NorthToRow = [&overview](double north) { return int(overview.NorthToRow(north)); };
    set.overviewMap->EastToColumn = [&overview](double east) { return int(overview.EastToColumn(east)); };
    set.overviewMap->Redraw = [&overview] { overview.Redraw(); };
  }
  // How close the main view may go is the data set's to say; the overview keeps its own.
  mainView.ViewLimit = MainViewLimit();
  mainView.MapContainer = &set.mainContainer;
  overview.MapContainer = &set.viewContainer;
  mainView.UpdateFullExtent();
  overview.UpdateFullExtent();
  overview.SetArea(overview.FullNorthMin, overview.FullEastMin, overview.FullNorthMax, overview.FullEastMax);
  mainView.SetArea(mainView.FullNorthMin, mainView.FullEastMin, mainView.FullNorthMax, mainView.FullEastMax);
}

void TSheetOpenReports::Add(const std::vector<DamageReport>& reports) {
  if (reports.empty()) return;
  pending_.Append(reports);
  if (OnFound) OnFound();
}

TLoadReport TSheetOpenReports::Take() { return std::exchange(pending_, {}); }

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
