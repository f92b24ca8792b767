// The commands as a user runs them: qximport on an .osm file, qxinfo on the result,
// and the viewer drawing it and identifying a settlement by a click on its outline.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "import_fixture.h"

namespace qx::import::test {
namespace {

struct CommandRun {
  int status = -1;
  std::string out;
};

CommandRun Command(const std::string& cmd) {
  CommandRun r;
  std::FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(EndToEnd, OsmFileToViewerRenderAndIdentify) {
  qx::test::TempDir t;
  {
    OsmXmlWriter w(t.file("region.osm"));
    const Geo town = At(0, 0), village = At(4000, 3000);
    w.Node(town.lat, town.lon, {{"place", "town"}, {"name", "Заречье"}, {"population", "12000"}});
    w.Node(village.lat, village.lon, {{"place", "village"}, {"name", "Липки"}});
    w.Way(Nodes(w, {{-6000, -1500}, {0, -1800}, {6000, -1200}}),
          {{"waterway", "river"}, {"name", "Быстрая"}});
    w.Way(Nodes(w, {{-6000, 500}, {6000, 600}}), {{"highway", "primary"}, {"ref", "P-1"}});
  }
  const std::string out = t.file("map");
  const CommandRun imp =
      Command(std::string(QX_QXIMPORT) + " -o " + out + " --name Test " + t.file("region.osm"));
  ASSERT_EQ(imp.status, 0) << imp.out;
  EXPECT_NE(imp.out.find("City index: 2 settlement objects, 2 names"), std::string::npos) << imp.out;

  const CommandRun info = Command(std::string(QX_QXINFO) + " " + out);
  EXPECT_EQ(info.status, 0) << info.out;

  const CommandRun render =
      Command(std::string(QX_QXVIEW) + " --data " + out + " --size 640x480 --render " + t.file("map.png"));
  EXPECT_EQ(render.status, 0) << render.out;
  ASSERT_TRUE(std::filesystem::exists(t.file("map.png")));
  EXPECT_GT(std::filesystem::file_size(t.file("map.png")), 2000u);

  // A view 8 km across around the town (20 m a pixel, the viewer shows no less than
  // 7.5 km); known by its point alone, it is a small mark at the centre.
  const ReadBack m = ReadMap(out);
  const auto town = m.Named("Заречье");
  ASSERT_EQ(town.size(), 1u);
  double e0 = 1e18, e1 = -1e18, n0 = 1e18, n1 = -1e18;
  for (TGridPoint p : town[0]->points) {
    const auto [e, n] = m.World(p);
    e0 = std::min(e0, e), e1 = std::max(e1, e), n0 = std::min(n0, n), n1 = std::max(n1, n);
  }
  const double ce = (e0 + e1) / 2, cn = (n0 + n1) / 2;
  char area[200];
  std::snprintf(area, sizeof area, "%.0f,%.0f,%.0f,%.0f", cn - 4000, ce - 4000, cn + 4000, ce + 4000);
  const CommandRun id = Command(std::string(QX_QXVIEW) + " --data " + out + " --size 400x400 --area " + area +
                                " --identify 200,200");
  EXPECT_EQ(id.status, 0) << id.out;
  EXPECT_NE(id.out.find("Название:\nЗаречье"), std::string::npos) << id.out;
  EXPECT_NE(id.out.find("12000"), std::string::npos) << id.out;

  // A source that does not exist: exit status 2 and a message naming it.
  const CommandRun bad = Command(std::string(QX_QXIMPORT) + " -o " + out + " " + t.file("missing.osm"));
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.out.find("missing.osm"), std::string::npos) << bad.out;
}

}  // namespace
}  // namespace qx::import::test
