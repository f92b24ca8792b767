#include "tools/import/importer.h"

#include <ogr_spatialref.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "classifier/binary_io.h"
#include "classifier/cp1251.h"
#include "mapdata/city_index_file.h"
#include "mapdata/credit_file.h"
#include "mapdata/map_writer.h"
#include "tools/city_names.h"
#include "tools/import/errors.h"
#include "tools/import/projection.h"

namespace fs = std::filesystem;

namespace qx::import {
namespace {

using Clock = std::chrono::steady_clock;

// The data set is written into a folder beside OUTDIR and moved into place at the
// end, so that a failed or interrupted import leaves OUTDIR as it was.
class OutputDir {
public:
  explicit OutputDir(const std::string& out) : out_(fs::absolute(out).lexically_normal()) {
    if (!out_.has_filename()) out_ = out_.parent_path();  // "map/" or "."
    std::error_code ec;
    if (fs::exists(out_, ec) && !fs::is_directory(out_, ec))
      throw InputError(out_.string() + ": exists and is no folder");
    fs::create_directories(out_.parent_path(), ec);
    temp_ = out_.parent_path() / ("." + out_.filename().string() + ".qximport-" + std::to_string(getpid()));
    fs::remove_all(temp_, ec);
    if (!fs::create_directories(temp_ / "class", ec) || !fs::create_directories(temp_ / "data", ec))
      throw FileError(temp_.string(), "cannot create the work folder: " + ec.message());
  }
  ~OutputDir() {
    std::error_code ec;
    fs::remove_all(temp_, ec);
  }
  OutputDir(const OutputDir&) = delete;
  OutputDir& operator=(const OutputDir&) = delete;

  std::string Temp() const { return temp_.string(); }

  void Commit() {
    std::error_code ec;
    if (!fs::exists(out_, ec)) {
      fs::rename(temp_, out_, ec);
      if (ec) throw FileError(out_.string(), "cannot move the data set into place: " + ec.message());
      return;
    }
    // OUTDIR exists: swap its class and data folders; other files in it stay.
    for (const char* sub : {"class", "data"}) {
      const fs::path target = out_ / sub, old = temp_ / (std::string("old-") + sub);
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

private:
  fs::path out_, temp_;
};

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
                            const BuiltSheet& sheet) {
  MapWriter w(Header(name, closestScale));
  w.SetWorldBounds(g.northMin, g.eastMin, g.NorthMax(), g.EastMax());
  w.SetGridBounds(g.xMin, g.yMin, g.xMax, g.yMax);
  w.SetClassOrder(plan.DrawOrder());
  for (const MapObject& o : sheet.objects) w.Add(o);
  return w.Write(base, code);
}

// Every settlement object linked to its name.
gen::CityIndexData BuildCityIndex(const BuiltSheet& sheet, const std::vector<int>& finalIndex) {
  std::vector<std::string> names;
  for (const std::string& n : sheet.settlementName)
    if (!n.empty()) names.push_back(n);
  return gen::MakeCityIndex(std::move(names), sheet.settlementName, finalIndex);
}

// The credits the style gives its sources; OpenStreetMap data without one carry the
// credit their licence asks for.
std::vector<std::string> SourceCredits(const Style& style, const std::vector<std::string>& sources) {
  if (!style.credits.empty()) return style.credits;
  bool osm = !style.osmLayers.empty() || !style.osmClosedWaysArePolygons.empty();
  for (const std::string& src : sources) {
    std::string lower = src;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    for (const char* ending : {".osm", ".pbf", ".osm.bz2", ".osm.gz"})
      if (lower.size() >= std::strlen(ending) &&
          lower.compare(lower.size() - std::strlen(ending), std::string::npos, ending) == 0)
        osm = true;
  }
  if (osm) return {kOsmCredit};
  return {};
}

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

}  // namespace

std::string FindDefaultStyle(const std::string& programPath) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(programPath, ec);
  const fs::path dir = exe.parent_path();
  for (const fs::path& p : {dir / kDefaultStyleName, dir / ".." / "share" / "qxview" / kDefaultStyleName})
    if (fs::exists(p, ec)) return p.lexically_normal().string();
  return {};
}

ImportSummary RunImport(const ImportOptions& o) {
  const auto start = Clock::now();
  ImportSummary s;
  if (o.sources.empty()) throw InputError("no source given");
  const Style style = LoadStyle(o.stylePath);
  s.styleFile = style.file;
  ClassifierPlan plan(style);
  Progress progress(o.progress);
  OutputDir out(o.outDir);

  // Reading.
  auto t = Clock::now();
  SourceReader reader(style, out.Temp());
  std::vector<Feature> features;
  for (const std::string& src : o.sources) reader.Read(src, features, progress);
  s.read = reader.Stats();
  s.times.push_back({"reading", Since(t)});

  // Projecting.
  t = Clock::now();
  const Projection proj = ChooseProjection(o.crs, features, reader.CoordinateSystems());
  s.projection = proj.description;
  s.unprojected = ProjectFeatures(features, reader.CoordinateSystems(), *proj.srs, progress);
  s.times.push_back({"projecting", Since(t)});

  // Shaping: classes take their shapes, settlements, sea, the country's outline.
  t = Clock::now();
  const Prepared prepared = PrepareItems(style, plan, features, progress);
  s.prepare = prepared.tally;
  s.grid = ChooseGrid(prepared.extent);
  s.times.push_back({"shaping", Since(t)});

  // Generalising the main map, coarser step by step until it fits.
  t = Clock::now();
  AttributeEncoder encoder(style, plan);
  SheetParams params;
  params.finestDenominator = FinestDenominator(style);
  const double across = std::max(prepared.extent.Width(), prepared.extent.Height());
  params.viewDenominator = across / PixelMetres(1.0) / 1000.0;
  BuiltSheet main;
  s.dataLimit = o.maxDataBytes;
  for (;;) {
    main = BuildSheet(style, plan, prepared, s.grid, encoder, params, progress);
    KeepWithinObjectLimit(style, plan, main, o.maxObjects);
    const bool fits = main.dataBytes <= o.maxDataBytes;
    if (fits) break;
    char line[200];
    std::snprintf(line, sizeof line, "tolerances x%g: %llu bytes of data, too many; raised to x%g",
                  params.factor, (unsigned long long)main.dataBytes, params.factor * 2);
    s.fitting.push_back(line);
    if (params.factor >= 256)
      throw InputError("the data cannot fit the map format even with the tolerances raised 256-fold: " +
                       std::to_string(main.dataBytes) + " bytes of data (at most " +
                       std::to_string(o.maxDataBytes) + ")");
    params.factor *= 2;
  }
  s.factor = params.factor;
  s.times.push_back({"generalising", Since(t)});

  // The overview: the whole country in about 150 pixels.
  t = Clock::now();
  SheetParams ov;
  ov.overview = true;
  ov.overviewPixel = across / 150.0;
  BuiltSheet overview = BuildSheet(style, plan, prepared, s.grid, encoder, ov, progress);
  KeepWithinObjectLimit(style, plan, overview, o.maxObjects);
  while (overview.dataBytes > kMaxDataFileBytes && ov.factor < 256) {
    ov.factor *= 2;
    overview = BuildSheet(style, plan, prepared, s.grid, encoder, ov, progress);
    KeepWithinObjectLimit(style, plan, overview, o.maxObjects);
  }
  s.times.push_back({"overview", Since(t)});

  // Writing.
  t = Clock::now();
  progress.Begin("writing", "objects");
  const std::string base = out.Temp() + "/data/qx";
  // The viewer goes as close as the detail was kept for: coarser when the tolerances
  // had to be raised to fit.
  s.closestScale = std::uint32_t(std::lround(params.finestDenominator * params.factor));
  const std::vector<int> indexes = WriteSheet(base, "()", o.name, s.closestScale, s.grid, plan, main);
  WriteSheet(base, "vv", o.name, 0, s.grid, plan, overview);
  s.credits = SourceCredits(style, o.sources);
  if (!s.credits.empty()) {
    std::vector<std::string> cp1251;
    for (const std::string& c : s.credits) cp1251.push_back(ToCp1251(c));
    WriteCreditFile(base + kCreditFileExtension, cp1251);
  }
  const gen::CityIndexData city = BuildCityIndex(main, indexes);
  WriteCityIndex(base, city.first, city.entries, city.names);
  WriteClassifier(out.Temp() + "/class/qx", plan.Data());
  std::error_code ec;
  fs::remove(out.Temp() + "/osmconf.ini", ec);
  // The last point at which Ctrl+C still leaves OUTDIR as it was.
  progress.End((long long)(main.objects.size() + overview.objects.size()));
  out.Commit();
  s.times.push_back({"writing", Since(t)});

  for (std::size_t c = 0; c < style.classes.size(); ++c)
    s.classes.push_back({style.classes[c].code, style.classes[c].name, style.classes[c].kind,
                         main.perClass[c], overview.perClass[c]});
  s.objects = (long long)main.objects.size();
  s.vertices = main.vertices;
  s.dataBytes = main.dataBytes;
  s.overviewObjects = (long long)overview.objects.size();
  s.overviewVertices = overview.vertices;
  s.overviewBytes = overview.dataBytes;
  s.attrs = encoder.Tally();
  s.cityNames = int(city.names.size()) - 1;
  for (const std::string& n : main.settlementName) s.settlementObjects += !n.empty();
  s.seconds = Since(start);
  return s;
}

void PrintSummary(const ImportSummary& s, std::FILE* out) {
  auto say = [&](const char* fmt, auto... args) { std::fprintf(out, fmt, args...); };
  say("Style %s\n", s.styleFile.c_str());
  say("Read %lld features, %lld of them taken by the style's classes (%lld vertices)\n", s.read.features,
      s.read.selected, s.read.vertices);
  say("Projection %s; grid unit %.0f m, x %d..%d, y %d..%d\n", s.projection.c_str(), s.grid.unit, s.grid.xMin,
      s.grid.xMax, s.grid.yMin, s.grid.yMax);
  say("Main map: %lld objects, %lld vertices; data file %llu bytes of %llu (%.1f%%)\n", s.objects, s.vertices,
      (unsigned long long)s.dataBytes, (unsigned long long)s.dataLimit,
      100.0 * double(s.dataBytes) / double(s.dataLimit));
  for (const std::string& f : s.fitting) say("  to fit the data file: %s\n", f.c_str());
  say("Overview: %lld objects, %lld vertices, %llu bytes\n", s.overviewObjects, s.overviewVertices,
      (unsigned long long)s.overviewBytes);
  say("City index: %d settlement objects, %d names\n", s.settlementObjects, s.cityNames);
  say("Closest view: 1:%u; credit: %s\n", s.closestScale,
      s.credits.empty() ? "none" : qx::CreditLine(s.credits).c_str());
  say("\n  %-8s %-4s %8s %10s %10s %6s %6s %6s %8s  %s\n", "code", "kind", "objects", "vertices", "from",
      "split", "small", "empty", "tol. m", "class");
  static const char* const kKinds[] = {"", "pt", "line", "area", "text"};
  for (const ClassLine& c : s.classes) {
    const ClassResult& r = c.main;
    if (r.objects == 0 && r.sourceVertices == 0) continue;
    say("  %-8s %-4s %8lld %10lld %10lld %6lld %6lld %6lld %8.1f  %s\n", c.code.c_str(), kKinds[c.kind],
        r.objects, r.vertices, r.sourceVertices, r.split, r.small, r.collapsed, r.tolerance, c.name.c_str());
  }
  say("  (from: vertices before simplification; split: shapes cut at the %zu-point limit of an object or at "
      "the country's edge;\n"
      "   small: dropped, smaller than a pixel at the coarsest scale the class shows at; empty: nothing left "
      "after simplification)\n",
      kMaxGeometryBytes / 4);
  const PrepareTally& p = s.prepare;
  const AttrTally& a = s.attrs;
  auto note = [&](long long n, const char* what) {
    if (n) say("  %lld %s\n", n, what);
  };
  std::fputs("\n", out);
  note(p.pointsAsBuiltup, "place points drawn as the built-up area around them");
  note(p.pointsAsCircles, "place points drawn as round areas by their rank");
  note(p.pointsInAreas, "place points left out: their own area is drawn");
  note(p.unnamed, "settlement or text features left out: no name");
  note(p.wrongShape, "features left out: a shape their class cannot take");
  note(p.clippedAway, "shapes left out: outside the country");
  note(p.seaFaces, "sea areas built from the coastline");
  note(p.linesJoined, "line pieces joined to the piece they continue (same name and values)");
  note(s.unprojected, "features left out: their points cannot be projected");
  note(a.text.transliterated, "texts with letters outside code page 1251, transliterated");
  note(a.text.replaced, "texts with characters outside code page 1251, replaced by '?'");
  note(a.thousands, "numbers over 65535 written in thousands");
  note(a.clamped, "numbers over 65535 written as 65535");
  note(a.notNumbers, "values of number attributes left out: no number");
  note(a.cut, "texts cut to fit the attribute block");
  note(a.poolFull, "coded values left out: the value-text pool is full");
  note(a.leftOut, "attributes left out: a named object's block holds 255 bytes");
  for (const ClassLine& c : s.classes)
    if (c.main.overLimit)
      say("  %lld objects of %s %s left out, smallest first: a map holds at most %d objects and the most "
          "detailed classes give way first\n",
          c.main.overLimit, c.code.c_str(), c.name.c_str(), kMaxObjects);
  for (const std::string& n : s.read.notes) say("  %s\n", n.c_str());
  say("\nTime %.2f s:", s.seconds);
  for (const StageTime& t : s.times) say(" %s %.2f s,", t.stage.c_str(), t.seconds);
  say(" of it GDAL reading %.2f s (%.0f%%)\n", s.read.gdalSeconds,
      s.seconds > 0 ? 100 * s.read.gdalSeconds / s.seconds : 0.0);
}

}  // namespace qx::import
