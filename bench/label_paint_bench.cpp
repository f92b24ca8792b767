// The paint of imported sets lettered by their drawing rules (class/qx.drw: names along
// streets, roads and rivers, halos, bounded sizes, widths by zoom and casings) against
// the same paint of the same set with the rules file taken away, in the same run:
//  - Labels/...: the set as it is;  - Plain/...: a copy of it without class/qx.drw.
//  - FirstPaint: a fresh start-up (untimed) each iteration, then its first paint (timed).
//  - Repaint: one start-up, the same view painted again and again.
// Views: the whole country and 1:25,000, 1:5,000 and 1:2,000 about a given point, at
// 1280x800 and 3840x2160, with the viewer's own paint threads.
//
// The sets are not part of the sources (imports of OpenStreetMap extracts): give them as
//   QX_LABEL_SETS='NAME=DIR@NORTH,EAST;NAME=DIR@NORTH,EAST'
// (each DIR a data folder holding class/qx.drw, the point in the set's metres). Without
// it nothing runs. A one-page table of the medians comes from
//   label_paint_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "mapdata/data_set.h"
#include "view/map_view.h"

namespace {

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{1280, 800}, {3840, 2160}};
// 0: the whole country.
constexpr double kScales[] = {0, 25000, 5000, 2000};

struct LabelSet {
  std::string name;
  std::filesystem::path labels, plain;  // the set, and its copy without rules
  double north = 0, east = 0;
};

std::vector<LabelSet> g_sets;

// The sets of QX_LABEL_SETS, each with a copy made without its rules file.
void TakeSets() {
  namespace fs = std::filesystem;
  const QByteArray given = qgetenv("QX_LABEL_SETS");
  std::stringstream list(given.toStdString());
  std::random_device rd;
  for (std::string item; std::getline(list, item, ';');) {
    const auto eq = item.find('='), at = item.rfind('@');
    if (eq == std::string::npos || at == std::string::npos || at < eq) continue;
    LabelSet s;
    s.name = item.substr(0, eq);
    s.labels = item.substr(eq + 1, at - eq - 1);
    if (std::sscanf(item.c_str() + at + 1, "%lf,%lf", &s.north, &s.east) != 2) continue;
    if (!fs::exists(s.labels / (std::string(qx::kClassifierBase) + ".drw"))) {
      std::fprintf(stderr, "%s: no class/qx.drw, left out\n", s.labels.c_str());
      continue;
    }
    s.plain = fs::temp_directory_path() / ("qx-label-bench-" + s.name + "-" + std::to_string(rd()));
    fs::copy(s.labels, s.plain, fs::copy_options::recursive);
    fs::remove(s.plain / (std::string(qx::kClassifierBase) + ".drw"));
    g_sets.push_back(std::move(s));
  }
}

// One start-up of a set, its main view at a case's size and area, not painted yet.
struct Viewer {
  std::unique_ptr<qx::TStartup> startup;
  qx::TMapView main, overview;

  Viewer(const std::filesystem::path& dir, const Size& size, double north, double east, double scale) {
    startup = std::make_unique<qx::TStartup>(qx::TStartupOptions{dir.string() + "/", false});
    main.SetSize(size.w, size.h);
    overview.SetSize(128, 101);
    main.BeginUpdate();
    startup->Run(main, overview);
    if (scale > 0) {
      // Metres a pixel of a 96 dpi screen shows at 1:scale.
      const double perPixel = scale * 0.0254 / 96;
      const double hn = size.h * perPixel / 2, he = size.w * perPixel / 2;
      main.SetArea(north - hn, east - he, north + hn, east + he);
    } else {
      main.SetArea(main.FullNorthMin, main.FullEastMin, main.FullNorthMax, main.FullEastMax);
    }
    main.RedrawPending = false;
    main.EndUpdate();
  }
};

void Paint(benchmark::State& state, const LabelSet& set, bool labels, const Size& size, double scale,
           bool first) {
  const std::filesystem::path& dir = labels ? set.labels : set.plain;
  if (first) {
    for (auto _ : state) {
      state.PauseTiming();
      auto v = std::make_unique<Viewer>(dir, size, set.north, set.east, scale);
      state.ResumeTiming();
      v->main.Redraw();
      state.PauseTiming();
      v.reset();
      state.ResumeTiming();
    }
    return;
  }
  Viewer v(dir, size, set.north, set.east, scale);
  v.main.Redraw();
  for (auto _ : state) v.main.Redraw();
  // What the paint drew, untimed: the names, and of them those along lines.
  qx::TCaptionLog log;
  v.main.SetCaptionLog(&log);
  v.main.Redraw();
  v.main.SetCaptionLog(nullptr);
  state.counters["captions"] = double(log.Captions().size());
  state.counters["along_lines"] = double(std::count_if(
      log.Captions().begin(), log.Captions().end(), [](const qx::TLoggedCaption& c) { return c.Kind == 2; }));
}

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void RegisterAll() {
  for (const LabelSet& set : g_sets)
    for (const Size& size : kSizes)
      for (const double scale : kScales)
        for (const bool first : {true, false})
          for (const bool labels : {true, false}) {
            const std::string name = std::string(labels ? "Labels/" : "Plain/") + set.name + "/" +
                                     std::to_string(size.w) + "x" + std::to_string(size.h) + "/" +
                                     (scale > 0 ? "1:" + std::to_string(int(scale)) : std::string("whole")) +
                                     (first ? "/FirstPaint" : "/Repaint");
            benchmark::RegisterBenchmark(name.c_str(),
                                         [&set, labels, size, scale, first](benchmark::State& s) {
                                           Paint(s, set, labels, size, scale, first);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("min", Fastest);
          }
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  TakeSets();
  if (g_sets.empty()) std::fprintf(stderr, "QX_LABEL_SETS names no set with drawing rules: nothing to run\n");
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const LabelSet& s : g_sets) {
    std::error_code ec;
    std::filesystem::remove_all(s.plain, ec);
  }
  return 0;
}
