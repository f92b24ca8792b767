/*
 * Checks the city index, a pair of files: ".2" holds 16-bit entries for a range of object numbers,
 * ".3" the names those entries point to, one a line. The file tests write real files into a
 * temporary folder and compare raw bytes or what ReadCityIndex makes of them. The last tests cover
 * the name order and MakeCityIndex, which sorts by that order and links objects to positions in
 * the name list.
 */
#include "mapdata/city_index_file.h"

#include <gtest/gtest.h>

#include "classifier/binary_io.h"
#include "temp_dir.h"

namespace qx {
namespace {

using Names = std::vector<std::string>;

TEST(CityIndexFile, RoundTripKeepsEveryLine) {
  test::TempDir dir;
  const std::string base = dir.file("qx");
  const Names names = {"\xC0\xE1\xE0\xEA\xE0\xED", "\xC1\xE8\xFF", "end"};  // "Абакан", "Бия"
  WriteCityIndex(base, 100, {0, -1, 1, 0}, names);
  const auto raw = ReadWholeFile(base + ".2");
  // The header takes 16 bytes and the four entries 2 bytes each. The end number is exclusive, 100
  // + 4 = 104, and offset 18 is the second entry.
  ASSERT_EQ(raw.size(), 16u + 8u);
  EXPECT_EQ(GetU16(raw.data() + 12), 100);
  EXPECT_EQ(GetU16(raw.data() + 14), 104);
  EXPECT_EQ(GetI16(raw.data() + 18), -1);
  const auto text = ReadWholeFile(base + ".3");
  EXPECT_EQ(std::string(text.begin(), text.end()), names[0] + "\r\n" + names[1] + "\r\nend\r\n");

  const CityIndexFile f = ReadCityIndex(base);
  EXPECT_EQ(f.First, 100);
  EXPECT_EQ(f.End, 104);
  EXPECT_EQ(f.Entries, (std::vector<std::int16_t>{0, -1, 1, 0}));
  EXPECT_EQ(f.Names, names);
  // A name with a line break would come back as two names and shift every later position, so the
  // writer refuses it.
  EXPECT_THROW(WriteCityIndex(base, 0, {}, {"two\r\nlines"}), std::invalid_argument);
}

TEST(CityIndexFile, DamagedIndexKeepsWhatIsThere) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool missing;
    std::uint16_t first, end;
    std::vector<std::int16_t> entries;
  };
  // Builds an index file whose header may claim another range than its entries fill.
  auto index = [](std::uint16_t first, std::uint16_t end, std::vector<std::int16_t> entries) {
    ByteWriter w;
    w.zeros(12);
    w.u16(first);
    w.u16(end);
    for (auto e : entries) w.i16(e);
    return w.data();
  };
  std::vector<std::uint8_t> oddTail = index(5, 8, {1, 2});
  oddTail.push_back(0x33);  // half an entry
  // The end is corrected to the entries really read: a claim of 5 to 9 with two entries becomes 5
  // to 7. An end below the first number gives an empty range, and a missing or too short file
  // gives 0 to 0.
  const Case cases[] = {
      {"missing index file", {}, true, 0, 0, {}},
      {"shorter than its header", std::vector<std::uint8_t>(15, 0xFF), false, 0, 0, {}},
      {"end below first", index(9, 4, {1, 2}), false, 9, 9, {}},
      {"fewer entries than claimed", index(5, 9, {1, 2}), false, 5, 7, {1, 2}},
      {"half an entry at the end", oddTail, false, 5, 7, {1, 2}},
      {"more entries than claimed", index(5, 6, {3, 4}), false, 5, 6, {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string base = dir.file("qx");
    // An empty name file has to exist, because a missing one raises an error while a missing index
    // does not.
    WriteWholeFile(base + ".3", {});
    if (!c.missing) WriteWholeFile(base + ".2", c.bytes);
    const CityIndexFile f = ReadCityIndex(base);
    EXPECT_EQ(f.First, c.first);
    EXPECT_EQ(f.End, c.end);
    EXPECT_EQ(f.Entries, c.entries);
    EXPECT_TRUE(f.Names.empty());
  }
}

TEST(CityIndexFile, MissingNameFileRaisesFileErrorNamingIt) {
  test::TempDir dir;
  const std::string base = dir.file("qx");
  WriteCityIndex(base, 0, {0}, {"a"});
  std::remove((base + ".3").c_str());
  try {
    ReadCityIndex(base);
    FAIL();
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), base + ".3");
  }
}

TEST(CityIndexFile, NameLinesWithoutAFinalBreakOrWithBareBreaks) {
  test::TempDir dir;
  const std::string base = dir.file("qx");
  // A pair of CR and LF is one break, and a lone LF or CR is one too. The "\r\r\n" after c is
  // therefore two breaks with an empty name between them.
  const std::string text = "a\r\nb\nc\r\r\nd";
  WriteWholeFile(base + ".3", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  EXPECT_EQ(ReadCityIndex(base).Names, (Names{"a", "b", "c", "", "d"}));
}

TEST(CityNames, CompareFoldsLatinAndCyrillicSmallLetters) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"\xE0\xE1\xE2", "\xC0\xC1\xC2", 0},  // абв / АБВ
      {"abc", "ABC", 0},
      {"\xC0\xE1", "\xC0\xE1\xE2", -1},             // a prefix first
      {"\xA8\xEB\xEA\xE0", "\xC0", -1},             // Ёлка before А: Ё is not folded into the alphabet
      {"\xB8\xEB\xEA\xE0", "\xA8\xEB\xEA\xE0", 1},  // ёлка and Ёлка stay different
      {"\xFF", "\xDE", 1},                          // я after Ю
  };
  for (const Case& c : cases) {
    const int r = CompareCityNames(c.a, c.b);
    // Reduces the result to its sign, the part the cases fix.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
  }
}

TEST(CityNames, IndexListsEachNameOnceInSearchOrderAndLinksTheObjects) {
  // A repeated name is listed once; objects 4 and 6 are settlements, the one named "B"
  // linked to "b" as the search folds them alike.
  const CityIndexData idx = MakeCityIndex({"b", "\xC0", "a", "a"}, {"", "B", "", "\xC0"}, {5, 4, 9, 6});
  EXPECT_EQ(idx.first, 4);
  ASSERT_EQ(idx.names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(idx.names.begin(), idx.names.end() - 1),
            (std::vector<std::string>{"a", "b", "\xC0"}));
  // The closing line sorts after every name and is never found: one byte longer than
  // the longest name.
  EXPECT_EQ(idx.names.back(), std::string(2, '\xDF'));
  for (std::size_t k = 0; k + 1 < idx.names.size(); ++k)
    EXPECT_LT(CompareCityNames(idx.names[k], idx.names.back()), 0);
  EXPECT_EQ(idx.entries, (std::vector<std::int16_t>{1, -1, 2}));  // objects 4, 5, 6

  // Without a named object there are no entries, but the closing line is still added.
  const CityIndexData none = MakeCityIndex({"a"}, {"", ""}, {0, 1});
  EXPECT_TRUE(none.entries.empty());
  EXPECT_EQ(none.names, (std::vector<std::string>{"a", std::string(2, '\xDF')}));
}

}  // namespace
}  // namespace qx
