// The memory of a viewer panning over a data set of many sheets, each far larger than
// the demo's: 32 x 32 detail sheets of 0.2 to 1 MB of named lines (about 600 MB of files
// in all, more than twice the viewer's budget for sheets left loaded) beside an empty
// country sheet.
// The view, a little over one sheet across, pans row by row over every sheet once
// (a snake), painted after each step; then back over the first row.
//  - rss_start_mb: the resident memory after start-up (the classifier, the overview,
//    the country sheet); rss_peak_mb: the highest after any paint of the pan.
//  - budget_mb: the cache's budget; cache_peak_mb: the most it held; view_peak_mb: the
//    most the sheets open for one view take (they are held beside the budget).
//  - over_mb: how far the peak passed start + budget + view (0 when it held).
// Memory mode and file mode (-N) both. QX_CACHE_SET=DIR writes the set into DIR and
// stops, to pan over it in the window.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/startup.h"
#include "classifier/classify.h"
#include "mapdata/data_set.h"
#include "mapdata/fast_model.h"
#include "mapdata/map_writer.h"
#include "tools/demo/generator.h"
#include "view/map_view.h"

namespace {

constexpr int kTiles = 32;
constexpr int kLinesPerSheet = 150;
constexpr int kPointsPerLine = 1000;  // 4 bytes each: 0.6 MB of points a sheet
constexpr double kSheetMetres = 2000;
constexpr double kNorth0 = 5000000, kEast0 = 500000;

double ResidentMb() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

std::string Code(int sheet) {
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return {digits[sheet / 36 % 36], digits[sheet % 36]};
}

// The demo's classifier, city index and overview; the main map an empty country sheet
// over the 32 x 32 detail sheets, each full of long wavy lines of the demo's first line
// class drawn at every scale.
struct ManySheets {
  std::filesystem::path demo, dir;
  // keep: a folder to write the set into and leave there (to open it in the window).
  explicit ManySheets(const std::string& keep = {}) : keep_(!keep.empty()) {
    std::random_device rd;
    const auto tmp = std::filesystem::temp_directory_path();
    demo = tmp / ("qx-cache-bench-demo-" + std::to_string(rd()));
    dir = keep_ ? std::filesystem::path(keep) : tmp / ("qx-cache-bench-" + std::to_string(rd()));
    namespace fs = std::filesystem;
    qx::gen::Generate(demo.string(), {});
    fs::create_directories(dir / "data");
    fs::copy(demo / "class", dir / "class", fs::copy_options::recursive);
    for (auto name :
         {qx::ObjectFileName("qx", qx::kOverviewMapCode), qx::DataFileName("qx", qx::kOverviewMapCode),
          qx::CityIndexFileName("qx"), qx::CityNamesFileName("qx")})
      fs::copy_file(demo / "data" / name, dir / "data" / name);
    qx::TClassify classify;
    classify.LoadClassify((dir / qx::kClassifierBase).string());
    std::uint8_t line = 0;
    for (int i = 0; i < classify.ClassTableCount(); ++i) {
      qx::TClassRecord r;
      if (classify.GetClass(i, r) && r.Kind == 2) {
        line = std::uint8_t(i);
        break;
      }
    }
    const int name = classify.FindAttr("09");
    const std::string base = (dir / qx::kDataBase).string();
    const double side = kTiles * kSheetMetres;
    qx::MapWriter country;
    country.SetWorldBounds(kNorth0, kEast0, kNorth0 + side, kEast0 + side);
    country.SetGridBounds(-30000, -30000, 30000, 30000);
    country.Write(base, qx::kMainMapCode);
    qx::TMapHeader h = qx::DefaultHeader();
    qx::SetSheetScaleRange(h, {1, 10000000});
    for (int ty = 0; ty < kTiles; ++ty)
      for (int tx = 0; tx < kTiles; ++tx) {
        qx::MapWriter w(h);
        w.SetWorldBounds(kNorth0 + ty * kSheetMetres, kEast0 + tx * kSheetMetres,
                         kNorth0 + (ty + 1) * kSheetMetres, kEast0 + (tx + 1) * kSheetMetres);
        w.SetGridBounds(0, 0, 2000, 2000);
        // Sheets of an import differ in size: from a third to five thirds of the mean.
        const int lines = kLinesPerSheet / 3 + (ty * 37 + tx * 101) % (kLinesPerSheet * 4 / 3);
        for (int k = 0; k < lines; ++k) {
          qx::MapObject o{line, 2, {}, {}};
          // Named, as streets are: the paint lays out their captions too.
          if (name >= 0) qx::AppendAttrText(o.attrs, std::uint8_t(name), "Line " + std::to_string(k));
          for (int p = 0; p < kPointsPerLine; ++p)
            o.points.push_back(
                {std::int16_t(p * 2000 / kPointsPerLine), std::int16_t((k * 13 + p % 7) % 2000)});
          w.Add(std::move(o));
        }
        w.Write(base, Code(ty * kTiles + tx));
      }
  }
  ~ManySheets() {
    std::error_code ec;
    std::filesystem::remove_all(demo, ec);
    if (!keep_) std::filesystem::remove_all(dir, ec);
  }
  bool keep_;
};

void Pan(benchmark::State& state, bool fileMode) {
  const ManySheets set;
  for (auto _ : state) {
    qx::TStartup startup(qx::TStartupOptions{set.dir.string() + "/", fileMode});
    qx::TMapView main, overview;
    main.SetSize(400, 300);
    overview.SetSize(128, 101);
    main.BeginUpdate();
    startup.Run(main, overview);
    main.RedrawPending = false;
    main.EndUpdate();
    qx::TFastModel& store = *startup.MainMap()->FastModel();
    const double start = ResidentMb();
    double peak = start, cachePeak = 0, viewPeak = 0;
    // A view 1.2 sheets across, so that most views hold four sheets.
    const double w = 1.2 * kSheetMetres, hgt = w * 300 / 400;
    auto show = [&](int row, int col) {
      const double n = kNorth0 + (row + 0.5) * kSheetMetres, e = kEast0 + (col + 0.5) * kSheetMetres;
      main.SetArea(n - hgt / 2, e - w / 2, n + hgt / 2, e + w / 2);
      main.Redraw();
      peak = std::max(peak, ResidentMb());
      cachePeak = std::max(cachePeak, double(store.SheetCache().Bytes()) / (1 << 20));
    };
    for (int row = 0; row < kTiles; ++row)
      for (int k = 0; k < kTiles; ++k) show(row, row % 2 ? kTiles - 1 - k : k);
    for (int k = 0; k < kTiles; ++k) show(0, k);
    // Four of the largest sheets, what one view opens beside the budget.
    viewPeak = 4.0 * (kLinesPerSheet * 5 / 3) * kPointsPerLine * 4 / (1 << 20);
    const double budget = double(store.SheetCache().Budget()) / (1 << 20);
    state.counters["rss_start_mb"] = start;
    state.counters["rss_peak_mb"] = peak;
    state.counters["budget_mb"] = fileMode ? 0 : budget;
    state.counters["cache_peak_mb"] = cachePeak;
    state.counters["view_peak_mb"] = viewPeak;
    state.counters["over_mb"] = std::max(0.0, peak - (start + (fileMode ? 0 : budget) + viewPeak));
    state.counters["disk_reads"] = store.DiskReads();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // QX_CACHE_SET=DIR: only writes the set into DIR, for the window.
  if (const QByteArray keep = qgetenv("QX_CACHE_SET"); !keep.isEmpty()) {
    const ManySheets set(keep.toStdString());
    return 0;
  }
  for (bool fileMode : {false, true})
    benchmark::RegisterBenchmark(fileMode ? "PanOver1024Sheets/file_mode" : "PanOver1024Sheets/memory_mode",
                                 [=](benchmark::State& s) { Pan(s, fileMode); })
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
