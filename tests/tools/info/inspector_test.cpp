// The inspector on damaged copies of a generated data set: each fault is reported
// with its file and place, and nothing reads out of bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "classifier/binary_io.h"
#include "mapdata/map_header.h"
#include "temp_dir.h"
#include "tools/demo/generator.h"
#include "tools/demo/prng.h"
#include "tools/info/inspector.h"

namespace qx::info {
namespace {

using Bytes = std::vector<std::uint8_t>;

class DamagedCopy : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    pristine_ = new test::TempDir;
    gen::Generate(pristine_->path().string(), {5, gen::DataSize::Small});
  }
  static void TearDownTestSuite() {
    delete pristine_;
    pristine_ = nullptr;
  }
  void SetUp() override {
    std::filesystem::copy(pristine_->path(), dir_.path(), std::filesystem::copy_options::recursive);
  }
  std::string File(const std::string& rel) const { return dir_.file(rel); }
  void Edit(const std::string& rel, const std::function<void(Bytes&)>& change) {
    Bytes b = ReadWholeFile(File(rel));
    change(b);
    WriteWholeFile(File(rel), b);
  }
  // The first object entry (at or after from) whose attribute block is not empty.
  static std::size_t EntryWithAttributes(const Bytes& a, int from = 0) {
    for (std::size_t k = std::size_t(from); TMapHeader::kSize + (k + 1) * 16 <= a.size(); ++k)
      if (TObjectEntry::Decode(a.data() + TMapHeader::kSize + k * 16).AttrSize() > 0) return k;
    return 0;
  }
  static std::size_t EntryOffset(std::size_t k) { return TMapHeader::kSize + k * TObjectEntry::kSize; }

  static test::TempDir* pristine_;
  test::TempDir dir_;
};
test::TempDir* DamagedCopy::pristine_ = nullptr;

bool Mentions(const Inspection& r, const std::string& file, const std::string& where,
              const std::string& text) {
  for (const Problem& p : r.problems)
    if (p.file == file && p.where.find(where) != std::string::npos &&
        p.message.find(text) != std::string::npos)
      return true;
  return false;
}

std::string List(const Inspection& r) {
  std::string s;
  for (std::size_t k = 0; k < r.problems.size() && k < 12; ++k)
    s += "\n  " + r.problems[k].file + ": " + r.problems[k].where + ": " + r.problems[k].message;
  return s;
}

TEST_F(DamagedCopy, EachFaultIsNamedWithItsFileAndPlace) {
  struct Case {
    const char* name;
    const char* file;
    std::function<void(Bytes&)> damage;
    const char* reportFile;
    std::string where;
    const char* text;
  };
  const Case cases[] = {
      {"class index past the classifier", "data/qx.A()", [](Bytes& a) { a[EntryOffset(3) + 11] = 250; },
       "data/qx.A()", "объект 3, поле ClassIndex", "класс вне таблицы классов: класс 250"},
      {"data offset past the data file", "data/qx.A()", [](Bytes& a) { a[EntryOffset(4)] = 0xF0; },
       "data/qx.A()", "объект 4, поле DataOffset", "выходит за конец файла"},
      {"odd point list size", "data/qx.A()",
       [](Bytes& a) { PutU16(&a[EntryOffset(5) + 12], GetU16(&a[EntryOffset(5) + 12]) + 1); }, "data/qx.A()",
       "объект 5", "не кратен"},
      {"bounds that do not match the points", "data/qx.A()",
       [](Bytes& a) { PutI16(&a[EntryOffset(6) + 3], GetI16(&a[EntryOffset(6) + 3]) - 7); }, "data/qx.A()",
       "объект 6", "габариты"},
      {"object count above the entries", "data/qx.A()", [](Bytes& a) { PutU16(&a[12], GetU16(&a[12]) + 5); },
       "data/qx.A()", "заголовок, поле ObjectCount", "файл обрезан"},
      {"class run past the objects", "data/qx.A()",
       [](Bytes& a) { PutU16(&a[TMapHeader::kClassTableOffset + 3], 60000); }, "data/qx.A()",
       "серия 0 таблицы классов, поле Last", "выходит за конец файла"},
      {"overlapping class runs", "data/qx.A()",
       [](Bytes& a) {
         std::copy_n(&a[TMapHeader::kClassTableOffset + 1], 4, &a[TMapHeader::kClassTableOffset + 6]);
       },
       "data/qx.A()", "серия 1 таблицы классов", "пересекается с другими"},
      {"an implausible closest scale", "data/qx.A()", [](Bytes& a) { a[80] = 7; }, "data/qx.A()",
       "заголовок, байты 80..83", "ближайший масштаб 1:7 вне"},
      {"empty grid extent", "data/qx.Avv", [](Bytes& a) { PutI16(&a[20], GetI16(&a[16])); }, "data/qx.Avv",
       "заголовок, поле GridXMin..GridXMax", "пустой или перевёрнутый диапазон"},
      {"header cut short", "data/qx.Avv", [](Bytes& a) { a.resize(700); }, "data/qx.Avv", "заголовок",
       "файл обрезан: 700 байт"},
      {"attribute index past the table", "data/qx.B()", [](Bytes&) {}, "data/qx.A()", "объект", "номер 200"},
      {"classes out of order", "class/qx.dat",
       [](Bytes& d) { std::swap_ranges(d.begin(), d.begin() + 25, d.begin() + 25); }, "class/qx.dat",
       "класс 1", "нарушен порядок"},
      {"symbol index past the symbols", "class/qx.dat", [](Bytes& d) { d[17] = 200; }, "class/qx.dat",
       "класс 0", "Symbol 200"},
      {"a class no scale shows", "class/qx.dat", [](Bytes& d) { PutU16(&d[10], 500), PutU16(&d[12], 400); },
       "class/qx.dat", "класс 0", "пустой диапазон масштабов"},
      {"unknown attribute type", "class/qx.atn", [](Bytes& d) { d[33] = 'X'; }, "class/qx.atn", "атрибут 0",
       "буква типа"},
      {"truncated record", "class/qx.ras", [](Bytes& d) { d.resize(d.size() - 5); }, "class/qx.ras", "запись",
       "файл обрезан"},
      {"class names missing", "class/qx.txt", [](Bytes& d) { d.resize(d.size() / 2); }, "class/qx.txt",
       "строка", "нет названия"},
      {"names out of order", "data/qx.3",
       [](Bytes& d) {
         d.insert(d.begin(), {std::uint8_t(0xDF), std::uint8_t('\r'), std::uint8_t('\n')});
       },
       "data/qx.3", "строка 2", "нарушен порядок"},
      {"entry past the names", "data/qx.2", [](Bytes& d) { PutI16(&d[16 + 2], 30000); }, "data/qx.2",
       "запись объекта", "значение вне допустимых пределов"},
      {"index shorter than its entries", "data/qx.2", [](Bytes& d) { d.resize(20); }, "data/qx.2",
       "запись объекта", "в файле 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.path());
    std::filesystem::copy(pristine_->path(), dir_.path(), std::filesystem::copy_options::recursive);
    if (std::string(c.name) == "attribute index past the table") {
      const Bytes a = ReadWholeFile(File("data/qx.A()"));
      const TObjectEntry e = TObjectEntry::Decode(a.data() + EntryOffset(EntryWithAttributes(a)));
      Edit("data/qx.B()", [&](Bytes& b) { b[e.AttrOffset()] = 200; });
    } else {
      Edit(c.file, c.damage);
    }
    const Inspection r = InspectDataSet(dir_.path().string());
    EXPECT_TRUE(Mentions(r, c.reportFile, c.where, c.text)) << List(r);
    EXPECT_EQ(r.ExitStatus(), 1);
  }
}

TEST_F(DamagedCopy, TheDrawingRulesAreReadAsTheViewerReadsThem) {
  struct Case {
    const char* name;
    const char* text;
    const char* where;  // empty: no problem
    const char* problem;
  };
  const Case cases[] = {
      {"rules for the set's classes",
       "qxdraw 1\nhalo 255,255,255 2\nclass 41000000 3 size=16-24@1000000-25000\n", "", ""},
      {"a halo too wide", "qxdraw 1\nhalo 255,255,255 9\n", "строка 2", "ореол"},
      {"no first statement", "class 41000000 3\n", "строка 1", "qxdraw 1"},
      {"a class the classifier lacks", "qxdraw 1\nclass 99999999 2 label=line\n", "класс 99999999",
       "нет в классификаторе"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.text;
    WriteWholeFile(File("class/qx.drw"), Bytes(text.begin(), text.end()));
    const Inspection r = InspectDataSet(dir_.path().string());
    if (*c.where == 0) {
      EXPECT_EQ(r.ExitStatus(), 0) << List(r);
      EXPECT_TRUE(std::any_of(r.summary.begin(), r.summary.end(), [](const std::string& l) {
        return l.find("Правила рисования") != std::string::npos;
      }));
    } else {
      EXPECT_TRUE(Mentions(r, "class/qx.drw", c.where, c.problem)) << List(r);
      EXPECT_EQ(r.ExitStatus(), 1);
    }
  }
}

TEST_F(DamagedCopy, TheSummaryTellsHowCloseTheMainMapMayBeViewed) {
  struct Case {
    std::uint32_t closest;
    const char* line;
  } cases[] = {
      {0, "  ближайший масштаб не указан, вид не уже 7500 м"},
      {1000, "  ближайший масштаб 1:1000, вид не уже 500 м"},
      {70000, "  ближайший масштаб 1:70000, вид не уже 35000 м"},
  };
  for (const Case& c : cases) {
    Edit("data/qx.A()", [&](Bytes& a) {
      for (int i = 0; i < 4; ++i) a[std::size_t(80 + i)] = std::uint8_t(c.closest >> (8 * i));
    });
    const Inspection r = InspectDataSet(dir_.path().string());
    EXPECT_EQ(std::count(r.summary.begin(), r.summary.end(), c.line), 1) << c.line;
    EXPECT_EQ(r.ExitStatus(), 0);
  }
}

// The name file's last line is the list's closing line, never shown: it may sort anywhere.
TEST_F(DamagedCopy, TheUnshownLastCityNameTakesNoPartInTheOrder) {
  Edit("data/qx.3", [](Bytes& d) {
    const Bytes first = {0x80, '\r', '\n'};
    d.insert(d.end(), first.begin(), first.end());
  });
  Inspection r = InspectDataSet(dir_.path().string());
  for (const auto& p : r.ProblemsOf("data/qx.3"))
    EXPECT_EQ(p.message.find("нарушен порядок"), std::string::npos) << p.message;
}

TEST_F(DamagedCopy, ScrambledBytesInEveryFileAreReportedWithoutCrashing) {
  const char* files[] = {"class/qx.dat", "class/qx.atn", "class/qx.ras", "class/qx.acd",
                         "class/qx.txt", "data/qx.A()",  "data/qx.B()",  "data/qx.Avv",
                         "data/qx.Bvv",  "data/qx.2",    "data/qx.3"};
  std::uint64_t state = 99;
  for (const char* f : files)
    Edit(f, [&](Bytes& b) {
      for (int k = 0; k < 6 && !b.empty(); ++k) {
        const std::uint64_t r = gen::SplitMix64(state);
        b[std::size_t(r % b.size())] ^= std::uint8_t(0x80 | (r >> 40));
      }
    });
  const Inspection r = InspectDataSet(dir_.path().string());
  EXPECT_EQ(r.ExitStatus(), 1) << List(r);
  EXPECT_FALSE(r.problems.empty());
}

TEST_F(DamagedCopy, EveryFileCutToAFewBytesIsReportedWithoutCrashing) {
  for (const char* f :
       {"class/qx.dat", "class/qx.atn", "class/qx.acd", "data/qx.A()", "data/qx.B()", "data/qx.2"})
    Edit(f, [](Bytes& b) { b.resize(std::min<std::size_t>(b.size(), 3)); });
  const Inspection r = InspectDataSet(dir_.path().string());
  EXPECT_EQ(r.ExitStatus(), 2) << List(r);  // an object file without its header stops the viewer
  EXPECT_TRUE(r.refused);
  EXPECT_FALSE(r.ProblemsOf("data/qx.A()").empty());
  EXPECT_FALSE(r.ProblemsOf("class/qx.dat").empty());
}

TEST_F(DamagedCopy, MissingFilesGiveTheStatusOfWhatTheViewerDoes) {
  struct Case {
    const char* file;
    int status;  // 2: the viewer will not start without it; 1: it goes on with a notice
  };
  for (const Case& c :
       {Case{"data/qx.3", 2}, Case{"class/qx.can", 1}, Case{"class/qx.atr", 1}, Case{"data/qx.Bvv", 1}}) {
    SCOPED_TRACE(c.file);
    std::filesystem::remove_all(dir_.path());
    std::filesystem::copy(pristine_->path(), dir_.path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(File(c.file));
    const Inspection r = InspectDataSet(dir_.path().string());
    EXPECT_EQ(r.ExitStatus(), c.status);
    EXPECT_EQ(r.refused, c.status == 2);
    ASSERT_EQ(r.unreadable.size(), 1u);
    EXPECT_EQ(r.unreadable[0], c.file);
    EXPECT_FALSE(r.ProblemsOf(c.file).empty()) << "the missing file is named";
  }
}

TEST(Inspection, PrintsSummaryAndProblems) {
  Inspection r;
  r.summary = {"Map data/qx.A()"};
  for (int k = 0; k < 5; ++k) r.problems.push_back({"data/qx.A()", "object " + std::to_string(k), "bad"});
  char buf[4096] = {};
  std::FILE* f = fmemopen(buf, sizeof buf - 1, "w");
  PrintInspection(r, f, 3);
  std::fclose(f);
  const std::string s = buf;
  EXPECT_NE(s.find("Map data/qx.A()"), std::string::npos);
  EXPECT_NE(s.find("data/qx.A(): object 2: bad"), std::string::npos);
  EXPECT_EQ(s.find("object 3: bad"), std::string::npos);
  EXPECT_NE(s.find("... и ещё 2"), std::string::npos);
}

}  // namespace
}  // namespace qx::info
