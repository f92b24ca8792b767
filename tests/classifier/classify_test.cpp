/*
 * Writes small classifier file sets to a temporary directory, loads them through LoadClassify and
 * checks the counts, lookups, texts, names and damage reports that result. The fixture supplies a
 * complete set; tests then remove, shorten or replace single files before loading, to see which
 * tables survive and which errors are raised. A count of -1 stands for a missing file and 0 for an
 * empty one. The last two tests call the binary search and its code comparison directly on tables
 * in memory.
 */
#include "classifier/classify.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "classifier/binary_io.h"
#include "tests/support/temp_dir.h"

namespace qx {
namespace {

// Class records laid out byte by byte, independent of TClassRecord::Encode.
void PutClass(ByteWriter& w, const char* code, std::uint8_t kind, std::uint8_t symbol = 0,
              std::uint16_t minScale = 0, std::uint16_t maxScale = 0xFFFF) {
  // The fields add up to 25 bytes: 8 + 1 + 1 + 3 * 2 + 1 + 1 + 7. The tests that cut .dat rely on
  // this size.
  w.bytes(code, 8);
  w.u8(kind);
  w.u8(7);  // priority
  // The default range 0..0xFFFF has its minimum below its maximum, so a class written without
  // scales causes no damage report.
  w.u16(minScale);
  w.u16(maxScale);
  w.u16(0);  // thin scale
  w.u8(5);   // colour
  w.u8(symbol);
  w.zeros(7);  // pen style .. reserved
}

void PutAttr(ByteWriter& w, const char* code, const char* name, char type) {
  w.bytes(code, 2);
  // The name is padded to 31 bytes, which puts the type at offset 33 and makes the record 2 + 31 +
  // 1 + 4 = 38 bytes.
  w.text(name, 31);
  w.u8(std::uint8_t(type));
  w.zeros(4);
}

void Put(const std::string& path, const ByteWriter& w) { WriteWholeFile(path, w.data()); }
// The length comes from the view, so text with embedded NULs must be passed with an explicit
// length; a bare literal would end at its first NUL.
void Put(const std::string& path, std::string_view text) {
  WriteWholeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Three classes, two attributes, two symbols, a pool of two texts.
class HandBuiltClassifier : public ::testing::Test {
protected:
  // Rewrites all seven files from scratch, so a test can call it again to undo earlier damage.
  void SetUp() override {
    base = dir.file("qx");
    ByteWriter dat;
    // Records go in ascending order of code and then kind, the order a binary search on that key
    // depends on. The two equal codes can be told apart by kind alone.
    PutClass(dat, "31432000", 2);
    PutClass(dat, "31432000", 3);
    PutClass(dat, "41200000", 1, 1, 10, 200);
    Put(base + ".dat", dat);
    ByteWriter atn;
    PutAttr(atn, "01", "\xC2\xFB\xF1\xEE\xF2\xE0", 'N');  // "Высота"
    PutAttr(atn, "09", "Name", 'T');
    Put(base + ".atn", atn);
    ByteWriter ras;
    ras.u8(8);
    ras.u8(8);
    // Row i has just bit i set, a diagonal. That is why Pixel(3, 3) is set and Pixel(3, 4) is not.
    for (int i = 0; i < 16; ++i) ras.u16(std::uint16_t(1u << i));
    ras.u8(0);
    ras.u8(15);
    for (int i = 0; i < 16; ++i) ras.u16(0xFFFF);
    Put(base + ".ras", ras);
    // The explicit length 8 keeps both NULs: "one" starts at offset 0 and "two" at offset 4.
    Put(base + ".acd", std::string_view("one\0two\0", 8));
    Put(base + ".atr", std::string(50, 'a'));
    Put(base + ".can", std::string(16, 'c'));
    Put(base + ".txt", "Road\r\nLake\r\nTower\r\n");
  }
  test::TempDir dir;
  std::string base;
};

TEST_F(HandBuiltClassifier, LoadsCountsTablesAndNames) {
  TClassify c;
  c.LoadClassify(base);
  EXPECT_EQ(c.ClassCount, 3);
  EXPECT_EQ(c.AttrCount, 2);
  EXPECT_EQ(c.SymbolCount, 2);
  EXPECT_EQ(c.ClassAttrs.size(), 50u);
  EXPECT_EQ(c.ClassCans.size(), 16u);
  EXPECT_EQ(c.Name(0), "Road");
  EXPECT_EQ(c.Name(2), "Tower");
  EXPECT_EQ(c.Name(3), "");
  EXPECT_EQ(c.Name(-1), "");
  ASSERT_TRUE(c.FilterSet);
  // Three classes need 3 / 8 + 1 = 1 byte.
  EXPECT_EQ(c.FilterSet->ByteCount(), 1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(c.Shown(i));

  TClassRecord r;
  ASSERT_TRUE(c.GetClass(2, r));
  EXPECT_EQ(r.Code(), "41200000");
  EXPECT_EQ(r.Kind, 1);
  EXPECT_EQ(r.Priority, 7);
  EXPECT_EQ(r.MinScale, 10);
  EXPECT_EQ(r.MaxScale, 200);
  EXPECT_EQ(r.Color, 5);
  EXPECT_EQ(r.Symbol, 1);
  EXPECT_FALSE(c.GetClass(3, r));
  EXPECT_FALSE(c.GetClass(-1, r));
  EXPECT_EQ(c.ClassBytes(3), nullptr);

  TAttrRecord a;
  ASSERT_TRUE(c.GetAttr(0, a));
  EXPECT_EQ(a.AttrName, "\xC2\xFB\xF1\xEE\xF2\xE0");
  EXPECT_EQ(a.AttrType, 'N');
  EXPECT_FALSE(c.GetAttr(2, a));

  TSymbolRecord s;
  ASSERT_TRUE(c.GetSymbol(0, s));
  EXPECT_EQ(s.AnchorX, 8);
  EXPECT_TRUE(s.Pixel(3, 3));
  EXPECT_FALSE(s.Pixel(3, 4));
  ASSERT_TRUE(c.GetSymbol(1, s));
  EXPECT_EQ(s.AnchorY, 15);
  EXPECT_FALSE(c.GetSymbol(2, s));

  EXPECT_EQ(c.ValueText(0), "one");
  EXPECT_EQ(c.ValueText(4), "two");
  // A value is addressed by byte offset, not by index, so an offset inside a text yields its tail.
  // Offset 8 equals the pool size and is already outside.
  EXPECT_EQ(c.ValueText(5), "wo");
  EXPECT_EQ(c.ValueText(8), std::nullopt);
}

TEST_F(HandBuiltClassifier, FindClassMatchesCodeAndKind) {
  TClassify c;
  c.LoadClassify(base);
  struct Case {
    const char* code;
    std::uint8_t kind;
    int index;
  } cases[] = {
      {"31432000", 2, 0},  {"31432000", 3, 1},  {"41200000", 1, 2},
      {"31432000", 1, -1},  // code matches, kind does not
      {"41200000", 2, -1}, {"31432001", 2, -1}, {"00000000", 1, -1},
      {"99999999", 4, -1}, {"4120", 1, -1},  // a short code is NUL-padded and matches nothing
  };
  for (const auto& k : cases) {
    EXPECT_EQ(c.FindClass(MakeClassKey(k.code, k.kind).data()), k.index) << k.code << "/" << int(k.kind);
    EXPECT_EQ(c.FindClass(k.code, k.kind), k.index);
  }
  // Bytes after the kind are not part of the key.
  char key[12] = "31432000\x03XY";
  // The array holds 8 code characters, kind 3 and then "XY"; the match at index 1 shows that the
  // comparison ends with the kind.
  EXPECT_EQ(c.FindClass(key), 1);
  EXPECT_EQ(c.FindClass(static_cast<const char*>(nullptr)), -1);
}

// Attribute codes have two characters, and a digit followed by a colon is another spelling of a
// code with a leading zero: "9:" becomes "09". The overload taking a writable array stores the
// rewritten code back, so the caller's buffer changes.
TEST_F(HandBuiltClassifier, FindAttrRewritesColonFormInPlace) {
  TClassify c;
  c.LoadClassify(base);
  // This must be an array, not a pointer to a literal, because FindAttr writes into it.
  char code[] = "9:";
  EXPECT_EQ(c.FindAttr(code), 1);
  EXPECT_STREQ(code, "09");

  struct Case {
    const char* code;
    int index;
  } cases[] = {{"09", 1}, {"01", 0},  {"1:", 0},  {"9", -1},
               {"", -1},  {"10", -1}, {"00", -1}, {"091", 1}};  // only two characters count
  // A lone "9" is not completed to "09" and finds nothing, while "091" is read as "09" and gives
  // index 1.
  for (const auto& k : cases) EXPECT_EQ(c.FindAttr(std::string_view(k.code)), k.index) << k.code;

  char one[] = "";
  EXPECT_EQ(c.FindAttr(one), -1);
}

TEST_F(HandBuiltClassifier, MissingBinaryFilesGiveCountMinusOneAndFindNothing) {
  for (const char* ext : {".dat", ".atn", ".ras", ".acd", ".atr", ".can"}) std::remove((base + ext).c_str());
  TClassify c;
  c.LoadClassify(base);
  EXPECT_EQ(c.ClassCount, -1);
  EXPECT_EQ(c.AttrCount, -1);
  EXPECT_EQ(c.SymbolCount, -1);
  EXPECT_TRUE(c.Classes.empty());
  // The .txt file is still there, but with no class count to read up to, no name is taken from it.
  EXPECT_TRUE(c.Names.empty());
  EXPECT_EQ(c.FindClass("31432000", 2), -1);
  EXPECT_EQ(c.FindAttr("09"), -1);
  TSymbolRecord s;
  EXPECT_FALSE(c.GetSymbol(0, s));
  EXPECT_EQ(c.ValueText(0), std::nullopt);
  ASSERT_TRUE(c.FilterSet);  // a set for no classes still has its one byte
  EXPECT_EQ(c.FilterSet->ByteCount(), 1);
}

// Each case damages one file of a complete set and expects at most one report. Loss::File marks a
// whole missing file, Loss::Record lost entries, and the count says how many. Classes that share a
// fault are gathered into one report: two reversed ranges give a single .dat report with count 2.
TEST_F(HandBuiltClassifier, LoadReportsNameWhatIsLostOrIncomplete) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* file;    // extension of the one report; nullptr: none
    const char* detail;  // part of its detail
    Loss loss;
    int count;
  };
  // Writes a .dat with one class per {min, max} pair. There are three codes, so a case may pass at
  // most three pairs.
  auto classes = [&](std::initializer_list<std::pair<int, int>> scales) {
    ByteWriter dat;
    const char* codes[] = {"31432000", "31432001", "41200000"};
    int i = 0;
    for (auto [lo, hi] : scales) PutClass(dat, codes[i++], 2, 0, std::uint16_t(lo), std::uint16_t(hi));
    Put(base + ".dat", dat);
  };
  const Case cases[] = {
      {"the whole set", [] {}, nullptr, "", Loss::None, 0},
      {"no .atr", [&] { std::remove((base + ".atr").c_str()); }, ".atr", "неполон", Loss::File, 1},
      {"no .can", [&] { std::remove((base + ".can").c_str()); }, ".can", "неполон", Loss::File, 1},
      {"an empty .atr loses nothing", [&] { Put(base + ".atr", ""); }, nullptr, "", Loss::None, 0},
      {"a pool cut inside its last text", [&] { Put(base + ".acd", std::string_view("one\0tw", 6)); }, ".acd",
       "NUL", Loss::Record, 1},
      {"one class never drawn",
       [&] {
         // Only the middle class has its minimum above its maximum (5 > 4), so no scale can fall
         // in its range and one record counts as lost.
         classes({{0, 100}, {5, 4}, {0, 100}});
       },
       ".dat", "MinScale 5 больше MaxScale 4", Loss::Record, 1},
      {"two classes never drawn",
       [&] {
         classes({{9, 1}, {5, 4}, {0, 100}});
       },
       ".dat", "таких классов 2", Loss::Record, 2},
      {"no class ever drawn",
       [&] {
         classes({{9, 1}, {5, 4}, {2, 1}});
       },
       ".dat", "у всех 3 классов, карта пуста", Loss::Record, 3},
      {"a single scale is a range",
       [&] {
         // Equal bounds still admit one scale, including at both ends of the 16-bit range, so
         // nothing is reported.
         classes({{7, 7}, {0, 0}, {65535, 65535}});
       },
       nullptr, "", Loss::None, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already run SetUp once for the test; calling it per case restores the
    // files that the previous case removed or overwrote.
    SetUp();
    c.damage();
    TClassify classify;
    classify.LoadClassify(base);
    if (!c.file) {
      // The streamed text is evaluated just when the expectation fails, so front() is not called
      // on an empty list.
      EXPECT_TRUE(classify.LoadReports.empty()) << DescribeDamage(classify.LoadReports.front());
      continue;
    }
    ASSERT_EQ(classify.LoadReports.size(), 1u);
    const DamageReport& r = classify.LoadReports[0];
    EXPECT_EQ(r.file, base + c.file);
    EXPECT_NE(r.detail.find(c.detail), std::string::npos) << r.detail;
    EXPECT_EQ(r.loss, c.loss);
    EXPECT_EQ(r.count, c.count);
  }
}

TEST_F(HandBuiltClassifier, EmptyDatGivesCountZero) {
  Put(base + ".dat", "");
  TClassify c;
  c.LoadClassify(base);
  // An empty file is present and holds zero records, unlike a missing one, which gives -1.
  EXPECT_EQ(c.ClassCount, 0);
  EXPECT_TRUE(c.Names.empty());
  for (const char* code : {"31432000", "41200000", "00000000"})
    for (std::uint8_t kind = 1; kind <= 4; ++kind) EXPECT_EQ(c.FindClass(code, kind), -1);
}

TEST_F(HandBuiltClassifier, TruncatedRecordIsDroppedAndNeverRead) {
  std::vector<std::uint8_t> dat = ReadWholeFile(base + ".dat");
  // 62 bytes hold two whole 25-byte records and 12 bytes over. The symbol file is cut likewise to
  // 67 bytes, one whole 34-byte record and 33 over.
  dat.resize(2 * 25 + 12);  // the third record loses its tail
  WriteWholeFile(base + ".dat", dat);
  std::vector<std::uint8_t> ras = ReadWholeFile(base + ".ras");
  ras.resize(34 + 33);
  WriteWholeFile(base + ".ras", ras);
  TClassify c;
  c.LoadClassify(base);
  EXPECT_EQ(c.ClassCount, 2);
  EXPECT_EQ(c.SymbolCount, 1);
  EXPECT_EQ(c.FindClass("41200000", 1), -1);
  EXPECT_EQ(c.FindClass("31432000", 3), 1);
  TClassRecord r;
  EXPECT_FALSE(c.GetClass(2, r));
  TSymbolRecord s;
  EXPECT_FALSE(c.GetSymbol(1, s));
  EXPECT_EQ(c.Name(2), "");  // only ClassCount lines are read
}

TEST_F(HandBuiltClassifier, CountsSetByHandBeyondTheTablesAreNotTrusted) {
  TClassify c;
  c.LoadClassify(base);
  // The counts are public and can disagree with the tables, so lookups must also be bounded by the
  // bytes actually loaded.
  c.ClassCount = 100;
  c.AttrCount = 100;
  c.SymbolCount = 100;
  EXPECT_EQ(c.ClassBytes(3), nullptr);
  // This key sorts after the last record, so a search trusting the count of 100 would move on past
  // the end of the table.
  EXPECT_EQ(c.FindClass("99999999", 4), -1);
  EXPECT_EQ(c.FindAttr("99"), -1);
  TSymbolRecord s;
  EXPECT_FALSE(c.GetSymbol(2, s));
}

TEST_F(HandBuiltClassifier, ValueTextWithoutNulOrPastThePoolIsNone) {
  Put(base + ".acd", std::string_view("ok\0tail", 7));
  TClassify c;
  c.LoadClassify(base);
  EXPECT_EQ(c.ValueText(0), "ok");
  // Offset 2 is the NUL itself, which makes an empty text and not a missing one.
  EXPECT_EQ(c.ValueText(2), "");
  EXPECT_EQ(c.ValueText(3), std::nullopt);  // "tail" runs to the end of the pool
  EXPECT_EQ(c.ValueText(7), std::nullopt);
  EXPECT_EQ(c.ValueText(65535), std::nullopt);
}

// Names always has ClassCount entries, three here: missing lines become empty strings and surplus
// lines are dropped. A name is cut at 40 characters, and the rest of its line is skipped so that
// the next class still gets its own line. Byte 0x1A ends the text, so the "C" after it is not
// read.
TEST_F(HandBuiltClassifier, NameLinesAreCutKeptAndCounted) {
  struct Case {
    const char* label;
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"fewer lines", "Road\r\n", {"Road", "", ""}},
      {"no final line end", "Road\r\nLake", {"Road", "Lake", ""}},
      {"extra lines ignored", "A\r\nB\r\nC\r\nD\r\nE\r\n", {"A", "B", "C"}},
      {"LF only", "A\nB\nC\n", {"A", "B", "C"}},
      {"empty line keeps its place", "A\r\n\r\nC\r\n", {"A", "", "C"}},
      {"50 characters keep 40",
       std::string(40, 'x') + "0123456789\r\nB\r\nC",
       {std::string(40, 'x'), "B", "C"}},
      {"DOS end mark",
       "A\r\nB\r\n\x1A"
       "C\r\n",
       {"A", "B", ""}},
      {"empty file", "", {"", "", ""}},
      {"Cyrillic bytes", "\xC4\xEE\xF0\xE3\xE0\r\nB\r\nC\r\n", {"\xC4\xEE\xF0\xE3\xE0", "B", "C"}},
  };
  for (const auto& k : cases) {
    Put(base + ".txt", k.text);
    TClassify c;
    c.LoadClassify(base);
    EXPECT_EQ(c.Names, k.names) << k.label;
  }
}

// The names are read after the binary tables and before the filter is made. When that step throws,
// classes and attributes stay searchable, but FilterSet is null and Shown answers false.
TEST_F(HandBuiltClassifier, MissingTxtThrowsNamingTheFileAndKeepsTheTables) {
  std::remove((base + ".txt").c_str());
  TClassify c;
  try {
    c.LoadClassify(base);
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), base + ".txt");
    EXPECT_NE(std::string(e.what()).find(base + ".txt"), std::string::npos);
  }
  EXPECT_EQ(c.ClassCount, 3);
  EXPECT_EQ(c.FindClass("41200000", 1), 2);
  EXPECT_EQ(c.AttrCount, 2);
  EXPECT_FALSE(c.FilterSet);
  EXPECT_FALSE(c.Shown(0));
}

TEST_F(HandBuiltClassifier, TableOf64KBOrMoreIsAnErrorNamingTheFile) {
  Put(base + ".acd", std::string(65535, 'a'));  // the largest block that fits
  TClassify c;
  c.LoadClassify(base);
  EXPECT_EQ(c.ValueTexts.size(), 65535u);

  // One byte over the limit. The object still holds the 65535 bytes of the earlier load, so the
  // empty ValueTexts below shows that a failed load does not leave old texts behind.
  Put(base + ".acd", std::string(65536, 'a'));
  try {
    c.LoadClassify(base);
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_EQ(e.file(), base + ".acd");
  }
  EXPECT_TRUE(c.ValueTexts.empty());
  EXPECT_EQ(c.ClassCount, 3);  // loaded before the oversized file
}

TEST_F(HandBuiltClassifier, ReloadReplacesEveryTable) {
  TClassify c;
  c.LoadClassify(base);
  // Changes the filter by hand, hiding class 1, so the later reload can show that nothing of it
  // carries over.
  IncludeBit(*c.FilterSet, 0);
  ExcludeBit(*c.FilterSet, 1);

  test::TempDir other;
  const std::string base2 = other.file("qx");
  // The second base has a .txt and no binary files, so anything still found after loading it would
  // be left over from the first.
  Put(base2 + ".txt", "only\r\n");
  c.LoadClassify(base2);
  EXPECT_EQ(c.ClassCount, -1);
  EXPECT_TRUE(c.Classes.empty());
  EXPECT_EQ(c.AttrCount, -1);
  EXPECT_EQ(c.FindAttr("09"), -1);
  EXPECT_TRUE(c.Names.empty());

  c.LoadClassify(base);
  EXPECT_EQ(c.ClassCount, 3);
  EXPECT_TRUE(c.Shown(1));  // a fresh filter shows every class

  c.FreeTables();
  EXPECT_EQ(c.ClassCount, -1);
  EXPECT_FALSE(c.FilterSet);
  EXPECT_EQ(c.FindClass("31432000", 2), -1);
  // Freeing leaves the object in the same state as before, with null filter and count -1, so a
  // repeated call has nothing to release.
  c.FreeTables();  // twice is harmless
}

// Compare over a table of sizes: every record is found at its own index, and keys
// between records, below the first and above the last are not found.
TEST(BinarySearch, FindsEveryRecordAndNothingBetween) {
  // The sizes cover an empty table, odd and even counts, and one long enough for the first code
  // byte to change.
  for (int count : {0, 1, 2, 3, 7, 64, 255}) {
    // Attribute-sized records with even codes, ascending; odd codes lie between them.
    std::vector<std::uint8_t> table(std::size_t(count) * 38, 0);
    for (int i = 0; i < count; ++i) {
      // The value 2 * i is split in base 250 and each part is raised by 1, so no code byte is 0
      // and none ends the comparison early. For i = 124 the bytes are 1, 249; for i = 125 they are
      // 2, 1, which keeps the order ascending.
      table[std::size_t(i) * 38] = std::uint8_t(1 + (2 * i) / 250);
      table[std::size_t(i) * 38 + 1] = std::uint8_t(1 + (2 * i) % 250);
    }
    for (int i = 0; i < count; ++i) {
      const std::uint8_t key[3] = {table[std::size_t(i) * 38], table[std::size_t(i) * 38 + 1], 0};
      const void* hit = BinarySearch(key, table.data(), count, 38, CompareAttrCode);
      ASSERT_EQ(hit, table.data() + std::size_t(i) * 38) << count << ":" << i;
      // Stored second bytes are odd, 1 to 249, so adding 1 gives an even byte that no record has.
      const std::uint8_t between[3] = {key[0], std::uint8_t(key[1] + 1), 0};
      EXPECT_EQ(BinarySearch(between, table.data(), count, 38, CompareAttrCode), nullptr);
    }
    // The code {1, 0} ends after its first byte and so sorts before {1, 1}, the first record.
    const std::uint8_t below[3] = {1, 0, 0};
    const std::uint8_t above[3] = {0xFF, 0xFF, 0};
    EXPECT_EQ(BinarySearch(below, table.data(), count, 38, CompareAttrCode), nullptr);
    EXPECT_EQ(BinarySearch(above, table.data(), count, 38, CompareAttrCode), nullptr);
  }
}

// The order is that of unsigned bytes: 0x80 must sort above 0x7F, although as a signed char it
// would be negative. CP1251 letters in codes depend on this. Where one string is a prefix of the
// other, the shorter sorts first.
TEST(BinarySearch, ComparesUnsignedAndStopsAfterTheRecordsNul) {
  struct Case {
    const char* key;
    const char* record;
    int sign;
  } cases[] = {
      {"\x80"
       "0",
       "\x7F"
       "0",
       1},  // high bytes are larger, not negative
      {"\xE0"
       "1",
       "\xE0"
       "1",
       0},
      {"0", "0\0", 0},   // both end at the NUL
      {"09", "0\0", 1},  // the record ends first
      {"0", "09", -1},
  };
  for (const auto& k : cases) {
    const int c = CompareAttrCode(k.key, k.record);
    // Reduces the result to -1, 0 or 1, because a comparison promises just the sign and not a
    // particular value.
    EXPECT_EQ((c > 0) - (c < 0), k.sign) << k.key << " vs " << k.record;
  }
}

}  // namespace
}  // namespace qx
