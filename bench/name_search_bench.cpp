// The search box's keystroke over a generated index of a million names: the results of
// each prefix of a typed name (one letter more per keystroke), of a word inside names,
// of a word with a wrong letter; and the reading of the index file, whose size per
// million names the counters report.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mapdata/name_index.h"
#include "mapdata/name_search.h"

namespace qx {
namespace {

constexpr std::size_t kNames = 1000000;

// Names made of syllables as a country's streets and places are: "Bergenweg",
// "Haldenstrasse", "Obere Mühlgasse".
std::vector<TNameRecord> MakeRecords() {
  const char* syllables[] = {"ber",   "gen",  "hal", "den", "mühl", "rhein", "wald", "dorf", "bach", "see",
                             "stein", "feld", "au",  "lin", "ried", "hof",   "kir",  "che",  "tal",  "egg"};
  const char* endings[] = {"strasse", "weg", "gasse", "platz", "", "bach", "berg", "ring"};
  const char* before[] = {"", "", "", "Obere ", "Untere ", "Alte ", "Sankt ", "Im "};
  std::mt19937 random(7);
  std::vector<TNameRecord> records(kNames);
  for (std::size_t i = 0; i < kNames; ++i) {
    TNameRecord& r = records[i];
    std::string name = before[random() % 8];
    const int n = 2 + int(random() % 3);
    for (int k = 0; k < n; ++k) name += syllables[random() % 20];
    name += endings[random() % 8];
    const std::size_t first = name.find_first_not_of(' ');
    name[first] = char(name[first] - 32 * (name[first] >= 'a' && name[first] <= 'z'));
    r.Name = name;
    r.Kind = TNameKind(1 + random() % (std::size_t(TNameKind::Count) - 1));
    r.Rank = std::uint16_t(random() % 6);
    r.Place = i > 100 ? std::int32_t(random() % 100) : -1;
    const std::int32_t e = std::int32_t(random() % 1000000), no = std::int32_t(random() % 1000000);
    r.Bounds = {e, no, e + 200, no + 300};
    r.Pieces.resize(1 + random() % 2);
    for (TNamePiece& p : r.Pieces) p.Object = std::uint32_t(random() % 30000);
  }
  return records;
}

struct Fixture {
  std::string path;
  std::uintmax_t bytes = 0;
  TNameIndex index;
  std::unique_ptr<TNameSearch> search;
  Fixture() {
    path = (std::filesystem::temp_directory_path() / "qx-name-bench.nam").string();
    WriteNameIndex(path, MakeRecords());
    bytes = std::filesystem::file_size(path);
    std::vector<DamageReport> reports;
    index = TNameIndex::Read(path, reports);
    search = std::make_unique<TNameSearch>(index);
  }
  ~Fixture() { std::remove(path.c_str()); }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void Type(benchmark::State& state, const std::string& text) {
  Fixture& f = Shared();
  const std::size_t letters = std::size_t(state.range(0));
  const std::string typed = text.substr(0, letters);
  std::size_t found = 0;
  for (auto _ : state) {
    const std::vector<TNameHit> hits = f.search->Find(typed, 500000, 500000, 40);
    found = hits.size();
    benchmark::DoNotOptimize(hits.data());
  }
  state.SetLabel("\"" + typed + "\"");
  state.counters["results"] = double(found);
}

void BM_KeystrokeStreetName(benchmark::State& state) { Type(state, "Haldenbachstrasse"); }
BENCHMARK(BM_KeystrokeStreetName)->DenseRange(1, 17, 2)->Unit(benchmark::kMillisecond);

// A word inside the names ("...bach...") and two words.
void BM_KeystrokeSecondWord(benchmark::State& state) { Type(state, "Obere Steinfeld"); }
BENCHMARK(BM_KeystrokeSecondWord)->DenseRange(2, 15, 3)->Unit(benchmark::kMillisecond);

// Each letter of a long word with a wrong letter in it: the forgiving scan runs.
void BM_KeystrokeWithTypo(benchmark::State& state) { Type(state, "Haldenbachstrase"); }
BENCHMARK(BM_KeystrokeWithTypo)->Arg(5)->Arg(11)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_ReadIndexAndSortWords(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    std::vector<DamageReport> reports;
    TNameIndex index = TNameIndex::Read(f.path, reports);
    TNameSearch search(index);
    benchmark::DoNotOptimize(&search);
  }
  state.counters["MB_per_million_names"] = double(f.bytes) / 1e6 * (1e6 / double(kNames));
}
BENCHMARK(BM_ReadIndexAndSortWords)->Unit(benchmark::kMillisecond)->Iterations(2);

// A real set's index (QX_NAME_INDEX=dir/data/qx.nam) and what is typed into it
// (QX_NAME_TYPED, texts separated by '|'): each text's results and their time.
void RegisterRealIndex() {
  const char* path = std::getenv("QX_NAME_INDEX");
  const char* typed = std::getenv("QX_NAME_TYPED");
  if (!path || !typed) return;
  static TNameIndex index;
  std::vector<DamageReport> reports;
  index = TNameIndex::Read(path, reports);
  static TNameSearch search(index);
  std::string all = typed;
  for (std::size_t start = 0; start <= all.size();) {
    std::size_t end = all.find('|', start);
    if (end == std::string::npos) end = all.size();
    const std::string text = all.substr(start, end - start);
    start = end + 1;
    benchmark::RegisterBenchmark(("BM_RealIndex/" + text).c_str(), [text](benchmark::State& state) {
      std::vector<TNameHit> hits;
      for (auto _ : state) {
        hits = search.Find(text, 0, 0, 40);
        benchmark::DoNotOptimize(hits.data());
      }
      state.counters["results"] = double(hits.size());
      state.SetLabel(hits.empty() ? "(nothing)" : search.Describe(hits[0].Entry));
    })->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace
}  // namespace qx

int main(int argc, char** argv) {
  qx::RegisterRealIndex();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
