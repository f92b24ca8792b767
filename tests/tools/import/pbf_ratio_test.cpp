// GDAL's OSM driver refuses a PBF block that unpacks to over 100 times its packed size.
// A whole, undamaged file can hold one: many nodes on one spot with ids in a row pack
// that well. The message says what GDAL said and how to rewrite the file, and the
// rewritten file imports.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "import_fixture.h"

namespace qx::import::test {
namespace {

namespace fs = std::filesystem;

int Shell(const std::string& cmd, const std::string& log) {
  const int rc = std::system((cmd + " >" + log + " 2>&1").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string Slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(PbfRatioGuard, SaysWhatGdalSaidAndHowToRewriteTheFile) {
  if (std::system("command -v osmium >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs osmium (osmium-tool)";
  qx::test::TempDir t;
  {
    OsmXmlWriter w(t.file("spot.osm"));
    const Geo g = At(0, 0);
    for (int i = 0; i < 8000; ++i) w.Node(g.lat, g.lon);
    w.Node(g.lat, g.lon, {{"place", "town"}, {"name", "A"}});
  }
  const std::string pbf = t.file("spot.osm.pbf");
  ASSERT_EQ(Shell("osmium cat -f pbf,add_metadata=false -o " + pbf + " " + t.file("spot.osm"), t.file("log")),
            0)
      << Slurp(t.file("log"));
  const int status = Shell(std::string(QX_QXIMPORT) + " -o " + t.file("map") + " " + pbf, t.file("log"));
  const std::string out = Slurp(t.file("log"));
  if (status == 0) GTEST_SKIP() << "this GDAL unpacks the block";
  EXPECT_EQ(status, 2) << out;
  EXPECT_NE(
      out.find(pbf + ": is an OpenStreetMap PBF file with a block that GDAL's OSM driver does not unpack: "
                     "GDAL said \"Excessive uncompressed vs compressed ratio\""),
      std::string::npos)
      << out;
  const std::string advice = "osmium cat -f pbf,pbf_compression=none -o NEW.osm.pbf " + pbf;
  ASSERT_NE(out.find(advice), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(t.file("map")));
  // The advice, followed.
  const std::string rewritten = t.file("NEW.osm.pbf");
  ASSERT_EQ(Shell("cd " + t.path().string() + " && " + advice, t.file("log")), 0) << Slurp(t.file("log"));
  EXPECT_EQ(Shell(std::string(QX_QXIMPORT) + " -o " + t.file("map") + " " + rewritten, t.file("log")), 0)
      << Slurp(t.file("log"));
}

}  // namespace
}  // namespace qx::import::test
