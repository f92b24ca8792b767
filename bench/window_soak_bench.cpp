// The main window through a long session: 10,000 zooms and pans (keys, wheel notches,
// a jump to another place now and then, each painted before the next), the process's
// resident memory read every 1,000 of them. What a session keeps must stay bounded: the
// growth after the first 1,000 actions, when the caches have met the data set's scales
// and views, is the figure to watch (counter growth_MB; the samples are printed).
//
// Data sets: the demo, and each folder of QX_SOAK_DIRS=DIR[:DIR...] (an imported set,
// cut into sheets or not). QX_SOAK_ACTIONS=N changes the number of actions (a multiple
// of 1,000), QX_SOAK_SIZE=WxH the main view (default 1024x768).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "control/map_control.h"
#include "tools/demo/generator.h"
#include "view/map_view.h"

namespace {

constexpr int kSample = 1000;

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What the program holds of the heap (glibc's count), against the pages it keeps.
double HeapInUseMegabytes() {
  const struct mallinfo2 m = ::mallinfo2();
  return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : fallback;
}

struct Demo {
  std::filesystem::path dir;
  Demo() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("qx-soak-bench-" + std::to_string(rd()));
    qx::gen::Generate(dir.string(), {});
  }
  ~Demo() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};
std::unique_ptr<Demo> g_demo;

// One action of a user looking round the map: mostly steps in and out and along,
// sometimes a wheel turn about a point or a jump to somewhere else in the country.
class Session {
public:
  Session(qx::TQXForm& form, unsigned seed) : form_(form), rng_(seed) {}

  void Act() {
    qx::TMapControl& control = form_.MainMapControl();
    qx::TMapView& view = form_.MainMapView();
    const int r = int(rng_() % 100);
    if (r < 25) {
      control.ZoomIn();
    } else if (r < 45) {
      control.ZoomOut();
    } else if (r < 85) {
      static constexpr int kDirections[] = {qx::kPanWest,
                                            qx::kPanNorth,
                                            qx::kPanEast,
                                            qx::kPanSouth,
                                            qx::kPanWest | qx::kPanNorth,
                                            qx::kPanEast | qx::kPanSouth};
      control.Pan(kDirections[rng_() % 6], rng_() % 4 == 0 ? qx::kStepView : qx::kStepQuarter);
    } else if (r < 97) {
      const int steps = int(rng_() % 5) - 2;
      control.WheelZoom(steps == 0 ? 1 : steps, int(rng_() % unsigned(view.Width())),
                        int(rng_() % unsigned(view.Height())));
    } else {
      std::uniform_real_distribution<double> north(view.FullNorthMin, view.FullNorthMax),
          east(view.FullEastMin, view.FullEastMax);
      control.CenterAt(north(rng_), east(rng_), true);
    }
    // The queued paint, as the window's event loop would run it before the next key.
    QApplication::processEvents();
    view.Update();
  }

private:
  qx::TQXForm& form_;
  std::mt19937 rng_;
};

// dir empty: the demo, made on first use.
void Soak(benchmark::State& state, std::string dir) {
  if (dir.empty()) {
    if (!g_demo) g_demo = std::make_unique<Demo>();
    dir = g_demo->dir.string();
  }
  const int actions = std::max(kSample, EnvInt("QX_SOAK_ACTIONS", 10000) / kSample * kSample);
  int w = 1024, h = 768;
  if (const char* size = std::getenv("QX_SOAK_SIZE")) std::sscanf(size, "%dx%d", &w, &h);
  for (auto _ : state) {
    qx::TQXForm form(qx::TStartupOptions{dir, false});
    form.show();
    form.SetMainViewSize(w, h, true);
    form.FormCreate(false);
    QApplication::processEvents();
    Session session(form, 1);
    std::vector<double> rss = {ResidentMegabytes()}, heap = {HeapInUseMegabytes()};
    for (int i = 1; i <= actions; ++i) {
      session.Act();
      if (i % kSample == 0) {
        rss.push_back(ResidentMegabytes());
        heap.push_back(HeapInUseMegabytes());
      }
    }
    std::ostringstream line;
    line << dir << ": RSS MB at 0, 1000, ... actions:";
    for (double v : rss) line << ' ' << std::lround(v * 10) / 10.0;
    line << "\n" << dir << ": heap in use, MB:";
    for (double v : heap) line << ' ' << std::lround(v * 10) / 10.0;
    std::printf("%s\n", line.str().c_str());
    std::fflush(stdout);
    state.counters["first_1000_MB"] = rss[1] - rss[0];
    state.counters["growth_MB"] = rss.back() - rss[1];
    state.counters["end_MB"] = rss.back();
    state.counters["heap_growth_MB"] = heap.back() - heap[1];
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  std::vector<std::string> dirs = {""};
  if (const char* more = std::getenv("QX_SOAK_DIRS")) {
    std::stringstream list(more);
    for (std::string d; std::getline(list, d, ':');)
      if (!d.empty()) dirs.push_back(d);
  }
  for (const std::string& d : dirs) {
    const std::string name = d.empty() ? std::string("demo") : d;
    benchmark::RegisterBenchmark(("WindowSoak/" + name).c_str(), Soak, d)
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_demo.reset();
  return 0;
}
