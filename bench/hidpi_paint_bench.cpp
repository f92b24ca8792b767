// What a screen of device pixel ratio 2 costs the main view's repaint of the whole demo
// country, in wall time on every core:
//  - Ratio2: a 1280 x 800 window on such a screen, 2560 x 1600 device pixels, with pens,
//    patterns, hatches, symbols and captions scaled by 2.
//  - Ratio1SamePixels: the baseline, 2560 x 1600 pixels at ratio 1 and 192 pixels per
//    inch: the same pixels, world area, map scale (so the same classes and captions) and
//    caption sizes; the difference is the scaling of pens, patterns and symbols.
//  - Ratio1Window: the same window on an ordinary screen, 1280 x 800 pixels.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/startup.h"
#include "tools/demo/generator.h"
#include "view/map_view.h"

namespace {

struct Screen {
  qx::TStartup startup;
  qx::TMapView main, overview;
  Screen(const std::string& dir, double ratio, int ppi, int w, int h)
      : startup(qx::TStartupOptions{dir + "/", false}), main(ppi) {
    main.Surface().SetDeviceScale(ratio);
    main.SetSize(w, h);
    overview.SetSize(128, 101);
    startup.Run(main, overview);
    main.SetArea(main.FullNorthMin, main.FullEastMin, main.FullNorthMax, main.FullEastMax);
  }
};

struct Demo {
  std::filesystem::path dir;
  Demo() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("qx-hidpi-bench-" + std::to_string(rd()));
    qx::gen::Generate(dir.string(), {});
  }
  ~Demo() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

std::unique_ptr<Demo> g_demo;

void Paint(benchmark::State& state, double ratio, int ppi, int w, int h) {
  if (!g_demo) g_demo = std::make_unique<Demo>();
  Screen screen(g_demo->dir.string(), ratio, ppi, w, h);
  screen.main.Redraw();
  for (auto _ : state) {
    screen.main.Redraw();
    benchmark::DoNotOptimize(screen.main.Surface().Image().constBits());
  }
  state.counters["Mpx"] = double(screen.main.Width()) * screen.main.Height() / 1e6;
  state.counters["scale"] = screen.main.ScaleDenominator;
}

void Ratio2(benchmark::State& s) { Paint(s, 2, 96, 2560, 1600); }
void Ratio1SamePixels(benchmark::State& s) { Paint(s, 1, 192, 2560, 1600); }
void Ratio1Window(benchmark::State& s) { Paint(s, 1, 96, 1280, 800); }

BENCHMARK(Ratio2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ratio1SamePixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ratio1Window)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_demo.reset();
  return 0;
}
