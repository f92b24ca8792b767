// qxsample OUT.osm [--size S] [--detail D] [--seed N]: writes an invented coastal region as
// OpenStreetMap XML, to try qximport on or to measure it.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/sample/osm_sample.h"

int main(int argc, char** argv) {
  std::string out;
  qx::sample::SampleOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc)
      o.size = std::atof(argv[++i]);
    else if (a == "--detail" && i + 1 < argc)
      o.detail = std::atof(argv[++i]);
    else if (a == "--seed" && i + 1 < argc)
      o.seed = std::strtoull(argv[++i], nullptr, 10);
    else if (out.empty() && !a.empty() && a[0] != '-')
      out = a;
    else
      out.clear(), i = argc;
  }
  if (out.empty() || !(o.size > 0) || o.size > 20 || !(o.detail >= 1) || o.detail > 4) {
    std::fprintf(
        stderr,
        "usage: qxsample OUT.osm [--size S (0 < S <= 20, 1 = about 60 x 40 km)]\n"
        "                [--detail D (1 <= D <= 4: denser streets, forests and streams)] [--seed N]\n");
    return 2;
  }
  try {
    const qx::sample::SampleStats s = qx::sample::WriteSampleRegion(out, o);
    std::printf("qxsample: wrote %s: %lld nodes, %lld ways, %lld relations, %d settlements\n", out.c_str(),
                s.nodes, s.ways, s.relations, s.settlements);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qxsample: %s\n", e.what());
    return 1;
  }
}
