// The search box's keystroke over a generated index of a million names: the results of
// each prefix of a typed name (one letter more per keystroke), of a word inside names,
// of a word with a wrong letter; and the reading of the index file, whose size per
// million names the counters report.
#include <benchmark/benchmark.h>

#include <cstdio>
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

}  // namespace
}  // namespace qx

BENCHMARK_MAIN();
