#include "app/startup.h"

#include <filesystem>

#include "classifier/binary_io.h"
#include "classifier/classify.h"
#include "render/overview_map.h"
#include "view/map_view.h"

namespace qx {
namespace {

constexpr char kMainMapCode[] = "()";
constexpr char kOverviewCode[] = "vv";
constexpr char kNameAttributeCode[] = "09";

std::string WithSlash(std::string dir) {
  if (dir.empty()) return "./";
  if (dir.back() != '/') dir += '/';
  return dir;
}

void SelectFileMode(TMap& map) {
  if (auto* model = dynamic_cast<TFastModel*>(map.Model.get())) model->SetMode(TFastModel::kFileMode);
}

// The loader leaves the tables of a class file it cannot open empty; without the
// class table no object has a class, so its absence is a start-up error.
void RequireClassTable(const std::string& classifierPath) {
  const std::string dat = classifierPath + ".dat";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(dat, ec)) throw FileError(dat, "the classifier's class file is missing");
}

}  // namespace

std::string NotEnoughMemoryMessage() {
  return "Недостаточно памяти. Запустите программу с ключом -N или закройте другие приложения";
}

TStartup::TStartup(TStartupOptions options)
    : programDir_(WithSlash(std::move(options.ProgramDir))), fileMode_(options.FileMode) {}

TStartup::~TStartup() = default;

TClassify* TStartup::Classify() const { return mainMap_ ? mainMap_->Classify : nullptr; }

const TProductClasses& TStartup::ProductClasses() const {
  static const TProductClasses none;
  return mainMap_ ? mainMap_->ProductClasses : none;
}

void TStartup::Run(TCustomMapView& mainView, TCustomMapView& overview) {
  if (ran_) return;
  Load(overview);
  Show(mainView, overview);
}

void TStartup::Load(TCustomMapView& overview) {
  if (ran_) return;
  ran_ = true;

  cityIndex_.LoadFiles(DataBase());

  const std::string classifierPath = ClassifierPath();
  RequireClassTable(classifierPath);

  auto mainMap = std::make_unique<TQXMap>();
  mainMap->CityIndex = &cityIndex_;
  if (fileMode_) SelectFileMode(*mainMap);
  mainMap_ = mainMap.get();
  mainContainer_.RegisterMapType('A', std::move(mainMap), classifierPath);
  TClassify* classify = mainMap_->Classify;
  if (!classify || classify->ClassCount < 0)
    throw FileError(classifierPath + ".dat", "the classifier's class file cannot be read");

  mainMap_->ProductClasses = ResolveProductClasses(*classify);
  const int nameAttr = classify->FindAttr(kNameAttributeCode);
  if (auto* model = mainMap_->FastModel()) model->NameAttribute = std::uint8_t(nameAttr);

  TMapInfo info;
  info.TypeLetter = 'A';
  info.Path = DataBase();
  info.Code = kMainMapCode;
  if (mainContainer_.AddMap(info) < 0) throw StartupError(NotEnoughMemoryMessage());

  auto overviewMap = std::make_unique<TBMPMap>();
  if (fileMode_) SelectFileMode(*overviewMap);
  overviewMap_ = overviewMap.get();
  overviewMap_->NorthToRow = [&overview](double north) { return int(overview.NorthToRow(north)); };
  overviewMap_->EastToColumn = [&overview](double east) { return int(overview.EastToColumn(east)); };
  overviewMap_->Redraw = [&overview] { overview.Redraw(); };
  viewContainer_.RegisterMapType('A', std::move(overviewMap), classifierPath);

  // A refused overview leaves its view empty; the viewer works without it.
  TMapInfo overviewInfo = info;
  overviewInfo.Code = kOverviewCode;
  viewContainer_.AddMap(overviewInfo);
}

void TStartup::Show(TCustomMapView& mainView, TCustomMapView& overview) {
  mainView.MapContainer = &mainContainer_;
  overview.MapContainer = &viewContainer_;
  mainView.UpdateFullExtent();
  overview.UpdateFullExtent();
  overview.SetArea(overview.FullNorthMin, overview.FullEastMin, overview.FullNorthMax, overview.FullEastMax);
  mainView.SetArea(mainView.FullNorthMin, mainView.FullEastMin, mainView.FullNorthMax, mainView.FullEastMax);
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
