#include "app/data_folder.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "classifier/classifier_files.h"
#include "control/map_control.h"
#include "mapdata/data_set.h"
#include "mapdata/map_header.h"
#include "mapdata/map_layer.h"
#include "view/map_view.h"

namespace qx {
namespace {

std::string WithSlash(std::string dir) {
  if (dir.empty()) return "./";
  if (dir.back() != '/') dir += '/';
  return dir;
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The view lets go of every sheet of its container; the container may go next.
void Detach(TCustomMapView& view) {
  if (view.CurrentMap && view.CurrentMap->Model) view.CurrentMap->Model->SetActive(false);
  view.CurrentMap = nullptr;
  view.CurrentMapIndex = -1;
  view.HighlightMapIndex = -1;
  view.HighlightObjectIndex = -1;
  view.MapContainer = nullptr;
}

}  // namespace

bool HoldsDataSet(const std::string& dir) {
  const std::string d = WithSlash(dir);
  return IsFile(d + kClassifierBase + kClassTableExt) && IsFile(ObjectFileName(d + kDataBase, kMainMapCode));
}

namespace {

// How many of a data set's folders (class/, data/) dir holds.
int DataSetFolderCount(const std::string& dir) {
  std::error_code ec;
  const std::string d = WithSlash(dir);
  int n = 0;
  for (const std::string& folder : DataSetFolders()) n += std::filesystem::is_directory(d + folder, ec);
  return n;
}

}  // namespace

bool LooksLikeDataSet(const std::string& dir) {
  return DataSetFolderCount(dir) == int(DataSetFolders().size());
}

bool LacksDataSetFolders(const std::string& dir) { return DataSetFolderCount(dir) == 0; }

std::string NoDataSetMessage(const std::string& dir) {
  std::string d = dir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d + ": в папке нет набора данных карты (нет class/ и data/)";
}

std::string InstalledDemoDir(const std::string& exeDir) {
  namespace fs = std::filesystem;
  const fs::path demo = (fs::path(WithSlash(exeDir)) / ".." / "share" / "qxview" / "demo").lexically_normal();
  return WithSlash(demo.string());
}

std::string ResolveDataFolder(const std::string& exeDir, const std::string& lastFolder) {
  if (HoldsDataSet(exeDir)) return exeDir;
  if (!lastFolder.empty() && HoldsDataSet(lastFolder)) return WithSlash(lastFolder);
  const std::string demo = InstalledDemoDir(exeDir);
  if (HoldsDataSet(demo)) return demo;
  return exeDir;
}

std::string DataSetName(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  if (f.empty() || f == ".") {
    std::error_code ec;
    f = std::filesystem::current_path(ec).string();
  }
  const std::string name = std::filesystem::path(f).filename().string();
  return name.empty() ? f : name;
}

TDataSetSwitch::TDataSetSwitch(std::unique_ptr<TStartup>& current, TCustomMapView& mainView,
                               TCustomMapView& overview, TCustomMapControl& control)
    : current_(current), mainView_(mainView), overview_(overview), control_(control) {}

void TDataSetSwitch::Open(const std::string& folder) {
  // A folder that vanished or was never a data set is named as such, not by the first
  // file the loading would miss.
  if (!LooksLikeDataSet(folder)) throw std::runtime_error(NoDataSetMessage(folder));
  TStartupOptions options;
  options.ProgramDir = folder;
  options.FileMode = current_ ? current_->FileMode() : false;
  auto next = std::make_unique<TStartup>(std::move(options));
  next->Load();  // raises with the old data set untouched

  // Everything that points into the old data set lets go before it is freed.
  control_.SelectFound(-1);
  control_.ClearHistory();
  Detach(mainView_);
  Detach(overview_);
  std::unique_ptr<TStartup> old = std::exchange(current_, std::move(next));
  current_->Show(mainView_, overview_);
  if (OnSwitched) OnSwitched();
  old.reset();
}

}  // namespace qx
