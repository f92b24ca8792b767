// Every file of a data set, damaged in each way a copied or hand-edited set can be,
// through the headless viewer and through qxinfo. Each run must end in bounded time
// with the documented status and a message naming the damaged file:
//   F  the viewer refuses to start: exit 1, the error names the file;
//   N  the viewer starts and does its job (exit 0) but prints the start-up notice,
//      which names the file;
//   C  nothing the viewer uses is lost: exit 0 and no notice.
// qxinfo's status: 0 clean, 1 damage the viewer goes on without, 2 a file it cannot
// read or a set the viewer refuses; whenever it is not 0 its report names the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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
  OverlappingRuns
};
const char* const kHurtNames[] = {"Zero", "Half",         "MinusOne",  "Missing",        "Folder",
                                  "Fifo", "NoPermission", "Oversized", "CountsPastData", "OverlappingRuns"};

struct Case {
  std::string file;  // relative to the data set
  Hurt hurt;
  char viewer;  // 'F', 'N' or 'C'
  int qxinfo;
  std::uint64_t limit;  // the largest size the viewer reads
};

// One row per file: the outcome of Zero, Half, MinusOne, Missing, Folder, Fifo,
// NoPermission and Oversized, in that order. The small demo set's files are whole
// records long, so that half a table is still whole records.
struct Row {
  const char* file;
  std::uint64_t limit;
  const char* viewer;
  const char* qxinfo;
};
const Row kRows[] = {
    // The class table: nothing can be drawn without it; half of it loses the objects of the other classes.
    {"class/qx.dat", TClassify::kMaxTableBytes, "FNNFFFFF", "21122222"},
    // Records no drawing reads: only a cut record is worth a word.
    {"class/qx.atr", TClassify::kMaxTableBytes, "CCNCFFFF", "00122222"},
    {"class/qx.can", TClassify::kMaxTableBytes, "CCNCFFFF", "00122222"},
    // Value texts, symbols and attributes: descriptions and symbols go missing.
    // (The last text's NUL, cut off, ends a text no object uses: only qxinfo says so.)
    {"class/qx.acd", TClassify::kMaxTableBytes, "NNCNFFFF", "11122222"},
    {"class/qx.ras", TClassify::kMaxTableBytes, "NNNNFFFF", "11122222"},
    {"class/qx.atn", TClassify::kMaxTableBytes, "NNNNFFFF", "11122222"},
    // Class names: the last byte is the last line's line feed, which loses nothing.
    {"class/qx.txt", TClassify::kMaxNamesFileBytes, "NNCFFFFF", "11022222"},
    {"data/qx.A()", kMaxObjectFileBytes, "FNNFFFFF", "21122222"},
    {"data/qx.B()", kMaxDataFileLimit, "NNNFFFFF", "11122222"},
    // The overview and the city index: the viewer goes on without them.
    {"data/qx.Avv", kMaxObjectFileBytes, "NNNNNNNN", "11122222"},
    {"data/qx.Bvv", kMaxDataFileLimit, "NNNNNNNN", "11122222"},
    {"data/qx.2", kMaxCityIndexBytes, "NNNNNNNN", "11122222"},
    {"data/qx.3", kMaxCityNamesBytes, "NNCFFFFF", "11022222"},
};

std::vector<Case> AllCases() {
  std::vector<Case> out;
  for (const Row& r : kRows)
    for (int h = 0; h < 8; ++h) out.push_back({r.file, Hurt(h), r.viewer[h], r.qxinfo[h] - '0', r.limit});
  out.push_back({"data/qx.A()", Hurt::CountsPastData, 'N', 1, 0});
  out.push_back({"data/qx.A()", Hurt::OverlappingRuns, 'N', 1, 0});
  out.push_back({"data/qx.Avv", Hurt::CountsPastData, 'N', 1, 0});
  out.push_back({"data/qx.2", Hurt::CountsPastData, 'N', 1, 0});
  return out;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.file << " " << kHurtNames[int(c.hurt)]; }

struct ToolRun {
  int status = -1;
  std::string output;
};

// Runs command under sh with a time limit; stdout and stderr together.
ToolRun RunCommand(const std::string& command, const std::string& outputFile) {
  const int raw = std::system(("timeout 60 " + command + " >" + outputFile + " 2>&1").c_str());
  ToolRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(outputFile);
  std::stringstream ss;
  ss << in.rdbuf();
  r.output = ss.str();
  return r;
}

class DamagedSet : public ::testing::TestWithParam<Case> {
protected:
  static void SetUpTestSuite() {
    pristine_ = new test::TempDir;
    gen::Generate(pristine_->path().string(), {1, gen::DataSize::Small});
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
    fs::copy(pristine_->path(), set_, fs::copy_options::recursive);
    fs::create_directories(out_);
    // The other user must reach the set and write the picture.
    for (const fs::path& p : {dir_.path(), set_, set_ / "class", set_ / "data", out_})
      fs::permissions(p, fs::perms::all);
  }

  void CheckViewer(const Case& c, const ToolRun& v);

  static test::TempDir* pristine_;
  test::TempDir dir_;
  fs::path set_, out_;
};

test::TempDir* DamagedSet::pristine_ = nullptr;

TEST_P(DamagedSet, EndsWithTheDocumentedStatusAndNamesTheFile) {
  const Case& c = GetParam();
  if (c.hurt == Hurt::NoPermission && ::geteuid() == 0 && std::system("command -v setpriv >/dev/null") != 0)
    GTEST_SKIP() << "running as root without setpriv: no file is unreadable";
  Damage(c);

  const std::string viewer = std::string(QXVIEW_BINARY) + " --data " + set_.string() +
                             " --size 160x120 --identify 80,60 --render " + (out_ / "map.png").string();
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
  EXPECT_EQ(q.status, c.qxinfo);
  if (c.qxinfo != 0) {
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

}  // namespace
}  // namespace qx
