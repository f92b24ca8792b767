// Every file of a data set, damaged in each way a copied or hand-edited set can be,
// through the headless viewer and through qxinfo. Each run must end in bounded time
// with the documented status and a message naming the damaged file:
//   F  the viewer refuses to start: exit 1, the error names the file;
//   N  the viewer starts and does its job (exit 0) but prints the start-up notice,
//      which names the file;
//   C  nothing the viewer uses is lost: exit 0, no notice, and the same picture and
//      identification as the undamaged set.
// qxinfo agrees with the viewer on every case: 2 where it refuses (F), 1 where it gives
// the notice (N), 0 where it has nothing to say (C); whenever it is not 0 its report
// names the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "classifier/binary_io.h"
#include "classifier/classify.h"
#include "mapdata/city_index_file.h"
#include "mapdata/map_header.h"
#include "sheets_fixture.h"
#include "temp_dir.h"
#include "tools/demo/generator.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

enum class Hurt {
  Zero,
  Half,
  MinusOne,
  Missing,
  Folder,
  Fifo,
  NoPermission,
  Oversized,
  CountsPastData,
  OverlappingRuns,
  HugeBounds,    // finite world bounds of ±1e300 m
  TinyGridUnit,  // a grid unit of a tenth of a millimetre
  NoScaleRange,  // every class's scale range empty
  // Every object entry of a map file: whole and inside its file, but wrong.
  KindZero,       // no kind
  KindSwapped,    // lines as areas and areas as lines
  BoundsMoved,    // bounds shrunk to the grid's corner
  RunsRenamed,    // each class run names the next class
  PointsOffGrid,  // (the data file) every object's first point far outside the grid
};
const char* const kHurtNames[] = {
    "Zero",         "Half",      "MinusOne",       "Missing",         "Folder",      "Fifo",
    "NoPermission", "Oversized", "CountsPastData", "OverlappingRuns", "HugeBounds",  "TinyGridUnit",
    "NoScaleRange", "KindZero",  "KindSwapped",    "BoundsMoved",     "RunsRenamed", "PointsOffGrid"};

struct Case {
  std::string file;  // relative to the data set
  Hurt hurt;
  char viewer;          // 'F', 'N' or 'C'
  std::uint64_t limit;  // the largest size the viewer reads
};

// qxinfo's status for what the viewer does.
int QxinfoStatus(char viewer) { return viewer == 'F' ? 2 : viewer == 'N' ? 1 : 0; }

// One row per file: the outcome of Zero, Half, MinusOne, Missing, Folder, Fifo,
// NoPermission and Oversized, in that order. The small demo set's files are whole
// records long, so that half a table is still whole records.
struct Row {
  const char* file;
  std::uint64_t limit;
  const char* viewer;
};
const Row kRows[] = {
    // The class table: nothing can be drawn without it; half of it loses the objects of the other classes.
    {"class/qx.dat", TClassify::kMaxTableBytes, "FNNFFFFF"},
    // Records no drawing reads: an empty file loses nothing; a cut record or a missing
    // file (a set copied in part) is worth a word.
    {"class/qx.atr", TClassify::kMaxTableBytes, "CCNNFFFF"},
    {"class/qx.can", TClassify::kMaxTableBytes, "CCNNFFFF"},
    // Value texts, symbols and attributes: descriptions and symbols go missing. (The
    // last byte is the last text's NUL: the pool ends inside a text.)
    {"class/qx.acd", TClassify::kMaxTableBytes, "NNNNFFFF"},
    {"class/qx.ras", TClassify::kMaxTableBytes, "NNNNFFFF"},
    {"class/qx.atn", TClassify::kMaxTableBytes, "NNNNFFFF"},
    // Class names: the last byte is the last line's line feed, which loses nothing.
    {"class/qx.txt", TClassify::kMaxNamesFileBytes, "NNCFFFFF"},
    {"data/qx.A()", kMaxObjectFileBytes, "FNNFFFFF"},
    // An empty or cut data file leaves objects whose data lie past its end: each is
    // refused, all of them with an empty data file.
    {"data/qx.B()", kMaxDataFileLimit, "NNNFFFFF"},
    // The overview and the city index: the viewer goes on without them.
    {"data/qx.Avv", kMaxObjectFileBytes, "NNNNNNNN"},
    {"data/qx.Bvv", kMaxDataFileLimit, "NNNNNNNN"},
    {"data/qx.2", kMaxCityIndexBytes, "NNNNNNNN"},
    {"data/qx.3", kMaxCityNamesBytes, "NNCFFFFF"},
};

std::vector<Case> AllCases() {
  std::vector<Case> out;
  for (const Row& r : kRows)
    for (int h = 0; h < 8; ++h) out.push_back({r.file, Hurt(h), r.viewer[h], r.limit});
  const Case more[] = {
      {"data/qx.A()", Hurt::CountsPastData, 'N', 0},
      {"data/qx.A()", Hurt::OverlappingRuns, 'N', 0},
      {"data/qx.Avv", Hurt::CountsPastData, 'N', 0},
      {"data/qx.2", Hurt::CountsPastData, 'N', 0},
      // Bounds no view can turn into pixels: the main map is refused, the overview left out.
      {"data/qx.A()", Hurt::HugeBounds, 'F', 0},
      {"data/qx.A()", Hurt::TinyGridUnit, 'F', 0},
      {"data/qx.Avv", Hurt::HugeBounds, 'N', 0},
      // A classifier that draws nothing at any scale.
      {"class/qx.dat", Hurt::NoScaleRange, 'N', 0},
      {"data/qx.A()", Hurt::KindZero, 'N', 0},
      {"data/qx.A()", Hurt::KindSwapped, 'N', 0},
      {"data/qx.A()", Hurt::BoundsMoved, 'N', 0},
      {"data/qx.A()", Hurt::RunsRenamed, 'N', 0},
      {"data/qx.B()", Hurt::PointsOffGrid, 'N', 0},
  };
  out.insert(out.end(), std::begin(more), std::end(more));
  return out;
}

void PutDouble(std::uint8_t* p, double v) { std::memcpy(p, &v, sizeof v); }

// Calls edit with each object entry of an object file's bytes.
template <class Edit>
void EachEntry(std::vector<std::uint8_t>& objectFile, Edit edit) {
  const std::size_t count = GetU16(&objectFile[12]);
  for (std::size_t k = 0; k < count && TMapHeader::kSize + (k + 1) * TObjectEntry::kSize <= objectFile.size();
       ++k)
    edit(&objectFile[TMapHeader::kSize + k * TObjectEntry::kSize]);
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.file << " " << kHurtNames[int(c.hurt)]; }

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct ToolRun {
  int status = -1;
  std::string output;
};

// Runs command under sh with a time limit; stdout and stderr together.
ToolRun RunCommand(const std::string& command, const std::string& outputFile) {
  const int raw = std::system(("timeout 60 " + command + " >" + outputFile + " 2>&1").c_str());
  ToolRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.output = Contents(outputFile);
  return r;
}

class DamagedSet : public ::testing::TestWithParam<Case> {
protected:
  static void SetUpTestSuite() {
    pristine_ = new test::TempDir;
    const fs::path set = pristine_->path() / "set", out = pristine_->path() / "out";
    fs::create_directories(out);
    gen::Generate(set.string(), {1, gen::DataSize::Small});
    // What the viewer shows and finds on the set as it was made.
    const ToolRun r = RunCommand(ViewerCommand(set, out / "map.png"), (out / "output.txt").string());
    ASSERT_EQ(r.status, 0) << r.output;
    pristineOutput_ = r.output;
    pristinePicture_ = Contents(out / "map.png");
    ASSERT_FALSE(pristinePicture_.empty());
  }
  static void TearDownTestSuite() {
    delete pristine_;
    pristine_ = nullptr;
  }

  std::string Path(const std::string& rel) const { return (set_ / rel).string(); }

  void Damage(const Case& c) {
    const std::string path = Path(c.file);
    std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    switch (c.hurt) {
      case Hurt::Zero: bytes.clear(); break;
      case Hurt::Half: bytes.resize(bytes.size() / 2); break;
      case Hurt::MinusOne: bytes.resize(bytes.size() - 1); break;
      case Hurt::Missing: fs::remove(path); return;
      case Hurt::Folder:
        fs::remove(path);
        fs::create_directory(path);
        return;
      case Hurt::Fifo:
        fs::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        return;
      case Hurt::NoPermission: ::chmod(path.c_str(), 0); return;
      case Hurt::Oversized: fs::resize_file(path, c.limit + 1); return;  // sparse: nothing is written
      case Hurt::CountsPastData:
        if (c.file == "data/qx.2") {
          PutU16(&bytes[14], std::uint16_t(GetU16(&bytes[14]) + 100));
        } else {
          PutU16(&bytes[12], std::uint16_t(GetU16(&bytes[12]) + 100));
          bytes[TMapHeader::kSize] = 0xFE;  // the first object's data far past the data file
        }
        break;
      case Hurt::OverlappingRuns:
        // Every run names the whole map, as the many-times-repeated run that once kept
        // the drawing busy for minutes.
        for (int i = 0; i < 256; ++i) {
          std::uint8_t* r = &bytes[TMapHeader::kClassTableOffset + std::size_t(i) * TClassRange::kSize];
          PutU16(r + 1, 0);
          PutU16(r + 3, 65535);
        }
        break;
      case Hurt::HugeBounds:
        PutDouble(&bytes[32], -1e300);  // NorthMin
        PutDouble(&bytes[48], 1e300);   // NorthMax
        break;
      case Hurt::TinyGridUnit: {
        const int width = GetI16(&bytes[20]) - GetI16(&bytes[16]);  // GridXMax - GridXMin
        double eastMin = 0;
        std::memcpy(&eastMin, &bytes[40], sizeof eastMin);
        PutDouble(&bytes[56], eastMin + width * 1e-4);  // EastMax
        break;
      }
      case Hurt::KindZero:
      case Hurt::KindSwapped:
      case Hurt::BoundsMoved:
        EachEntry(bytes, [&](std::uint8_t* e) {
          const int kind = e[15] >> 5;
          if (c.hurt == Hurt::KindZero) e[15] &= 0x1F;
          if (c.hurt == Hurt::KindSwapped && (kind == 2 || kind == 3))
            e[15] = std::uint8_t((e[15] & 0x1F) | ((5 - kind) << 5));
          if (c.hurt == Hurt::BoundsMoved)
            for (int at : {3, 7}) PutU16(e + at, GetU16(&bytes[16])), PutU16(e + at + 2, GetU16(&bytes[18]));
        });
        break;
      case Hurt::RunsRenamed: {
        const std::size_t classes = fs::file_size(Path("class/qx.dat")) / TClassRecord::kSize;
        for (std::size_t i = 0; i < classes; ++i) {
          std::uint8_t& index = bytes[TMapHeader::kClassTableOffset + i * TClassRange::kSize];
          index = std::uint8_t((index + 1) % classes);
        }
        break;
      }
      case Hurt::PointsOffGrid: {
        std::vector<std::uint8_t> a = ReadWholeFile(Path("data/qx.A()"));
        const std::int16_t farX = std::int16_t(std::min(GetI16(&a[20]) + 10000, 32767));
        EachEntry(a, [&](std::uint8_t* e) {
          const TObjectEntry entry = TObjectEntry::Decode(e);
          if (entry.GeometrySize >= 4) PutI16(&bytes[entry.DataOffset], farX);
        });
        break;
      }
      case Hurt::NoScaleRange:
        for (std::size_t at = 0; at + TClassRecord::kSize <= bytes.size(); at += TClassRecord::kSize) {
          PutU16(&bytes[at + 10], 2);  // MinScale
          PutU16(&bytes[at + 12], 1);  // MaxScale
        }
        break;
    }
    WriteWholeFile(path, bytes);
  }

  // Runs a tool on the damaged set; as another user when the file must be unreadable
  // and this runs as root (whom no permission stops).
  ToolRun Tool(const std::string& command, const Case& c) {
    std::string prefix;
    if (c.hurt == Hurt::NoPermission && ::geteuid() == 0)
      prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    return RunCommand(prefix + command, (out_ / "output.txt").string());
  }

  void SetUp() override {
    set_ = dir_.path() / "set";
    out_ = dir_.path() / "out";
    fs::copy(pristine_->path() / "set", set_, fs::copy_options::recursive);
    fs::create_directories(out_);
    // The other user must reach the set and write the picture.
    for (const fs::path& p : {dir_.path(), set_, set_ / "class", set_ / "data", out_})
      fs::permissions(p, fs::perms::all);
  }

  void CheckViewer(const Case& c, const ToolRun& v);

  static std::string ViewerCommand(const fs::path& set, const fs::path& picture) {
    // A pixel where the small set has objects of several classes to find.
    return std::string(QXVIEW_BINARY) + " --data " + set.string() +
           " --size 160x120 --identify 80,60 --render " + picture.string();
  }

  static test::TempDir* pristine_;
  static std::string pristineOutput_, pristinePicture_;
  test::TempDir dir_;
  fs::path set_, out_;
};

test::TempDir* DamagedSet::pristine_ = nullptr;
std::string DamagedSet::pristineOutput_, DamagedSet::pristinePicture_;

TEST_P(DamagedSet, EndsWithTheDocumentedStatusAndNamesTheFile) {
  const Case& c = GetParam();
  if (c.hurt == Hurt::NoPermission && ::geteuid() == 0 && std::system("command -v setpriv >/dev/null") != 0)
    GTEST_SKIP() << "running as root without setpriv: no file is unreadable";
  Damage(c);

  const std::string viewer = ViewerCommand(set_, out_ / "map.png");
  // The map files are read in both store modes: in memory (the default) and on demand (-N).
  const bool mapFile = c.file.rfind("data/qx.A", 0) == 0 || c.file.rfind("data/qx.B", 0) == 0;
  for (const char* mode : {"", " -N"}) {
    if (*mode && !mapFile) break;
    SCOPED_TRACE(*mode ? "with -N" : "in memory");
    fs::remove(out_ / "map.png");
    CheckViewer(c, Tool(viewer + mode, c));
  }

  const ToolRun q = Tool(std::string(QXINFO_BINARY) + " " + set_.string(), c);
  SCOPED_TRACE("qxinfo said:\n" + q.output);
  EXPECT_EQ(q.status, QxinfoStatus(c.viewer)) << "qxinfo and the viewer disagree";
  if (q.status != 0) {
    EXPECT_NE(q.output.find(c.file), std::string::npos);
  }
}

void DamagedSet::CheckViewer(const Case& c, const ToolRun& v) {
  SCOPED_TRACE("viewer said:\n" + v.output);
  const bool namesFile = v.output.find(c.file) != std::string::npos;
  switch (c.viewer) {
    case 'F':
      EXPECT_EQ(v.status, 1);
      EXPECT_TRUE(namesFile);
      break;
    case 'N':
      EXPECT_EQ(v.status, 0);
      EXPECT_TRUE(namesFile);
      EXPECT_NE(v.output.find("qxinfo " + set_.string()), std::string::npos)
          << "the notice says where to look";
      EXPECT_TRUE(fs::exists(out_ / "map.png")) << "the viewer still did its job";
      break;
    default:
      EXPECT_EQ(v.status, 0);
      EXPECT_EQ(v.output.find("qxinfo"), std::string::npos) << "no notice when nothing is lost";
      EXPECT_EQ(v.output, pristineOutput_) << "the identification changed without a word";
      EXPECT_TRUE(Contents(out_ / "map.png") == pristinePicture_) << "the picture changed without a word";
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFile, DamagedSet, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (char ch : info.param.file)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name + "_" + kHurtNames[int(info.param.hurt)];
                         });

// The data set of the sheets fixture with one detail sheet damaged, through the headless
// viewer (on a view of the seam, close enough for the detail sheets) and through qxinfo:
// the viewer starts, draws and names the sheet in its notice on standard error, at
// start-up or after the paint that first opened the sheet; qxinfo names it too (status
// 1), each of the viewer's lines in the same words.
TEST(DamagedSheet, TheViewerAndQxinfoNameItInTheSameWords) {
  auto rewrite = [](const test::SheetsFixture& f, const char* code, TSheetScaleRange range, double north,
                    std::vector<std::array<std::int16_t, 2>> road) {
    MapWriter w = test::DetailSheetWriter(code[1] == '1' ? 0 : 1, range);
    const double east = test::kEast0 + (code[1] == '1' ? 0 : test::kWorldSide / 2);
    w.SetWorldBounds(north, east, north + test::kWorldSide, east + test::kWorldSide / 2);
    MapObject o{test::kRoadClass, 2, {}, {}};
    for (const auto& p : road) o.points.push_back({p[0], p[1]});
    w.Add(o);
    w.Write(f.DataBase(), code);
  };
  const std::vector<std::array<std::int16_t, 2>> westRoad = {{4000, 5000}, {5000, 5000}};
  const std::vector<std::array<std::int16_t, 2>> eastRoad = {{0, 5000}, {1000, 5000}};
  const TSheetScaleRange usual{1, test::kDetailScaleHi};
  const struct {
    const char* what;
    std::function<void(const test::SheetsFixture&)> damage;
    const char* file;  // named by both
    bool atStartup;    // else after the paint
  } cases[] = {
      {"every entry damaged",
       [](const test::SheetsFixture& f) {
         std::vector<std::uint8_t> a = ReadWholeFile(f.SheetObjectFile("01"));
         for (std::size_t at = TMapHeader::kSize; at + TObjectEntry::kSize <= a.size();
              at += TObjectEntry::kSize)
           a[at + 15] &= 0x1F;
         WriteWholeFile(f.SheetObjectFile("01"), a);
       },
       "data/qx.A01", true},
      {"object file missing, the data file stays",
       [](const test::SheetsFixture& f) { fs::remove(f.SheetObjectFile("01")); }, "data/qx.A01", true},
      {"bounds far outside the country",
       [&](const test::SheetsFixture& f) { rewrite(f, "01", usual, test::kNorth0 + 1e7, westRoad); },
       "data/qx.A01", true},
      {"bounds over another sheet",
       [&](const test::SheetsFixture& f) { rewrite(f, "03", usual, test::kNorth0, eastRoad); }, "data/qx.A03",
       true},
      {"scale range 1..1",
       [&](const test::SheetsFixture& f) {
         rewrite(f, "01", {1, 1}, test::kNorth0, westRoad);
       },
       "data/qx.A01", true},
      {"scale range empty",
       [&](const test::SheetsFixture& f) {
         rewrite(f, "01", {0, 9}, test::kNorth0, westRoad);
       },
       "data/qx.A01", true},
      {"scale range inverted",
       [&](const test::SheetsFixture& f) {
         rewrite(f, "01", {50000, 10}, test::kNorth0, westRoad);
       },
       "data/qx.A01", true},
      {"points off the grid",
       [&](const test::SheetsFixture& f) {
         rewrite(f, "02", usual, test::kNorth0, {{0, 5000}, {6000, 5000}});
       },
       "data/qx.B02", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
    c.damage(f);
    const std::string set = dir.path().string(), picture = (dir.path() / "map.png").string();
    const ToolRun q =
        RunCommand(std::string(QXINFO_BINARY) + " " + set, (dir.path() / "qxinfo.txt").string());
    SCOPED_TRACE("qxinfo said:\n" + q.output);
    EXPECT_EQ(q.status, 1);
    EXPECT_NE(q.output.find("  " + std::string(c.file) + ": "), std::string::npos);

    // The whole country opens no detail sheet; the seam at 1 km opens both.
    char seam[128];
    std::snprintf(seam, sizeof seam, " --area %.0f,%.0f,%.0f,%.0f", f.roadNorth - 500, test::kSeamEast - 500,
                  f.roadNorth + 500, test::kSeamEast + 500);
    for (const std::string& area : {std::string(), std::string(seam)}) {
      SCOPED_TRACE(area.empty() ? "the whole country" : "the seam");
      fs::remove(picture);
      const ToolRun v = RunCommand(
          std::string(QXVIEW_BINARY) + " --data " + set + " --size 200x200" + area + " --render " + picture,
          (dir.path() / "viewer.txt").string());
      SCOPED_TRACE("viewer said:\n" + v.output);
      EXPECT_EQ(v.status, 0);
      EXPECT_TRUE(fs::exists(picture)) << "the viewer still did its job";
      // The notice: the summary line, then one line per report, each as qxinfo has it.
      std::istringstream lines(v.output);
      std::string line;
      int notices = 0, named = 0;
      const std::string report = "qxview:   " + set + "/";
      while (std::getline(lines, line)) {
        if (line.find("qxview: ") == 0 && line.find("Подробности: qxinfo " + set + "/") != std::string::npos)
          ++notices;
        if (line.rfind(report, 0) != 0) continue;
        const std::string words = line.substr(report.size());
        named += words.rfind(c.file, 0) == 0;
        EXPECT_NE(q.output.find("  " + words + "\n"), std::string::npos)
            << "not in qxinfo's words: " << words;
      }
      const bool told = c.atStartup || !area.empty();
      EXPECT_EQ(notices, told ? 1 : 0);
      EXPECT_EQ(named, told ? 1 : 0);
    }
  }
}

}  // namespace
}  // namespace qx
