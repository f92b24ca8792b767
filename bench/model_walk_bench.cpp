// How close walking a memory-loaded map comes to copying its bytes: every object's
// entry, points and attributes are read through the store and touched.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "mapdata/fast_model.h"
#include "mapdata/map_writer.h"

namespace {

constexpr int kObjects = 30000;

// The map is written once per run into a directory of its own, removed at exit.
struct BigMap {
  std::filesystem::path dir;
  std::string base;
  std::size_t entryBytes = 0, pointBytes = 0, attrBytes = 0;
  long vertices = 0;

  BigMap() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("qx-model-walk-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    base = (dir / "qx").string();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-30000, 30000), step(-40, 40), length(2, 160);
    qx::MapWriter w;
    for (int i = 0; i < kObjects; ++i) {
      qx::MapObject obj;
      obj.classIndex = std::uint8_t(i % 40);
      obj.kind = std::uint8_t(1 + i % 3);
      int n = obj.kind == 1 ? 1 : length(rng);
      qx::TGridPoint p{std::int16_t(coord(rng)), std::int16_t(coord(rng))};
      for (int k = 0; k < n; ++k) {
        obj.points.push_back(p);
        p.x = std::int16_t(std::clamp(p.x + step(rng), -32000, 32000));
        p.y = std::int16_t(std::clamp(p.y + step(rng), -32000, 32000));
      }
      if (i % 3 == 0) {
        qx::AppendAttrText(obj.attrs, 1, "object name " + std::to_string(i));
        qx::AppendAttrNumber(obj.attrs, 0, std::uint16_t(i));
      }
      vertices += n;
      pointBytes += obj.points.size() * 4;
      attrBytes += obj.attrs.size();
      w.Add(std::move(obj));
    }
    entryBytes = std::size_t(kObjects) * qx::TObjectEntry::kSize;
    w.Write(base, "()");
  }
  ~BigMap() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::size_t TotalBytes() const { return entryBytes + pointBytes + attrBytes; }
};

const BigMap& Map() {
  static BigMap map;
  return map;
}

void Walk(benchmark::State& state, int mode) {
  const BigMap& map = Map();
  qx::TFastModel model;
  model.SetMode(mode);
  model.SetFileName(map.base, "()");
  model.SetActive(true);
  const int count = model.ObjectCount();
  for (auto _ : state) {
    long sum = 0;
    for (int i = 0; i < count; ++i) {
      if (!model.ReadEntry(i)) continue;
      const qx::TGridPoint* pts = nullptr;
      const int n = model.ReadGeometry(pts);
      // One value per object is enough to keep the copy into the shared buffer; the
      // copy benchmark below touches nothing either.
      if (n > 0) sum += pts[n - 1].x;
      const std::uint8_t* attrs = nullptr;
      const int a = model.ReadAttributes(attrs);
      if (a > 0) sum += attrs[a - 1];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["objects"] = count;
  state.counters["vertices"] = double(map.vertices);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(map.TotalBytes()));
}

void BM_WalkMemoryMode(benchmark::State& state) { Walk(state, qx::TFastModel::kMemoryMode); }
void BM_WalkFileMode(benchmark::State& state) { Walk(state, qx::TFastModel::kFileMode); }

// The floor for the walk: one copy of as many bytes as the walk reads.
void BM_CopySameBytes(benchmark::State& state) {
  const std::size_t n = Map().TotalBytes();
  std::vector<std::uint8_t> from(n, 1), to(n);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

void BM_LoadMemoryMode(benchmark::State& state) {
  const BigMap& map = Map();
  qx::TFastModel model;
  for (auto _ : state) {
    model.SetFileName("", "");  // drops what was loaded
    model.SetFileName(map.base, "()");
    model.SetActive(true);
    benchmark::DoNotOptimize(model.EntryCount());
  }
}

BENCHMARK(BM_WalkMemoryMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMemoryMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkFileMode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
