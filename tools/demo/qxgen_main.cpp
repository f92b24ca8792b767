// qxgen OUTDIR [--seed N] [--size small|full]: writes the demo data set.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/demo/generator.h"

namespace {

// Returns the exit code 2 so that callers can write return Usage(); a failed generation exits with
// 1 instead.
int Usage() {
  std::fprintf(stderr, "usage: qxgen OUTDIR [--seed N] [--size small|full]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  qx::gen::GenerateOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // When the value is missing, the test on argc fails and the option falls through to the last
    // branch, which prints the usage.
    if (a == "--seed" && i + 1 < argc) {
      char* end = nullptr;
      options.seed = std::strtoull(argv[++i], &end, 10);
      // strtoull stops at the first character that is no digit, so "12x" leaves end at the x and
      // is refused.
      if (!end || *end) return Usage();
    } else if (a == "--size" && i + 1 < argc) {
      const std::string s = argv[++i];
      if (s == "small")
        options.size = qx::gen::DataSize::Small;
      else if (s == "full")
        options.size = qx::gen::DataSize::Full;
      else
        return Usage();
    } else if (!a.empty() && a[0] != '-' && dir.empty()) {
      // Only the first plain argument is taken; a second one finds dir already set and ends in
      // Usage.
      dir = a;
    } else {
      return Usage();
    }
  }
  if (dir.empty()) return Usage();
  try {
    // A steady clock keeps the measured time right even if the system time is changed during the
    // run.
    const auto t0 = std::chrono::steady_clock::now();
    const qx::gen::GenerateStats s = qx::gen::Generate(dir, options);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("qxgen: wrote %s in %.2f s (seed %llu)\n", dir.c_str(), secs,
                (unsigned long long)options.seed);
    std::printf("  classifier: %d classes\n", s.classes);
    std::printf("  main map:   %d objects, %lld vertices, %llu bytes of data\n", s.main.objects,
                s.main.vertices, (unsigned long long)s.main.dataBytes);
    std::printf("  overview:   %d objects, %lld vertices\n", s.overview.objects, s.overview.vertices);
    std::printf("  cities:     %d settlements, %d names\n", s.settlements, s.cityNames);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qxgen: %s\n", e.what());
    return 1;
  }
}
