#include "tools/import/output.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>

#include "classifier/binary_io.h"
#include "classifier/cp1251.h"
#include "mapdata/city_index_file.h"
#include "mapdata/credit_file.h"
#include "mapdata/crs_file.h"
#include "mapdata/data_set.h"
#include "mapdata/map_writer.h"
#include "mapdata/object_ids.h"
#include "tools/import/errors.h"
#include "tools/import/outdir_rules.h"
#include "tools/import/progress.h"

namespace fs = std::filesystem;

namespace qx::import {

namespace {

// The running import's work folder, for AbandonWorkFolder on the command's main
// thread; the mutex orders the abandoning against the commit.
struct WorkFolderState {
  std::mutex mutex;
  fs::path active;
  bool abandoned = false, committed = false;
};
WorkFolderState& Work() {
  static WorkFolderState state;
  return state;
}

std::string WorkPrefix(const fs::path& out) { return "." + out.filename().string() + ".qximport-"; }

// Removes the work folders of runs on the same OUTDIR whose process is gone (killed,
// or the machine went down); a live one is another import at work.
void RemoveStaleWorkFolders(const fs::path& out) {
  const std::string prefix = WorkPrefix(out);
  std::error_code ec;
  for (fs::directory_iterator it(out.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    std::size_t digits = 0;
    while (digits < rest.size() && digits < 9 && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0) continue;
    const pid_t pid = pid_t(std::stol(rest.substr(0, digits)));
    if (pid == getpid() || (::kill(pid, 0) == 0 || errno != ESRCH)) continue;
    RemoveTree(it->path());
  }
}

}  // namespace

OutputDir::OutputDir(const std::string& out) : OutputDir(out, std::make_unique<DiskSyncer>()) {}

OutputDir::OutputDir(const std::string& out, std::unique_ptr<Syncer> syncer)
    : out_(fs::absolute(out).lexically_normal()), syncer_(std::move(syncer)) {
  if (!out_.has_filename() && out_ != out_.root_path()) out_ = out_.parent_path();  // "map/" or "."
  std::error_code ec;
  // A link to the folder: the set goes where it points, and the link stays.
  if (fs::is_symlink(out_, ec)) {
    const fs::path target = fs::canonical(out_, ec);
    if (ec) throw InputError(out_.string() + ": a link to nowhere: " + ec.message());
    out_ = target;
  }
  CheckOutdir(out_);
  for (fs::path p = out_.parent_path(); !fs::exists(p, ec) && p != p.root_path(); p = p.parent_path())
    made_.insert(made_.begin(), p);
  auto undo = [&] {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) fs::remove(*it, ec);
  };
  for (const fs::path& p : made_)
    if (!fs::create_directory(p, ec) && ec) {
      const std::string why = ec.message();
      undo();
      throw FileError(p.string(), "cannot be made: " + why);
    }
  RemoveStaleWorkFolders(out_);
  temp_ = out_.parent_path() / (WorkPrefix(out_) + std::to_string(getpid()));
  RemoveTree(temp_);
  for (const std::string& sub : DataSetFolders())
    if (!fs::create_directories(temp_ / sub, ec)) {
      const std::string why = ec.message();
      RemoveTree(temp_);
      undo();
      throw FileError(temp_.string(), "cannot create the work folder: " + why);
    }
  std::lock_guard lock(Work().mutex);
  Work().active = temp_;
  Work().abandoned = Work().committed = false;
}

OutputDir::~OutputDir() {
  {
    std::lock_guard lock(Work().mutex);
    if (Work().active == temp_) Work().active.clear();
  }
  RemoveTree(temp_);
  if (committed_) return;
  std::error_code ec;
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) fs::remove(*it, ec);  // when empty
}

void OutputDir::Commit() {
  std::lock_guard lock(Work().mutex);
  if (Work().abandoned) throw Interrupted();
  // Asked again: OUTDIR may have changed while the import ran.
  const OutdirState state = CheckOutdir(out_);
  if (state != OutdirState::New) {
    const auto own = DataSetFolders();
    std::vector<std::string> skip(own.begin(), own.end());
    // Earlier versions left the OSM driver's configuration in the set: not kept.
    skip.insert(skip.end(), {"osmconf.ini", "osmconf-ways.ini"});
    KeepEntries(out_, temp_, skip);
    // The folder keeps its permissions too.
    struct stat st {};
    if (::stat(out_.c_str(), &st) == 0) ::chmod(temp_.c_str(), st.st_mode & 07777);
  }
  SyncTree(temp_, *syncer_);
  // One rename: whenever the import is killed, OUTDIR holds the old set (or none) or the new one.
  if (state == OutdirState::New) {
    std::error_code ec;
    fs::rename(temp_, out_, ec);
    if (ec) throw FileError(out_.string(), "cannot move the data set into place: " + ec.message());
  } else if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, out_.c_str(), RENAME_EXCHANGE) != 0) {
    throw FileError(out_.string(), std::string("cannot be exchanged with the new data set in ") +
                                       temp_.string() + ": " + std::strerror(errno));
  }
  // The work folder holds the old set now, if any.
  Work().committed = committed_ = true;
  // The swap itself, and the entries of the folders made for OUTDIR.
  try {
    syncer_->Sync(out_.parent_path(), true);
    for (const fs::path& p : made_) syncer_->Sync(p.parent_path(), true);
  } catch (const std::exception& e) {
    throw FileError(out_.string(),
                    std::string("holds the new data set, but it may not be on the disk yet: ") + e.what());
  }
  if (state != OutdirState::New && !RemoveTree(temp_)) leftOver_ = temp_.string();
}

bool AbandonWorkFolder() {
  std::lock_guard lock(Work().mutex);
  if (Work().committed) return false;
  Work().abandoned = true;
  if (Work().active.empty()) return true;
  // Renamed first, so that the import's next file cannot land in it; then removed.
  const fs::path gone = Work().active.string() + "-gone";
  std::error_code ec;
  fs::rename(Work().active, gone, ec);
  const fs::path target = ec ? Work().active : gone;
  for (int i = 0; i < 3; ++i) {
    fs::remove_all(target, ec);
    if (!ec) break;
  }
  // The reader's scratch folder beside it (see ScratchDir).
  fs::remove_all(Work().active.string() + "-scratch", ec);
  return true;
}

namespace {

TMapHeader Header(const std::string& name, std::uint32_t closestScale) {
  TMapHeader h = DefaultHeader();
  SetClosestScale(h, closestScale);
  h.Creator = {};
  std::memcpy(h.Creator.data(), "qximport", 8);
  h.ClassifierName = {};
  std::memcpy(h.ClassifierName.data(), "QX", 2);
  h.MapName = {};
  const std::string n = ToCp1251(name.empty() ? "map" : name).substr(0, 8);
  std::memcpy(h.MapName.data(), n.data(), n.size());
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  h.Year = std::uint16_t(tm.tm_year + 1900);
  h.Month = std::uint8_t(tm.tm_mon + 1);
  h.Day = std::uint8_t(tm.tm_mday);
  return h;
}

std::vector<int> WriteSheet(const std::string& base, const std::string& code, const std::string& name,
                            std::uint32_t closestScale, const Grid& g, const ClassifierPlan& plan,
                            const BuiltSheet& sheet, TSheetScaleRange range = {},
                            const SourceIds* ids = nullptr) {
  TMapHeader header = Header(name, closestScale);
  SetSheetScaleRange(header, range);
  MapWriter w(header);
  w.SetWorldBounds(g.northMin, g.eastMin, g.NorthMax(), g.EastMax());
  w.SetGridBounds(g.xMin, g.yMin, g.xMax, g.yMax);
  w.SetClassOrder(plan.DrawOrder());
  for (const MapObject& o : sheet.objects) w.Add(o);
  std::vector<int> index = w.Write(base, code);
  if (ids && sheet.hit.size() == index.size()) {
    const std::size_t written =
        std::size_t(std::count_if(index.begin(), index.end(), [](int i) { return i >= 0; }));
    std::vector<std::uint32_t> byIndex(written, 0);
    for (std::size_t k = 0; k < index.size(); ++k)
      if (index[k] >= 0 && std::size_t(index[k]) < byIndex.size())
        byIndex[std::size_t(index[k])] = ids->Of(sheet.hit[k]);
    WriteObjectIds(ObjectIdFileName(base, code), byIndex);
  }
  return index;
}

// Every settlement object linked to its name.
CityIndexData BuildCityIndex(const BuiltSheet& sheet, const std::vector<int>& finalIndex) {
  std::vector<std::string> names;
  for (const std::string& n : sheet.settlementName)
    if (!n.empty()) names.push_back(n);
  return MakeCityIndex(std::move(names), sheet.settlementName, finalIndex);
}

}  // namespace

std::vector<int> WriteDetailSheet(const OutputDir& out, const std::string& name, const std::string& code,
                                  const Grid& grid, const ClassifierPlan& plan, const BuiltSheet& sheet,
                                  std::uint32_t closestScale, TSheetScaleRange range, const SourceIds* ids) {
  return WriteSheet(out.Temp() + "/" + kDataBase, code, name, closestScale, grid, plan, sheet, range, ids);
}

void RemoveSheet(const OutputDir& out, const std::string& code) {
  const std::string base = out.Temp() + "/" + kDataBase;
  std::error_code ec;
  fs::remove(ObjectFileName(base, code), ec);
  fs::remove(DataFileName(base, code), ec);
  fs::remove(ObjectIdFileName(base, code), ec);
}

std::vector<std::string> SourceCredits(const Style& style, const std::vector<std::string>& sources) {
  if (!style.credits.empty()) return style.credits;
  bool osm = !style.osmLayers.empty() || !style.osmClosedWaysArePolygons.empty();
  for (const std::string& src : sources) {
    std::string lower = src;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    for (const std::string ending : {".osm", ".pbf", ".osm.bz2", ".osm.gz"})
      if (lower.size() >= ending.size() &&
          lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0)
        osm = true;
  }
  if (osm) return {kOsmCredit};
  return {};
}

int WriteDataSet(const OutputDir& out, const std::string& name, const Grid& grid, const ClassifierPlan& plan,
                 const BuiltSheet& main, const BuiltSheet& overview, const DataSetNotes& notes,
                 Progress& progress, std::vector<int>* mainIndexes) {
  progress.Begin("writing", "objects");
  const std::string base = out.Temp() + "/" + kDataBase;
  const std::vector<int> indexes =
      WriteSheet(base, kMainMapCode, name, notes.closestScale, grid, plan, main, {}, notes.ids);
  WriteSheet(base, kOverviewMapCode, name, 0, grid, plan, overview);
  if (!notes.credits.empty()) {
    std::vector<std::string> cp1251;
    for (const std::string& c : notes.credits) cp1251.push_back(ToCp1251(c));
    WriteCreditFile(base + kCreditFileExtension, cp1251);
  }
  if (!notes.system.Empty()) WriteCrsFile(base + kCrsFileExtension, notes.system);
  const CityIndexData city = BuildCityIndex(main, indexes);
  WriteCityIndex(base, city.first, city.entries, city.names);
  if (mainIndexes) *mainIndexes = indexes;
  WriteClassifier(out.Temp() + "/" + kClassifierBase, plan.Data());
  if (notes.drawRules)
    WriteDrawRulesFile(out.Temp() + "/" + kClassifierBase + kDrawRulesExtension, *notes.drawRules);
  // The last point at which Ctrl+C still leaves OUTDIR as it was.
  progress.End((long long)(main.objects.size() + overview.objects.size()));
  return int(city.names.size()) - 1;
}

}  // namespace qx::import
