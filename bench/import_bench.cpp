// Import throughput on a generated OpenStreetMap extract of over a million nodes:
// features and vertices per second, the share of the time spent inside GDAL's reading,
// and the peak memory of an import run in a process of its own. The baseline reads the
// same file through GDAL alone, every feature and its geometry, and does nothing else.
// With QX_IMPORT_BENCH_DENSE=1, two dense countries (about 12 M and 20 M nodes, over
// 10,000 named streets, cut into detail sheets) are imported too: time and peak memory
// of each, and the seconds per million nodes side by side, for the growth with the input.
#include <benchmark/benchmark.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "tools/import/importer.h"
#include "tools/import/source_reader.h"
#include "tools/sample/osm_sample.h"

namespace {

namespace fs = std::filesystem;

// The extract is written once per run into a folder of its own, removed at exit.
struct Extract {
  fs::path dir;
  std::string osm, pbf;
  qx::sample::SampleStats stats;

  Extract(double size, double detail, bool withPbf) {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("qx-import-bench-" + std::to_string(rd()));
    fs::create_directories(dir);
    osm = (dir / "region.osm").string();
    stats = qx::sample::WriteSampleRegion(osm, {3, size, detail});
    // The same extract as the extract services publish it, when osmium is there to convert it.
    const std::string p = (dir / "region.osm.pbf").string();
    if (withPbf && std::system(("osmium cat -o " + p + " " + osm + " 2>/dev/null").c_str()) == 0) pbf = p;
  }
  ~Extract() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Extract& Data() {
  const char* size = std::getenv("QX_IMPORT_BENCH_SIZE");  // 5 gives about 1.1 million nodes
  static Extract e(size ? std::atof(size) : 5.0, 1, true);
  return e;
}

qx::import::ImportSummary Import(const std::string& out, const std::string& source) {
  qx::import::ImportOptions o;
  o.outDir = out;
  o.sources = {source};
  o.stylePath = QX_DEFAULT_STYLE;
  return qx::import::RunImport(o);
}

// Peak resident memory of one import in a child process, in MB.
double PeakMegabytes(const Extract& e) {
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      Import((e.dir / "peak").string(), e.osm);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  return double(ru.ru_maxrss) / 1024.0;
}

void Report(benchmark::State& state, const Extract& e, const qx::import::ImportSummary& s) {
  const double secs = s.seconds;
  state.counters["nodes"] = double(e.stats.nodes);
  state.counters["features"] = double(s.read.features);
  state.counters["vertices"] = double(s.read.vertices);
  state.counters["features_per_s"] =
      benchmark::Counter(double(s.read.features) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["vertices_per_s"] =
      benchmark::Counter(double(s.read.vertices) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["gdal_share_pct"] = 100.0 * s.read.gdalSeconds / secs;
  state.counters["objects"] = double(s.objects);
  state.counters["data_MB"] = double(s.dataBytes) / 1e6;
}

void BM_Import(benchmark::State& state) {
  Extract& e = Data();
  qx::import::ImportSummary s;
  for (auto _ : state) s = Import((e.dir / "out").string(), e.osm);
  Report(state, e, s);
  state.counters["peak_MB"] = PeakMegabytes(e);
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ImportPbf(benchmark::State& state) {
  Extract& e = Data();
  if (e.pbf.empty()) {
    state.SkipWithError("osmium (osmium-tool) is needed to write the .osm.pbf");
    return;
  }
  qx::import::ImportSummary s;
  for (auto _ : state) s = Import((e.dir / "out-pbf").string(), e.pbf);
  Report(state, e, s);
}
BENCHMARK(BM_ImportPbf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A dense country of size x 2/3 size times 60 km (detail 2: as dense as a country of
// 12 M nodes over 300 x 200 km); the argument is the size in tenths. Each extract is
// written, imported once and removed before the next.
void BM_ImportDenseCountry(benchmark::State& state) {
  if (!std::getenv("QX_IMPORT_BENCH_DENSE")) {
    state.SkipWithError("set QX_IMPORT_BENCH_DENSE=1 for the dense countries (a few minutes, 3 GB of disk)");
    return;
  }
  const Extract e(double(state.range(0)) / 10, 2, false);
  qx::import::ImportSummary s;
  for (auto _ : state) s = Import((e.dir / "out").string(), e.osm);
  Report(state, e, s);
  state.counters["sheets"] = double(s.sheets.size() + 1);
  long long detail = 0;
  for (const auto& l : s.sheets) detail += l.objects;
  state.counters["detail_objects"] = double(detail);
  state.counters["s_per_M_nodes"] = s.seconds / (double(e.stats.nodes) / 1e6);
  state.counters["peak_MB"] = PeakMegabytes(e);
}
BENCHMARK(BM_ImportDenseCountry)
    ->Arg(57)
    ->Arg(74)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Baseline: GDAL's reading alone, every feature with its geometry.
void BM_GdalReadOnly(benchmark::State& state) {
  Extract& e = Data();
  qx::import::InitGdal();
  long long n = 0;
  for (auto _ : state) {
    GDALDatasetUniquePtr ds(GDALDataset::Open(e.osm.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    OGRLayer* layer = nullptr;
    n = 0;
    while (OGRFeature* f = ds->GetNextFeature(&layer, nullptr, nullptr, nullptr)) {
      benchmark::DoNotOptimize(f->GetGeometryRef());
      OGRFeature::DestroyFeature(f);
      ++n;
    }
  }
  state.counters["features"] = double(n);
  state.counters["features_per_s"] =
      benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GdalReadOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
