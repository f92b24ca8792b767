// A data set of many sheets: the demo country's main map cut into 4 x 4 detail sheets
// (each object in the sheet of its centre, grid and class order kept), beside a country
// sheet without objects, against the uncut demo map.
//  - FirstPaint: a view whose sheets are not open yet (a fresh start-up, untimed, each
//    iteration): the paint reads and checks every sheet it needs.
//  - CachedRepaint: the same view again, every sheet it needs kept loaded.
//  - OneSheet: the same view of the uncut map, the same objects drawn: the cost of the
//    sheets themselves is CachedRepaint set against it.
// Views: the whole country and a sixteenth of its area in the middle (where four sheets
// meet), 1280x800 on one paint thread. Run with repetitions and read the medians.
//
// With QX_SHEETS_DIR=DIR (an imported set cut into sheets, such as qximport's output for
// qxsample --size 7.4 --detail 2), FirstPaint and CachedRepaint also run on DIR with the
// viewer's own paint threads at three views a user opens: the whole country, a town at
// 1:25,000 and a street at 1:5,000, about QX_SHEETS_AT=north,east (default: the middle).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/startup.h"
#include "mapdata/data_set.h"
#include "mapdata/fast_model.h"
#include "mapdata/map_writer.h"
#include "tools/demo/generator.h"
#include "view/map_view.h"

namespace {

constexpr int kTiles = 4;

std::filesystem::path TempDir(const char* what) {
  std::random_device rd;
  return std::filesystem::temp_directory_path() /
         (std::string("qx-sheet-bench-") + what + std::to_string(rd()));
}

// Cuts the main map of the set in `from` into detail sheets of the set in `to`.
void CutIntoSheets(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  fs::create_directories(to / "data");
  fs::copy(from / "class", to / "class", fs::copy_options::recursive);
  for (auto name :
       {qx::ObjectFileName("qx", qx::kOverviewMapCode), qx::DataFileName("qx", qx::kOverviewMapCode),
        qx::CityIndexFileName("qx"), qx::CityNamesFileName("qx")})
    fs::copy_file(from / "data" / name, to / "data" / name);

  qx::TFastModel main;
  main.SetFileName((from / qx::kDataBase).string(), qx::kMainMapCode);
  main.SetActive(true);
  const qx::TMapHeader& h = main.Header();
  std::vector<std::uint8_t> order;
  for (const qx::TClassRange& run : h.ClassTable) order.push_back(run.ClassIndex);

  qx::MapWriter country(h);
  country.SetWorldBounds(h.NorthMin, h.EastMin, h.NorthMax, h.EastMax);
  country.SetGridBounds(h.GridXMin, h.GridYMin, h.GridXMax, h.GridYMax);
  country.Write((to / qx::kDataBase).string(), qx::kMainMapCode);

  const int gw = h.GridXMax - h.GridXMin, gh = h.GridYMax - h.GridYMin;
  const double ne = (h.NorthMax - h.NorthMin) / gh, ee = (h.EastMax - h.EastMin) / gw;
  std::vector<std::unique_ptr<qx::MapWriter>> tiles;
  qx::TMapHeader th = h;
  qx::SetSheetScaleRange(th, {1, 10000000});
  for (int ty = 0; ty < kTiles; ++ty)
    for (int tx = 0; tx < kTiles; ++tx) {
      auto w = std::make_unique<qx::MapWriter>(th);
      const int x0 = h.GridXMin + gw * tx / kTiles, x1 = h.GridXMin + gw * (tx + 1) / kTiles;
      const int y0 = h.GridYMin + gh * ty / kTiles, y1 = h.GridYMin + gh * (ty + 1) / kTiles;
      w->SetWorldBounds(h.NorthMin + (y0 - h.GridYMin) * ne, h.EastMin + (x0 - h.GridXMin) * ee,
                        h.NorthMin + (y1 - h.GridYMin) * ne, h.EastMin + (x1 - h.GridXMin) * ee);
      w->SetGridBounds(std::int16_t(x0), std::int16_t(y0), std::int16_t(x1), std::int16_t(y1));
      w->SetClassOrder(order);
      tiles.push_back(std::move(w));
    }
  for (int k = 0; k < main.ObjectCount(); ++k) {
    if (!main.ReadEntry(k)) continue;
    const qx::TObjectEntry& e = main.CurEntry();
    qx::MapObject o;
    o.classIndex = e.ClassIndex;
    o.kind = std::uint8_t(e.Kind());
    const qx::TGridPoint* p = nullptr;
    const int n = main.ReadGeometry(p);
    o.points.assign(p, p + n);
    const std::uint8_t* a = nullptr;
    const int na = main.ReadAttributes(a);
    o.attrs.assign(a, a + na);
    const int cx = (e.XMin + e.XMax) / 2 - h.GridXMin, cy = (e.YMin + e.YMax) / 2 - h.GridYMin;
    const int tx = std::clamp(cx * kTiles / gw, 0, kTiles - 1),
              ty = std::clamp(cy * kTiles / gh, 0, kTiles - 1);
    tiles[std::size_t(ty * kTiles + tx)]->Add(std::move(o));
  }
  for (int t = 0; t < kTiles * kTiles; ++t) {
    const std::string code = {char('0' + t / kTiles), char('0' + t % kTiles)};
    tiles[std::size_t(t)]->Write((to / qx::kDataBase).string(), code);
  }
}

struct Sets {
  std::filesystem::path one = TempDir("one"), many = TempDir("many");
  Sets() {
    qx::gen::Generate(one.string(), {});
    CutIntoSheets(one, many);
  }
  ~Sets() {
    std::error_code ec;
    std::filesystem::remove_all(one, ec);
    std::filesystem::remove_all(many, ec);
  }
};

std::unique_ptr<Sets> g_sets;
Sets& TheSets() {
  if (!g_sets) g_sets = std::make_unique<Sets>();
  return *g_sets;
}

// One start-up of a set with its views, shown at a case's area but not yet painted.
struct Viewer {
  std::unique_ptr<qx::TStartup> startup;
  qx::TMapView main, overview;

  Viewer(const std::filesystem::path& dir, bool zoomed) {
    startup = std::make_unique<qx::TStartup>(qx::TStartupOptions{dir.string() + "/", false});
    main.SetSize(1280, 800);
    overview.SetSize(128, 101);
    main.SetPaintThreads(1);
    main.BeginUpdate();
    startup->Run(main, overview);
    const double n0 = main.FullNorthMin, e0 = main.FullEastMin, n1 = main.FullNorthMax, e1 = main.FullEastMax;
    if (zoomed) {
      const double nc = (n0 + n1) / 2, ec = (e0 + e1) / 2;
      const double hn = (n1 - n0) / 8, he = (e1 - e0) / 8;
      main.SetArea(nc - hn, ec - he, nc + hn, ec + he);
    } else {
      main.SetArea(n0, e0, n1, e1);
    }
    main.RedrawPending = false;
    main.EndUpdate();
  }
  // A view of `width` metres about (north, east), with the viewer's own paint threads.
  Viewer(const std::filesystem::path& dir, double north, double east, double width) {
    startup = std::make_unique<qx::TStartup>(qx::TStartupOptions{dir.string() + "/", false});
    main.SetSize(1280, 800);
    overview.SetSize(128, 101);
    main.BeginUpdate();
    startup->Run(main, overview);
    if (width > 0) {
      const double hn = width * 800 / 1280 / 2, he = width / 2;
      main.SetArea(north - hn, east - he, north + hn, east + he);
    } else {
      main.SetArea(main.FullNorthMin, main.FullEastMin, main.FullNorthMax, main.FullEastMax);
    }
    main.RedrawPending = false;
    main.EndUpdate();
  }
  int Reads() { return startup->MainMap()->FastModel()->DiskReads(); }
};

// Each iteration a fresh start-up (untimed), then its first paint (timed).
template <typename Make>
void TimeFirstPaints(benchmark::State& state, Make make) {
  int reads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto v = make();
    const int before = v->Reads();
    state.ResumeTiming();
    v->main.Redraw();
    state.PauseTiming();
    reads = v->Reads() - before;
    v.reset();
    state.ResumeTiming();
  }
  state.counters["sheets_read"] = reads;
}

// One start-up painted once, then its repaints timed.
void TimeRepaints(benchmark::State& state, Viewer& v) {
  v.main.Redraw();
  const int before = v.Reads();
  for (auto _ : state) v.main.Redraw();
  state.counters["sheets_read"] = v.Reads() - before;
}

// The imported set's views: width 0 is the whole country; the widths give 1:25,000 and
// 1:5,000 in a 1280x800 window.
struct ImportedView {
  const char* name;
  double width;
};
constexpr ImportedView kImportedViews[] = {{"country", 0}, {"town_25000", 8466}, {"street_5000", 1693}};

void ImportedPaint(benchmark::State& state, const std::string& dir, double width, bool cached) {
  double north = 0, east = 0;
  const QByteArray at = qgetenv("QX_SHEETS_AT");
  const bool given = !at.isEmpty() && std::sscanf(at.constData(), "%lf,%lf", &north, &east) == 2;
  auto make = [&] {
    auto v = std::make_unique<Viewer>(dir, north, east, 0.0);
    if (!given) {
      north = (v->main.FullNorthMin + v->main.FullNorthMax) / 2;
      east = (v->main.FullEastMin + v->main.FullEastMax) / 2;
    }
    return std::make_unique<Viewer>(dir, north, east, width);
  };
  if (cached) {
    auto v = make();
    TimeRepaints(state, *v);
  } else {
    TimeFirstPaints(state, make);
  }
}

void FirstPaint(benchmark::State& state, bool zoomed) {
  const Sets& sets = TheSets();
  TimeFirstPaints(state, [&] { return std::make_unique<Viewer>(sets.many, zoomed); });
}

void Repaint(benchmark::State& state, bool many, bool zoomed) {
  const Sets& sets = TheSets();
  Viewer v(many ? sets.many : sets.one, zoomed);
  TimeRepaints(state, v);
}

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Slowest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

template <typename Fn>
void Register(const std::string& name, Fn fn) {
  benchmark::RegisterBenchmark(name.c_str(), fn)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->ComputeStatistics("min", Fastest)
      ->ComputeStatistics("max", Slowest);
}

void RegisterAll() {
  for (bool zoomed : {false, true}) {
    const std::string area = zoomed ? "/zoomed" : "/full";
    Register("FirstPaint" + area, [=](benchmark::State& s) { FirstPaint(s, zoomed); });
    Register("CachedRepaint" + area, [=](benchmark::State& s) { Repaint(s, true, zoomed); });
    Register("OneSheet" + area, [=](benchmark::State& s) { Repaint(s, false, zoomed); });
  }
  const QByteArray dir = qgetenv("QX_SHEETS_DIR");
  if (dir.isEmpty()) return;
  const std::string d = dir.toStdString();
  for (const ImportedView& view : kImportedViews)
    for (bool cached : {false, true}) {
      const double width = view.width;
      Register(std::string("Imported/") + (cached ? "CachedRepaint/" : "FirstPaint/") + view.name,
               [=](benchmark::State& s) { ImportedPaint(s, d, width, cached); });
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_sets.reset();
  return 0;
}
