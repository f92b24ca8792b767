// The largest map the format allows, through the viewer: 32,767 objects, a data file
// near 16 MB (500 lines and areas of 8,192 points each, the rest two-point lines), in
// both store modes:
//  - Load: the whole start-up (city index, classifier, both maps, every check of the
//    files, and the first paint of both views, which the start-up ends with);
//  - Check: the same reading and checks without any view (what qxinfo runs of them),
//    against ReadFiles, which only reads the two map files whole;
//  - Repaint: a full repaint of the main view at 1280x800 showing the whole map;
//  - Locate: object location at the centre of the view, as a click there does.
// Run with repetitions on a shared machine and read the medians.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/startup.h"
#include "classifier/binary_io.h"
#include "classifier/classify_writer.h"
#include "control/map_control.h"
#include "mapdata/city_index_file.h"
#include "mapdata/data_set.h"
#include "mapdata/load_check.h"
#include "mapdata/map_writer.h"
#include "view/map_view.h"

namespace {

constexpr int kObjects = 32767;
constexpr int kLongObjects = 500;
constexpr int kLongPoints = 8192;

qx::TClassRecord Class(const char* code, std::uint8_t kind, std::uint8_t color) {
  qx::TClassRecord r;
  std::copy(code, code + 8, r.ClassCode.begin());
  r.Kind = kind;
  r.MaxScale = 65535;
  r.Color = color;
  r.PenWidth = 1;
  r.Fill = 1;
  r.OutlineColor = color;
  return r;
}

// Writes class/ and data/ of the largest map under dir.
void WriteLargestSet(const std::filesystem::path& dir) {
  for (const std::string& folder : qx::DataSetFolders()) std::filesystem::create_directories(dir / folder);
  qx::ClassifierData c;
  c.classes = {Class("20000000", 2, 4), Class("30000000", 3, 2), Class("40000000", 2, 1)};
  c.names = {"long line", "long area", "short line"};
  qx::WriteClassifier((dir / qx::kClassifierBase).string(), c);

  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-30000, 30000), step(-60, 60);
  qx::MapWriter w;
  w.SetWorldBounds(5'600'000, 7'300'000, 5'900'000, 7'600'000);
  w.SetGridBounds(-32000, -32000, 32000, 32000);
  for (int i = 0; i < kLongObjects; ++i) {
    qx::MapObject o;
    o.classIndex = std::uint8_t(i % 2);
    o.kind = std::uint8_t(2 + i % 2);
    int x = coord(rng), y = coord(rng);
    for (int k = 0; k < kLongPoints; ++k) {
      x = std::clamp(x + step(rng), -32000, 32000);
      y = std::clamp(y + step(rng), -32000, 32000);
      o.points.push_back({std::int16_t(x), std::int16_t(y)});
    }
    w.Add(std::move(o));
  }
  for (int i = kLongObjects; i < kObjects; ++i) {
    const int x = coord(rng), y = coord(rng);
    w.Add({2, 2, {{std::int16_t(x), std::int16_t(y)}, {std::int16_t(x + 200), std::int16_t(y + 90)}}, {}});
  }
  const std::string base = (dir / qx::kDataBase).string();
  w.Write(base, qx::kMainMapCode);
  qx::MapWriter overview;
  overview.SetWorldBounds(5'600'000, 7'300'000, 5'900'000, 7'600'000);
  overview.Add({1, 3, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {}});
  overview.Write(base, qx::kOverviewMapCode);
  qx::WriteCityIndex(base, 0, {}, {"-"});
}

struct LargestSet {
  std::filesystem::path dir;
  LargestSet() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("qx-largest-bench-" + std::to_string(rd()));
    WriteLargestSet(dir);
  }
  ~LargestSet() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

LargestSet& Set() {
  static LargestSet set;
  return set;
}

// The viewer on the largest set, loaded once per store mode.
struct Loaded {
  std::unique_ptr<qx::TStartup> startup;
  qx::TMapView main, overview;
  qx::TMapControl control;

  explicit Loaded(bool fileMode) {
    startup = std::make_unique<qx::TStartup>(qx::TStartupOptions{Set().dir.string() + "/", fileMode});
    main.SetSize(1280, 800);
    overview.SetSize(128, 101);
    startup->Run(main, overview);
    control.SetMapView(&main);
  }
  ~Loaded() { control.SetMapView(nullptr); }
};

Loaded& View(bool fileMode) {
  static Loaded memory(false), file(true);
  return fileMode ? file : memory;
}

void ReadFiles(benchmark::State& state) {
  const std::string base = (Set().dir / qx::kDataBase).string();
  for (auto _ : state) {
    auto a = qx::ReadWholeFile(qx::ObjectFileName(base, qx::kMainMapCode));
    auto b = qx::ReadWholeFile(qx::DataFileName(base, qx::kMainMapCode));
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    state.counters["data_MB"] = double(b.size()) / 1e6;
  }
}

void Load(benchmark::State& state) {
  const bool fileMode = state.range(0) != 0;
  for (auto _ : state) {
    qx::TStartup startup(qx::TStartupOptions{Set().dir.string() + "/", fileMode});
    qx::TMapView main, overview;
    main.SetSize(1280, 800);
    overview.SetSize(128, 101);
    startup.Run(main, overview);
    if (!startup.LoadReport().Empty()) state.SkipWithError("the largest valid map reports damage");
  }
}

void Check(benchmark::State& state) {
  const bool fileMode = state.range(0) != 0;
  for (auto _ : state) {
    const qx::TDataSetCheck check = qx::CheckDataSetAsViewer(Set().dir.string() + "/", fileMode);
    if (!check.Refused.empty() || !check.Skipped.Empty())
      state.SkipWithError("the largest valid map reports damage");
  }
}

void Repaint(benchmark::State& state) {
  Loaded& v = View(state.range(0) != 0);
  for (auto _ : state) v.main.Redraw();
}

void Locate(benchmark::State& state) {
  Loaded& v = View(state.range(0) != 0);
  std::size_t found = 0;
  for (auto _ : state) {
    v.control.ViewMouseMove(0, 640, 400);
    v.control.LocateObjects();
    found = v.control.FoundList.size();
  }
  state.counters["found"] = double(found);
}

}  // namespace

BENCHMARK(ReadFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Load)->ArgName("file_mode")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Check)->ArgName("file_mode")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Repaint)->ArgName("file_mode")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Locate)->ArgName("file_mode")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
