#include "tools/import/output.h"

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <system_error>

#include "classifier/binary_io.h"
#include "classifier/cp1251.h"
#include "mapdata/city_index_file.h"
#include "mapdata/data_set.h"
#include "mapdata/map_writer.h"
#include "tools/import/errors.h"

namespace fs = std::filesystem;

namespace qx::import {

OutputDir::OutputDir(const std::string& out) : out_(fs::absolute(out).lexically_normal()) {
  if (!out_.has_filename()) out_ = out_.parent_path();  // "map/" or "."
  std::error_code ec;
  if (fs::exists(out_, ec) && !fs::is_directory(out_, ec))
    throw InputError(out_.string() + ": exists and is no folder");
  fs::create_directories(out_.parent_path(), ec);
  temp_ = out_.parent_path() / ("." + out_.filename().string() + ".qximport-" + std::to_string(getpid()));
  fs::remove_all(temp_, ec);
  for (const std::string& sub : DataSetFolders())
    if (!fs::create_directories(temp_ / sub, ec))
      throw FileError(temp_.string(), "cannot create the work folder: " + ec.message());
}

OutputDir::~OutputDir() {
  std::error_code ec;
  fs::remove_all(temp_, ec);
}

void OutputDir::Commit() {
  std::error_code ec;
  if (!fs::exists(out_, ec)) {
    fs::rename(temp_, out_, ec);
    if (ec) throw FileError(out_.string(), "cannot move the data set into place: " + ec.message());
    return;
  }
  // OUTDIR exists: swap its class and data folders; other files in it stay.
  for (const std::string& sub : DataSetFolders()) {
    const fs::path target = out_ / sub, old = temp_ / ("old-" + sub);
    if (fs::exists(target, ec)) {
      fs::rename(target, old, ec);
      if (ec) throw FileError(target.string(), "cannot be replaced: " + ec.message());
    }
    fs::rename(temp_ / sub, target, ec);
    if (ec) {
      std::error_code back;
      fs::rename(old, target, back);
      throw FileError(target.string(), "cannot move the new files into place: " + ec.message());
    }
  }
}

namespace {

TMapHeader Header(const std::string& name) {
  TMapHeader h = DefaultHeader();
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
                            const Grid& g, const ClassifierPlan& plan, const BuiltSheet& sheet) {
  MapWriter w(Header(name));
  w.SetWorldBounds(g.northMin, g.eastMin, g.NorthMax(), g.EastMax());
  w.SetGridBounds(g.xMin, g.yMin, g.xMax, g.yMax);
  w.SetClassOrder(plan.DrawOrder());
  for (const MapObject& o : sheet.objects) w.Add(o);
  return w.Write(base, code);
}

// Every settlement object linked to its name.
CityIndexData BuildCityIndex(const BuiltSheet& sheet, const std::vector<int>& finalIndex) {
  std::vector<std::string> names;
  for (const std::string& n : sheet.settlementName)
    if (!n.empty()) names.push_back(n);
  return MakeCityIndex(std::move(names), sheet.settlementName, finalIndex);
}

}  // namespace

int WriteDataSet(const OutputDir& out, const std::string& name, const Grid& grid, const ClassifierPlan& plan,
                 const BuiltSheet& main, const BuiltSheet& overview, Progress& progress) {
  progress.Begin("writing", "objects");
  const std::string base = out.Temp() + "/" + kDataBase;
  const std::vector<int> indexes = WriteSheet(base, kMainMapCode, name, grid, plan, main);
  WriteSheet(base, kOverviewMapCode, name, grid, plan, overview);
  const CityIndexData city = BuildCityIndex(main, indexes);
  WriteCityIndex(base, city.first, city.entries, city.names);
  WriteClassifier(out.Temp() + "/" + kClassifierBase, plan.Data());
  // The OSM driver's configuration (written by the reader) is no part of the data set.
  std::error_code ec;
  fs::remove(out.Temp() + "/osmconf.ini", ec);
  // The last point at which Ctrl+C still leaves OUTDIR as it was.
  progress.End((long long)(main.objects.size() + overview.objects.size()));
  return int(city.names.size()) - 1;
}

}  // namespace qx::import
