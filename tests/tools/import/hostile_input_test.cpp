// qximport on inputs a user meets: a download cut short, a pipe or a device where a
// file belongs, a style with a slip in it, a coordinate that is no number. Each case
// runs the command on an OUTDIR that holds a good set, and checks its exit status,
// its message and what became of OUTDIR.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "import_fixture.h"
#include "tools/info/inspector.h"
#include "tools/sample/osm_sample.h"

namespace qx::import::test {
namespace {

namespace fs = std::filesystem;

using Snapshot = std::map<std::string, std::string>;  // relative path -> contents

// A file that cannot be opened yields an empty string, the same as an empty file, so no error
// shows here.
std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Keys are relative to dir and only regular files enter, so an empty folder added or removed does
// not show when two snapshots are compared.
Snapshot Take(const fs::path& dir) {
  Snapshot s;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) s[fs::relative(e.path(), dir).string()] = Slurp(e.path());
  return s;
}

struct Outcome {
  int status = -1;
  std::string output;
};

// Waits for the command to end, with stdout and stderr both going to log. args reaches the shell
// unquoted, so the paths in it must hold no spaces or shell characters.
Outcome Qximport(const std::string& args, const std::string& log) {
  // The cap only keeps a blocking import from hanging the test run.
  const std::string cmd = "timeout -s KILL 120 " QX_QXIMPORT " " + args + " >" + log + " 2>&1";
  const int rc = std::system(cmd.c_str());
  // A run killed at the 120 second cap gives 137 or -1, depending on whether the shell reports the
  // signal or dies of it. No case expects either, so a hang shows as a failure.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, Slurp(log)};
}

enum class Outdir { AsItWas, Replaced };

struct Case {
  const char* what;
  // Writes what the case needs into dir and returns the command's arguments after -o OUTDIR.
  std::function<std::string(const qx::test::TempDir& dir)> prepare;
  int status;
  // Looked up as a substring of the whole output, so it can stop short of text that varies.
  const char* message;
  Outdir outdir;
};

const char* const kMonaco = "/work/shared/osm/monaco.osm.pbf";

std::string CopyMonaco(const qx::test::TempDir& t, long long cut) {
  const std::string to = t.file("monaco.osm.pbf");
  fs::copy_file(kMonaco, to, fs::copy_options::overwrite_existing);
  // copy_file carries the source's permissions over, and resize_file below needs a copy it may
  // write to.
  fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
  if (cut) fs::resize_file(to, fs::file_size(to) - std::uintmax_t(cut));
  return to;
}

// A style for sources other than OpenStreetMap: every town point becomes a round area.
const char* const kTownStyle = R"({"attributes": [{"code": "09", "name": "Название", "type": "T"}],
  "classes": [{"code": "41000000", "kind": "area", "name": "Города", "point_radius": 500,
               "select": {"where": "place = 'town'"}}]})";

// third is pasted in as raw text, so a case can use what is not valid JSON, such as -Infinity.
// Towns A and B stay good, so a run that drops C still has something to import.
std::string Towns(const std::string& third) {
  return R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"place": "town", "name": "A"}, "geometry": {"type": "Point", "coordinates": [9.50, 47.10]}},
    {"type": "Feature", "properties": {"place": "town", "name": "B"}, "geometry": {"type": "Point", "coordinates": [9.52, 47.12]}},
    {"type": "Feature", "properties": {"place": "town", "name": "C"}, "geometry": {"type": "Point", "coordinates": )" +
         third + "}}]}";
}

// Changes the first occurrence only. When from is not found the style comes back unchanged, so the
// strings in the cases must follow the default style's exact wording and spacing.
std::string DefaultStyleWith(const std::string& from, const std::string& to) {
  std::string s = Slurp(QX_DEFAULT_STYLE);
  const std::size_t at = s.find(from);
  if (at == std::string::npos) return s;
  return s.replace(at, from.size(), to);
}

const Case kCases[] = {
    {"a whole extract", [](const auto& t) { return CopyMonaco(t, 0); }, 0, "Wrote ", Outdir::Replaced},
    {"an extract one byte short", [](const auto& t) { return CopyMonaco(t, 1); }, 2,
     "monaco.osm.pbf: is an OpenStreetMap PBF file that could not be read whole: ", Outdir::AsItWas},
    {"an extract cut in the middle of an element",
     [](const auto& t) {
       WriteSampleRegion(t.file("cut.osm"), {3, 0.3});
       const std::string xml = Slurp(t.file("cut.osm"));
       // The search starts halfway, so that whole elements come before the cut. With "<way " found
       // at 60000 the file keeps 60020 characters: the five of the match and fifteen more, ending
       // inside that element.
       WriteText(t.file("cut.osm"), xml.substr(0, xml.find("<way ", xml.size() / 2) + 20));
       return t.file("cut.osm");
     },
     2, "cut.osm: GDAL could not read it whole, it may be cut or damaged: ", Outdir::AsItWas},
    {"a named pipe as the source",
     [](const auto& t) {
       ::mkfifo(t.file("pipe.osm").c_str(), 0600);
       // Nothing writes to this pipe, so a plain open for reading would block; the command has to
       // look at the file type first.
       return t.file("pipe.osm");
     },
     2, "pipe.osm: is a named pipe, not a regular file; a source must be a file or a folder",
     Outdir::AsItWas},
    {"a device as the source", [](const auto&) { return std::string("/dev/zero"); }, 2,
     "/dev/zero: is a character device, not a regular file", Outdir::AsItWas},
    {"a missing source", [](const auto& t) { return t.file("gone.osm"); }, 2,
     "gone.osm: cannot be opened: No such file or directory", Outdir::AsItWas},
    {"a device as the style", [](const auto& t) { return "--style /dev/zero " + CopyMonaco(t, 0); }, 2,
     "/dev/zero: is a character device, not a regular file; a style must be a file", Outdir::AsItWas},
    {"a named pipe as the style",
     [](const auto& t) {
       ::mkfifo(t.file("style.json").c_str(), 0600);
       return "--style " + t.file("style.json") + " " + CopyMonaco(t, 0);
     },
     2, "style.json: is a named pipe, not a regular file; a style must be a file", Outdir::AsItWas},
    {"a misspelt key in the style",
     [](const auto& t) {
       WriteText(t.file("style.json"), DefaultStyleWith("\"color\": \"silver\"", "\"colour\": \"silver\""));
       return "--style " + t.file("style.json") + " " + CopyMonaco(t, 0);
     },
     2, "style.json: class 1 (", Outdir::AsItWas},
    {"a raw line break in a class name",
     [](const auto& t) {
       // C++ turns this escape into a real line feed, which JSON forbids inside a string; a
       // backslash and an n in the style's own text would be legal.
       WriteText(t.file("style.json"), DefaultStyleWith("Территория страны", "Территория\nстраны"));
       return "--style " + t.file("style.json") + " " + CopyMonaco(t, 0);
     },
     2, "(82000000): \"name\" holds the control character U+000A", Outdir::AsItWas},
    {"one coordinate of -Infinity",
     [](const auto& t) {
       WriteText(t.file("style.json"), kTownStyle);
       WriteText(t.file("towns.geojson"), Towns("[-Infinity, 47.12]"));
       return "--style " + t.file("style.json") + " " + t.file("towns.geojson");
     },
     0, "1 features left out: a coordinate is infinite or no number", Outdir::Replaced},
    {"one point past the pole",
     [](const auto& t) {
       WriteText(t.file("style.json"), kTownStyle);
       // 95 is finite, so unlike -Infinity it is a proper number and fails only at projection,
       // latitude ending at 90.
       WriteText(t.file("towns.geojson"), Towns("[9.51, 95.0]"));
       return "--style " + t.file("style.json") + " " + t.file("towns.geojson");
     },
     0, "1 features left out: their points cannot be projected", Outdir::Replaced},
    {"a way over the OSM driver's node limit",
     [](const auto& t) {
       {
         // The inner block destroys the writer before the path is returned, so the command never
         // starts on a file still being written.
         OsmXmlWriter w(t.file("long.osm"));
         std::vector<std::pair<double, double>> pts;
         for (int i = 0; i < 12000; ++i) pts.push_back({i * 2.0, (i % 2) * 50.0});
         w.Way(Nodes(w, pts), {{"highway", "primary"}});
       }
       return t.file("long.osm");
     },
     0, "1 ways over the OSM driver's limit of nodes per way, cut there by GDAL (the first: way ",
     Outdir::Replaced},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// The good set is imported once for the suite and each test works on its own copy, so no case sees
// what another did to OUTDIR.
class HostileInput : public ::testing::TestWithParam<Case> {
protected:
  static void SetUpTestSuite() {
    temp_ = new qx::test::TempDir;
    WriteSampleRegion(temp_->file("good.osm"), {1, 0.3});
    const Outcome o =
        Qximport("-o " + temp_->file("good") + " " + temp_->file("good.osm"), temp_->file("log"));
    ASSERT_EQ(o.status, 0) << o.output;
    WriteText(temp_->file("good/notes.txt"), "mine");
  }
  static void TearDownTestSuite() {
    delete temp_;
    temp_ = nullptr;
  }
  static qx::test::TempDir* temp_;
};
qx::test::TempDir* HostileInput::temp_ = nullptr;

TEST_P(HostileInput, ExitMessageAndOutdir) {
  const Case& c = GetParam();
  // Skips even the cases that use no extract. It comes before prepare, whose copy would throw
  // without the file.
  if (!fs::exists(kMonaco)) GTEST_SKIP() << kMonaco << " (the Monaco extract) is not here";
  qx::test::TempDir t;
  const std::string out = t.file("map");
  fs::copy(temp_->file("good"), out, fs::copy_options::recursive);
  const Snapshot before = Take(out);
  // prepare runs while the command line is being built, so its files exist before the command
  // starts. They lie beside OUTDIR, not in it, and so stay out of both snapshots.
  const Outcome o = Qximport("-o " + out + " " + c.prepare(t), t.file("log"));
  EXPECT_EQ(o.status, c.status) << c.what << "\n" << o.output;
  EXPECT_NE(o.output.find(c.message), std::string::npos) << c.what << "\n" << o.output;
  const Snapshot after = Take(out);
  if (c.outdir == Outdir::AsItWas) {
    EXPECT_TRUE(after == before) << c.what << ": OUTDIR changed";
  } else {
    EXPECT_FALSE(after == before) << c.what << ": OUTDIR is the old set";
    EXPECT_EQ(after.at("notes.txt"), "mine");
    // 1 notes what a small style lacks (no settlement classes), 2 would be damage.
    EXPECT_LT(info::InspectDataSet(out).ExitStatus(), 2) << c.what;
  }
  // Checked after failed and successful runs alike: work folders are made beside OUTDIR, so one
  // left behind would turn up here.
  for (const auto& e : fs::directory_iterator(t.path()))
    EXPECT_EQ(e.path().filename().string().find(".qximport-"), std::string::npos) << e.path();
}

// Test names may hold only letters, digits and underscores and must be unique: "a whole extract"
// becomes "a_whole_extract", and no two cases may end up with the same name.
INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.what;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

// osmium writes PBF blocks compressed with lz4 on request, which the reader may not
// unpack: the file must not pass for an empty one.
TEST(HostileInputPbf, APbfGdalGivesNothingFromIsNamedAsSuch) {
  if (!fs::exists(kMonaco) || std::system("command -v osmium >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs osmium (osmium-tool) and " << kMonaco;
  qx::test::TempDir t;
  const std::string lz4 = t.file("lz4.osm.pbf");
  if (std::system(
          ("osmium cat -f pbf,pbf_compression=lz4 -o " + lz4 + " " + kMonaco + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "this osmium writes no lz4";
  const Outcome o = Qximport("-o " + t.file("map") + " " + lz4, t.file("log"));
  // Whether lz4 blocks unpack depends on how GDAL was built, so success only means there is no
  // refusal to check.
  if (o.status == 0) GTEST_SKIP() << "this GDAL reads lz4 blocks";
  EXPECT_EQ(o.status, 2) << o.output;
  EXPECT_NE(o.output.find("lz4.osm.pbf: is an OpenStreetMap PBF file that could not be read whole: "),
            std::string::npos)
      << o.output;
  // OUTDIR did not exist before this run, and a failed import must not leave one.
  EXPECT_FALSE(fs::exists(t.file("map")));
}

}  // namespace
}  // namespace qx::import::test

namespace qx::import::test {
namespace {

// Where the set goes: through a link to OUTDIR, beside the work folders of earlier runs.
TEST(ImportOutdir, ALinkStaysALinkAndOnlyDeadRunsWorkFoldersAreRemoved) {
  qx::test::TempDir t;
  WriteSampleRegion(t.file("small.osm"), {1, 0.2});
  fs::create_directory(t.file("real"));
  fs::create_directory_symlink(t.file("real"), t.file("map"));
  // A run killed long ago (no process has this number) and one still at work (this one's parent).
  const std::string dead = t.file(".real.qximport-4194305"),
                    live = t.file(".real.qximport-" + std::to_string(getppid()));
  // 4194305 is one more than 2^22, the highest process limit Linux allows. Both folders are named
  // after real, the link's target, and not after map.
  fs::create_directories(dead + "/data");
  fs::create_directories(live + "/data");
  // This runs inside the test process, so the live folder carries the parent's number: a running
  // process, yet not the one doing this import.
  RunImport(Options(t.file("map"), {t.file("small.osm")}));
  EXPECT_TRUE(fs::is_symlink(t.file("map")));
  EXPECT_TRUE(fs::exists(t.file("real/data/qx.A()")));
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live));
}

}  // namespace
}  // namespace qx::import::test
