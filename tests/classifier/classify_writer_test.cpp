/*
 * Checks that classifier data written to disk loads back as expected and that unusable data is
 * refused. ClassifierData is filled either directly or through AddClass and AddValueText, written
 * under a base name in a temporary directory, and loaded again from that same base name by
 * TClassify, whose lookups are compared with the data in memory. The names run parallel to the
 * classes, and classes and attributes must ascend by key before they are written. The refusal
 * cases spoil good data one way at a time, and the last two tests look at the in-memory pools and
 * records without writing files.
 */
#include "classifier/classify_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "classifier/binary_io.h"
#include "classifier/classify.h"
#include "tests/support/temp_dir.h"

namespace qx {
namespace {

// The code needs at least eight characters: exactly eight are copied, without looking for a
// terminator.
TClassRecord Class(const char* code, std::uint8_t kind, std::uint8_t symbol = 0) {
  TClassRecord r;
  std::copy_n(code, 8, r.ClassCode.begin());
  r.Kind = kind;
  r.Symbol = symbol;
  r.MinScale = 1;
  r.MaxScale = 400;
  r.PenWidth = kind;
  return r;
}

// Only the first two characters of the code are kept, so "09" is stored as the bytes '0' and '9'.
TAttrRecord Attr(const char* code, const char* name, char type) {
  TAttrRecord a;
  a.AttrCode = {code[0], code[1]};
  a.AttrName = name;
  a.AttrType = type;
  return a;
}

// Classes ascend by code and then by kind, as the writer demands. Two of them share the code
// 31432000 and are told apart by kind, 2 before 3, so a lookup has to use both parts of the key.
ClassifierData Sample() {
  ClassifierData d;
  d.classes = {Class("31432000", 2), Class("31432000", 3), Class("41200000", 1, 1), Class("71100000", 4)};
  d.names = {"Road", "Lake", "\xC1\xE0\xF8\xED\xFF", std::string(50, 'n')};  // "Башня"
  d.attrs = {Attr("01", "Height", 'N'), Attr("09", "Name", 'T'), Attr("12", "Type", 'C')};
  TSymbolRecord s;
  s.AnchorX = 8;
  s.AnchorY = 7;
  // Bits 7 and 8 of row 7 are the ones set, which the reader must report as Pixel(7, 7) and
  // Pixel(7, 8).
  s.Rows[7] = 0x0180;
  d.symbols = {TSymbolRecord{}, s};
  d.classAttrs.push_back({});
  d.classAttrs[0][24] = 0x5A;
  d.cans.push_back({1, 2, 3, 4, 5, 6, 7, 8});
  return d;
}

TEST(ClassifyWriter, RoundTripsThroughTheReader) {
  test::TempDir dir;
  const std::string base = dir.file("qx");
  ClassifierData d = Sample();
  // The result is the byte offset of the text in the pool. Six CP1251 letters and a NUL take 7
  // bytes, so the empty text starts at 7, and its lone NUL puts "wood" at 8.
  EXPECT_EQ(d.AddValueText("\xCA\xE0\xEC\xE5\xED\xFC"), 0);  // "Камень"
  EXPECT_EQ(d.AddValueText(""), 7);
  EXPECT_EQ(d.AddValueText("wood"), 8);
  WriteClassifier(base, d);

  const auto txt = ReadWholeFile(base + ".txt");
  ASSERT_GE(txt.size(), 6u);
  EXPECT_EQ(std::string(txt.begin(), txt.begin() + 6), "Road\r\n");

  TClassify c;
  c.LoadClassify(base);
  ASSERT_EQ(c.ClassCount, 4);
  for (int i = 0; i < 4; ++i) {
    TClassRecord r;
    ASSERT_TRUE(c.GetClass(i, r));
    EXPECT_EQ(r.Code(), d.classes[std::size_t(i)].Code());
    EXPECT_EQ(r.Kind, d.classes[std::size_t(i)].Kind);
    EXPECT_EQ(r.MaxScale, 400);
    EXPECT_EQ(c.FindClass(r.Code(), r.Kind), i);
  }
  EXPECT_EQ(c.Name(2), d.names[2]);
  // The 50-character name comes back cut to 40 characters.
  EXPECT_EQ(c.Name(3), std::string(40, 'n'));
  ASSERT_EQ(c.AttrCount, 3);
  TAttrRecord a;
  // A one-digit number ended by a colon must match the zero-padded code, so "9:" finds the
  // attribute stored as "09".
  ASSERT_TRUE(c.GetAttr(c.FindAttr("9:"), a));
  EXPECT_EQ(a.AttrName, "Name");
  EXPECT_EQ(c.FindAttr("12"), 2);
  ASSERT_EQ(c.SymbolCount, 2);
  TSymbolRecord s;
  ASSERT_TRUE(c.GetSymbol(1, s));
  EXPECT_EQ(s.AnchorY, 7);
  EXPECT_TRUE(s.Pixel(7, 7));
  EXPECT_TRUE(s.Pixel(7, 8));
  EXPECT_EQ(c.ValueText(0), "\xCA\xE0\xEC\xE5\xED\xFC");
  EXPECT_EQ(c.ValueText(7), "");
  EXPECT_EQ(c.ValueText(8), "wood");
  // One record is 25 bytes: eight of code, one of kind and sixteen attribute indexes. Index 24 is
  // its last byte, so a record cut short would lose the 0x5A.
  ASSERT_EQ(c.ClassAttrs.size(), 25u);
  EXPECT_EQ(c.ClassAttrs[24], 0x5A);
  ASSERT_EQ(c.ClassCans.size(), 8u);
  EXPECT_EQ(c.ClassCans[7], 8);
}

// Many classes with a code shared by several kinds: every one is found at its place.
TEST(ClassifyWriter, LargeTableFindsEveryClass) {
  test::TempDir dir;
  ClassifierData d;
  for (int i = 0; i < 500; ++i) {
    char code[9];
    // Zero padding makes text order equal number order: 00010000, 00010007, up to 00013493. The
    // table is therefore already sorted as the writer requires. The ninth byte of the buffer holds
    // the NUL.
    std::snprintf(code, sizeof code, "%08d", 10000 + i * 7);
    for (std::uint8_t kind : {1, 3}) {
      d.classes.push_back(Class(code, kind));
      d.names.push_back(code);
    }
  }
  WriteClassifier(dir.file("qx"), d);
  TClassify c;
  c.LoadClassify(dir.file("qx"));
  ASSERT_EQ(c.ClassCount, 1000);
  for (int i = 0; i < 1000; ++i) {
    const auto& r = d.classes[std::size_t(i)];
    ASSERT_EQ(c.FindClass(r.Code(), r.Kind), i);
    // Kind 2 would sort between the two stored kinds, so the search has to end with -1 rather than
    // settle for a neighbour with the same code.
    ASSERT_EQ(c.FindClass(r.Code(), 2), -1);
  }
  EXPECT_EQ(c.Name(999), d.names[999]);
  // The division gives 125 and the added one makes 126 bytes.
  EXPECT_EQ(c.FilterSet->ByteCount(), 1000 / 8 + 1);
}

TEST(ClassifyWriter, RefusesDataTheReaderWouldMisread) {
  // Each function breaks one rule in a copy of the sample. For the symbols, 65535 / 34 + 1 is 1928
  // records of 34 bytes, 65552 bytes in all, while 1927 records would take 65518 and still fit.
  struct Case {
    const char* label;
    void (*spoil)(ClassifierData&);
  } cases[] = {
      {"classes out of order", [](ClassifierData& d) { std::swap(d.classes[0], d.classes[2]); }},
      {"kinds out of order", [](ClassifierData& d) { std::swap(d.classes[0], d.classes[1]); }},
      {"duplicate class key", [](ClassifierData& d) { d.classes[1] = d.classes[0]; }},
      {"attributes out of order", [](ClassifierData& d) { std::swap(d.attrs[0], d.attrs[1]); }},
      {"duplicate attribute", [](ClassifierData& d) { d.attrs[2] = d.attrs[1]; }},
      {"missing name", [](ClassifierData& d) { d.names.pop_back(); }},
      {"name with line break", [](ClassifierData& d) { d.names[1] = "a\r\nb"; }},
      {"attribute name too long", [](ClassifierData& d) { d.attrs[0].AttrName.assign(31, 'a'); }},
      {"kind 0", [](ClassifierData& d) { d.classes[3].Kind = 0; }},
      {"NUL in code", [](ClassifierData& d) { d.classes[3].ClassCode[7] = 0; }},
      {"64 KB of symbols", [](ClassifierData& d) { d.symbols.resize(65535 / 34 + 1); }},
  };
  for (const auto& k : cases) {
    test::TempDir dir;
    ClassifierData d = Sample();
    // Writing the unspoiled sample first shows that the exception below comes from the spoiling
    // alone.
    WriteClassifier(dir.file("ok"), d);
    k.spoil(d);
    EXPECT_THROW(WriteClassifier(dir.file("qx"), d), std::invalid_argument) << k.label;
  }
}

TEST(ClassifyWriter, ValueTextPoolStaysBelow64KB) {
  ClassifierData d;
  EXPECT_THROW(d.AddValueText(std::string_view("a\0b", 3)), std::invalid_argument);
  d.AddValueText(std::string(65533, 'a'));  // 65534 bytes with its NUL
  // One letter and its NUL need 2 bytes, which would make 65536. The empty text below needs only
  // one and brings the pool to exactly 65535; its offset of 65534 also shows that the refused text
  // left nothing behind.
  EXPECT_THROW(d.AddValueText("b"), std::length_error);
  EXPECT_EQ(d.AddValueText(""), 65534);
  EXPECT_EQ(d.valueTexts.size(), 65535u);
}

TEST(ClassifyWriter, AddClassFillsTheRecordNameAndKeyRecords) {
  ClassifierData d;
  // The three scales differ from one another, and so do the eight drawing values, so two fields
  // swapped within either group would show up in the comparisons below.
  const ClassDescription town{"41100000", 3, "Город", 10, 900, 300, 11, 4, 2, 3, 9, 1, 8, 12};
  std::vector<std::uint8_t> manyAttrs(20);
  for (std::size_t k = 0; k < manyAttrs.size(); ++k) manyAttrs[k] = std::uint8_t(k);
  d.AddClass(town, 7, {3, 1});
  // This code sorts before the first one, yet AddClass takes it and keeps the order of the calls.
  // Sorting is only demanded when the data is written.
  d.AddClass({"20000000", 2, "", 0, 65535, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 0, manyAttrs);

  ASSERT_EQ(d.classes.size(), 2u);
  const TClassRecord& r = d.classes[0];
  EXPECT_EQ(r.Code(), "41100000");
  EXPECT_EQ(r.Kind, 3);
  EXPECT_EQ(r.Priority, 7);
  EXPECT_EQ(std::vector<int>({r.MinScale, r.MaxScale, r.ThinScale}), std::vector<int>({10, 900, 300}));
  EXPECT_EQ(std::vector<int>(
                {r.Color, r.Symbol, r.PenStyle, r.PenWidth, r.Fill, r.OutlineColor, r.FontStyle, r.FontSize}),
            std::vector<int>({11, 4, 2, 3, 9, 1, 8, 12}));
  EXPECT_EQ(d.names, (std::vector<std::string>{"\xC3\xEE\xF0\xEE\xE4", ""}));  // CP1251

  // ".atr": the key, the attribute indexes, 255 after them; cut after sixteen.
  ASSERT_EQ(d.classAttrs.size(), 2u);
  EXPECT_EQ(std::string(d.classAttrs[0].begin(), d.classAttrs[0].begin() + 8), "41100000");
  EXPECT_EQ(d.classAttrs[0][8], 3);
  EXPECT_EQ(d.classAttrs[0][9], 3);
  EXPECT_EQ(d.classAttrs[0][10], 1);
  for (std::size_t k = 11; k < 25; ++k) EXPECT_EQ(d.classAttrs[0][k], 255) << k;
  // Twenty indexes were passed, 0 to 19. Bytes 9 to 24 hold the first sixteen, 0 to 15, and no 255
  // follows because the record is full.
  for (std::size_t k = 9; k < 25; ++k) EXPECT_EQ(d.classAttrs[1][k], k - 9) << k;
  ASSERT_EQ(d.cans.size(), 2u);
  EXPECT_EQ(std::string(d.cans[1].begin(), d.cans[1].end()), "20000000");

  // Codes of seven, nine and no characters are refused, since a key record has room for exactly
  // eight.
  for (const char* code : {"4110000", "411000000", ""})
    EXPECT_THROW(d.AddClass({code, 3, "x"}, 0, {}), std::invalid_argument) << code;
  // The refused calls must not leave a half-added class behind.
  EXPECT_EQ(d.classes.size(), 2u);
}

}  // namespace
}  // namespace qx
