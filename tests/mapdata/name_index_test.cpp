/*
 * Follows a map set's name index along its whole path: folding names to search keys, matching
 * typed words, joining named pieces into records, writing and reading the file, and searching it.
 * The file tests share a fixture that writes seven records to a temporary folder; they read that
 * file, spoil a copy of its bytes or write it anew. A record's position in the list is its number
 * in Place, in damage reports and in search hits, so reordering the fixture's records changes what
 * the tests must expect.
 */
#include "mapdata/name_index.h"

#include <gtest/gtest.h>

#include <fstream>

#include "classifier/binary_io.h"
#include "mapdata/load_check_sheets.h"
#include "mapdata/map_header.h"
#include "mapdata/name_fold.h"
#include "mapdata/name_index_builder.h"
#include "mapdata/name_search.h"
#include "temp_dir.h"

namespace qx {
namespace {

// Punctuation turns into a space, runs of spaces shrink to one and the ends are trimmed, so "
// l'Église  St. Jean " gives "l eglise st jean" and "---" gives an empty key. The index file
// stores the key beside the name and the reader reports a key that doesn't fit, so a change in
// folding can make files already written unreadable.
TEST(NameFold, FoldsCaseAccentsAndPunctuationAsAUserTypesThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"Sainte-Dévote", "sainte devote"},
      {"Schönberg", "schonberg"},
      {"STRAßE", "strasse"},
      {"Gamprin-Bendern", "gamprin bendern"},
      {"  l'Église  St. Jean ", "l eglise st jean"},
      {"Ёлкино", "елкино"},
      {"ЛЕНИНА ул.", "ленина ул"},
      {"Ørsted–Øvre", "orsted ovre"},  // an en dash between words
      {"Αθήνα", "αθήνα"},              // a script of its own is kept, only its capitals folded
      {"東京", "東京"},
      {"---", ""},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(FoldName(name), key) << name;
}

// The bad strings are, in order: a lead byte with nothing after it, a lead byte followed by a
// plain character, an overlong form, a surrogate half, a control character in otherwise plain
// text, and a five-byte sequence. A decoder that merely counted continuation bytes would let the
// overlong form and the surrogate through.
TEST(NameFold, TellsANameInItsOwnLettersFromBrokenText) {
  EXPECT_TRUE(IsNameUtf8("Sainte-Dévote"));
  EXPECT_TRUE(IsNameUtf8("東京"));
  for (const char* bad :
       {"\xC3", "a\xC3(", "\xE0\x80\xAF", "\xED\xA0\x80", "tab\there", "\xF8\x88\x80\x80\x80"})
    EXPECT_FALSE(IsNameUtf8(bad)) << bad;
}

// The result is a grade: 3 for the whole word, 2 for its beginning, 1 for a match with one letter
// forgiven, 0 for none. "bendrn" with six letters is forgiven a slip while "bndr" with four is
// not. "endern" gets 0 although it lies inside "bendern" one letter short, so the first letter is
// not among those forgiven.
TEST(NameSearch, MatchesTheStartOfAWordAndForgivesOneLetterInLongWords) {
  struct Case {
    const char* typed;
    const char* word;
    int match;
  } cases[] = {
      {"bend", "bendern", 2},
      {"bendern", "bendern", 3},
      {"endern", "bendern", 0},
      {"bendrn", "bendern", 1},    // a letter left out
      {"benderrn", "bendern", 1},  // one added
      {"bendirn", "bendern", 1},   // another letter
      {"bandarn", "bendern", 0},   // two
      {"bndr", "bendern", 0},      // short words must match as typed
      {"rheinstrase", "rheinstrasse", 1},
      {"ленин", "ленина", 2},
      {"лемина", "ленина", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchWord(c.typed, c.word), c.match) << c.typed << " " << c.word;
}

// The defaults describe an ordinary name outside any settlement: place -1 means none, otherwise it
// is the number of another record in the same list. Each record gets exactly one piece, which lets
// the damage test work out where the text section starts from the number of records alone.
TNameRecord Record(std::string name, TNameKind kind, TNameBounds b, std::uint16_t rank = 9,
                   std::int32_t place = -1, std::uint32_t object = 0) {
  TNameRecord r;
  r.Name = std::move(name);
  r.Kind = kind;
  r.Rank = rank;
  r.Place = place;
  r.Bounds = b;
  TNamePiece p;
  p.Object = object;
  r.Pieces = {p};
  return r;
}

// Place 0 makes the first Rheinstrasse a street of Vaduz and place 2 puts the other in
// Gamprin-Bendern. The objects are numbered 0 to 6, so a sheet needs at least seven objects for
// this index to fit it. Two records share one name on purpose, so that only distance can order
// them in a search.
class NameIndexFile : public ::testing::Test {
protected:
  void SetUp() override {
    records_ = {
        Record("Vaduz", TNameKind::Capital, {1000, 1000, 3000, 3000}, 0, -1, 0),
        Record("Rheinstrasse", TNameKind::Street, {1500, 1500, 1600, 1900}, 9, 0, 1),
        Record("Gamprin-Bendern", TNameKind::Village, {8000, 8000, 9000, 9000}, 3, -1, 2),
        Record("Benderer Strasse", TNameKind::Road, {7000, 7000, 9000, 8000}, 9, -1, 3),
        Record("Sainte-Dévote", TNameKind::Hamlet, {100, 100, 200, 200}, 4, -1, 4),
        Record("Rheinstrasse", TNameKind::Street, {8100, 8100, 8200, 8200}, 9, 2, 5),
        Record("Rhein", TNameKind::River, {0, 0, 9000, 9000}, 9, -1, 6),
    };
    // The capital's node off the middle of its area, a hamlet's node beside its stray area.
    records_[0].Label = {true, 1400, 2700};
    // The negative east, outside the record's own bounds of 100 to 200, must survive the round
    // trip: a label point is signed and need not lie within its area.
    records_[4].Label = {true, -50, 250};
    path_ = dir_.file("qx.nam");
    WriteNameIndex(path_, records_);
  }
  std::vector<std::uint8_t> Bytes() const { return ReadWholeFile(path_); }
  TNameIndex Parse(const std::vector<std::uint8_t>& bytes, std::vector<DamageReport>& reports) const {
    return TNameIndex::Parse(bytes, path_, reports);
  }

  test::TempDir dir_;
  std::string path_;
  std::vector<TNameRecord> records_;
};

// Compares each record with its source by number, since Place and the search hits rely on the
// written order being kept. The key is not part of the record given to the writer, so it is
// checked against a fresh folding of the name.
TEST_F(NameIndexFile, ReadsBackWhatWasWritten) {
  std::vector<DamageReport> reports;
  const TNameIndex index = TNameIndex::Read(path_, reports);
  ASSERT_TRUE(reports.empty());
  ASSERT_EQ(index.Size(), records_.size());
  for (std::size_t i = 0; i < records_.size(); ++i) {
    EXPECT_EQ(index.Name(i), records_[i].Name);
    EXPECT_EQ(index.Key(i), FoldName(records_[i].Name));
    EXPECT_EQ(index.At(i).Kind, records_[i].Kind);
    EXPECT_EQ(index.At(i).Place, records_[i].Place);
    EXPECT_EQ(index.At(i).Bounds.East1, records_[i].Bounds.East1);
    ASSERT_EQ(index.Pieces(i).size(), 1u);
    EXPECT_EQ(index.Pieces(i)[0].Object, records_[i].Pieces[0].Object);
    EXPECT_EQ(index.At(i).Label.Known, records_[i].Label.Known);
    if (records_[i].Label.Known) {
      EXPECT_EQ(index.At(i).Label.East, records_[i].Label.East);
      EXPECT_EQ(index.At(i).Label.North, records_[i].Label.North);
    }
  }
  std::vector<DamageReport> none;
  EXPECT_TRUE(TNameIndex::Read(dir_.file("absent.nam"), none).Empty());
  EXPECT_TRUE(none.empty());  // a set without an index is no damage
}

// The first files had entries of 48 bytes and no label points.
std::vector<std::uint8_t> AsFirstVersion(const std::vector<std::uint8_t>& bytes, std::size_t entries) {
  std::vector<std::uint8_t> old(bytes.begin(), bytes.begin() + kNameIndexHeaderBytes);
  old[8] = 1;
  for (std::size_t k = 0; k < entries; ++k) {
    const auto at = bytes.begin() + std::ptrdiff_t(kNameIndexHeaderBytes + k * kNameEntryBytes);
    old.insert(old.end(), at, at + std::ptrdiff_t(kNameEntryBytesV1));
  }
  old.insert(old.end(), bytes.begin() + std::ptrdiff_t(kNameIndexHeaderBytes + entries * kNameEntryBytes),
             bytes.end());
  return old;
}

TEST_F(NameIndexFile, ReadsTheFirstVersionAsHavingNoLabelPoints) {
  std::vector<DamageReport> reports;
  const TNameIndex index = Parse(AsFirstVersion(Bytes(), records_.size()), reports);
  ASSERT_TRUE(reports.empty()) << reports[0].detail;
  ASSERT_EQ(index.Size(), records_.size());
  for (std::size_t i = 0; i < records_.size(); ++i) {
    EXPECT_EQ(index.Name(i), records_[i].Name);
    EXPECT_EQ(index.At(i).Bounds.North1, records_[i].Bounds.North1);
    EXPECT_EQ(index.Pieces(i)[0].Object, records_[i].Pieces[0].Object);
    EXPECT_FALSE(index.At(i).Label.Known);
  }
  // Its length is checked by its own entry size.
  std::vector<std::uint8_t> cut = AsFirstVersion(Bytes(), records_.size());
  // One byte less no longer agrees with the counts in the header. A reader measuring old files by
  // the newer, longer entry would have refused the uncut file above as well.
  cut.resize(cut.size() - 1);
  EXPECT_TRUE(Parse(cut, reports).Empty());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].field, "counts");
}

// Spoils one spot at a time in a sound file and expects a single report naming the record and
// field. The sections follow one another as header, entries, pieces and text, and the offsets
// below are built from that, so a change to the entry layout must be carried into the numbers
// added to them. The first name, "Vaduz", takes five bytes, so text + 5 is the first letter of its
// key, and the key becomes "xaduz". Where a multi-byte number is to grow huge, its high byte is
// changed, at + 3.
TEST_F(NameIndexFile, RefusesTheWholeIndexAndNamesTheDamagedRecord) {
  const std::vector<std::uint8_t> good = Bytes();
  const std::size_t entries = kNameIndexHeaderBytes, pieces = entries + records_.size() * kNameEntryBytes;
  const std::size_t text = pieces + records_.size() * kNamePieceBytes;
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    const char* record;
    const char* field;
  } cases[] = {
      {"cut", [](auto& b) { b.resize(b.size() - 3); }, "заголовок", "counts"},
      {"cut header", [](auto& b) { b.resize(20); }, "заголовок", ""},
      {"bytes left over", [](auto& b) { b.push_back(0); }, "заголовок", "counts"},
      {"count", [](auto& b) { b[12] = 200; }, "заголовок", "counts"},
      {"magic", [](auto& b) { b[0] = 'x'; }, "заголовок", "magic"},
      {"version", [](auto& b) { b[8] = 9; }, "заголовок", "version"},
      {"name offset", [&](auto& b) { b[entries + kNameEntryBytes + 3] = 0x7F; }, "запись 1", "name"},
      {"not UTF-8", [&](auto& b) { b[text] = 0xC3; }, "запись 0", "name"},
      {"key of another name", [&](auto& b) { b[text + 5] = 'x'; }, "запись 0", "key"},
      {"kind", [&](auto& b) { b[entries + 16] = 0xEE; }, "запись 0", "kind"},
      {"place past the entries", [&](auto& b) { b[entries + kNameEntryBytes + 20] = 99; }, "запись 1",
       "place"},
      {"pieces past the end", [&](auto& b) { b[entries + 28] = 9; }, "запись 0", "pieces"},
      {"bounds upside down", [&](auto& b) { b[entries + 32 + 3] = 0x40; }, "запись 0", "bounds"},
      {"sheet code", [&](auto& b) { b[pieces] = '#'; }, "часть 0", "sheet"},
      // Entry 2 has no label point: its east word set, its north left unset.
      {"label point half set", [&](auto& b) { b[entries + 2 * kNameEntryBytes + 48 + 3] = 0; }, "запись 2",
       "label"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, otherwise damage from earlier cases would pile up and the wrong
    // field could be reported.
    std::vector<std::uint8_t> bytes = good;
    c.spoil(bytes);
    std::vector<DamageReport> reports;
    const TNameIndex index = Parse(bytes, reports);
    EXPECT_TRUE(index.Empty()) << c.what;  // nothing of a damaged index is offered
    ASSERT_EQ(reports.size(), 1u) << c.what;
    EXPECT_EQ(reports[0].record, c.record) << c.what;
    EXPECT_EQ(reports[0].field, c.field) << c.what;
    EXPECT_EQ(reports[0].loss, Loss::File) << c.what;
  }
}

// These checks need the map beside the index, so they go through LoadNameIndex; the file itself is
// well formed in each case. The first case is the control and loads whole. With six objects, the
// Rhein's object 6 is missing. Label points have some leeway: the hamlet's -50 passes on a map
// starting at 0, while -12000 and 40000 do not.
TEST_F(NameIndexFile, RefusesObjectsTheSheetsLackAndBoundsOrLabelPointsFarOffTheMap) {
  TMapHeader main;
  main.EastMin = 0, main.NorthMin = 0, main.EastMax = 9000, main.NorthMax = 9000;
  // Drops the four characters of ".nam": the loader takes the base name of the set and adds the
  // ending itself.
  const std::string base = path_.substr(0, path_.size() - 4);
  struct Case {
    int objects;
    double eastMax;
    std::int32_t labelNorth;  // of the capital
    const char* field;
  } cases[] = {{7, 9000, 2700, nullptr},
               {6, 9000, 2700, "object"},
               {7, 100, 2700, "bounds"},
               {7, 9000, 40000, "label"},
               {7, 9000, -12000, "label"}};
  for (const Case& c : cases) {
    // One number serves as both the eastern and the northern limit, so 100 shrinks the map to a
    // small square that the capital, reaching 3000, lies far outside.
    main.EastMax = c.eastMax;
    main.NorthMax = c.eastMax;
    records_[0].Label.North = c.labelNorth;
    WriteNameIndex(path_, records_);
    std::vector<DamageReport> reports;
    const TNameIndex index = LoadNameIndex(base, main, c.objects, {}, reports);
    if (!c.field) {
      EXPECT_EQ(index.Size(), records_.size());
      EXPECT_TRUE(reports.empty());
      continue;
    }
    EXPECT_TRUE(index.Empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].field, c.field);
  }
}

// Hits are ordered by how well they match, then by rank, then by distance from the given centre.
TEST_F(NameIndexFile, FindsByAnyWordExactNamesFirstThenSettlementsThenNearest) {
  std::vector<DamageReport> reports;
  const TNameIndex index = TNameIndex::Read(path_, reports);
  const TNameSearch search(index);
  auto names = [&](const char* typed, double east = 0, double north = 0) {
    std::vector<std::string> out;
    for (const TNameHit& h : search.Find(typed, east, north, 10)) out.emplace_back(index.Name(h.Entry));
    return out;
  };
  using V = std::vector<std::string>;
  // "Benderer" is found through its beginning with one letter forgiven: "bendern" against
  // "bendere". Against the whole word two changes would be needed.
  EXPECT_EQ(names("Bendern"), (V{"Gamprin-Bendern", "Benderer Strasse"}));
  EXPECT_EQ(names("devote"), (V{"Sainte-Dévote"}));
  EXPECT_EQ(names("SAINTE DEVOTE"), (V{"Sainte-Dévote"}));
  EXPECT_EQ(names("Rhein"), (V{"Rhein", "Rheinstrasse", "Rheinstrasse"}));  // the exact name first
  // Of two streets of one name, the nearer to the view's centre first.
  EXPECT_EQ(search.Find("Rheinstrasse", 8000, 8000, 10)[0].Entry, 5u);
  EXPECT_EQ(search.Find("Rheinstrasse", 1000, 1000, 10)[0].Entry, 1u);
  EXPECT_EQ(names("Rheinstrase"), (V{"Rheinstrasse", "Rheinstrasse"}));  // a letter forgiven
  // The words may come in any order, but each must match from the start of some word: neither
  // Rheinstrasse qualifies, as "strasse" is only its ending.
  EXPECT_EQ(names("strasse bend"), (V{"Benderer Strasse"}));             // every word must match
  EXPECT_TRUE(names("Xyzzy").empty());
  EXPECT_TRUE(names("Rhin").empty());  // short words are matched as typed
  EXPECT_TRUE(names("   ").empty());
  EXPECT_EQ(search.Describe(1), "Rheinstrasse — улица, Vaduz");
  // Three entries have a word starting with "r", so the limit really cuts the list here.
  EXPECT_EQ(search.Find("r", 0, 0, 2).size(), 2u);  // never more than asked for
}

// Nine pieces go in and four records come out, in order of name. Pieces of one source object are
// joined, and so are ways of one street name that meet, here at 200, 200; the street of that name
// at 5000 stays separate. The border and the nameless piece are dropped.
TEST(NameIndexBuilder, JoinsThePiecesOfOneObjectAndPlacesEachInItsSettlement) {
  TNameIndexBuilder b;
  auto add = [&](std::string name, const char* code, std::uint64_t source, std::uint32_t object, double e0,
                 double n0, double e1, double n1, bool labelled = false) {
    TNamedPiece p;
    // The coordinates are filled in for every piece and only the flag says whether they count.
    // They differ from 500, 500, the node's position and the middle of the area, so a label point
    // derived from the bounds would be noticed.
    p.HasLabel = labelled, p.LabelEast = 520.4, p.LabelNorth = 479.6;
    p.Name = std::move(name);
    p.ClassCode = code;
    p.Source = source;
    p.Piece.Object = object;
    p.East0 = e0, p.North0 = n0, p.East1 = e1, p.North1 = n1;
    b.Add(p);
  };
  add("Vaduz", "41100000", 2, 1, 0, 0, 1000, 1000);          // the capital's area
  add("Vaduz", "41010000", 1, 0, 500, 500, 500, 500, true);  // and its node: one place, named there
  add("Städtle", "61700000", 3, 2, 100, 100, 200, 200);      // a street of two ways
  add("Städtle", "61700000", 4, 3, 200, 200, 300, 300);
  add("Städtle", "61700000", 5, 4, 5000, 5000, 5100, 5100);  // another street of that name, far off
  add("Rhein", "31440000", 6, 5, -100, -100, 9000, 9000);    // one river cut in two
  add("Rhein", "31440000", 6, 6, -100, -100, 9000, 9000);
  add("Liechtenstein - Schweiz", "82100000", 7, 7, 0, 0, 1, 1);  // borders are not indexed
  add("", "61700000", 8, 8, 0, 0, 1, 1);
  const std::vector<TNameRecord> r = b.Build();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].Name, "Rhein");
  EXPECT_EQ(r[0].Pieces.size(), 2u);
  EXPECT_EQ(r[0].Place, -1);  // a river through the country lies in no one settlement
  EXPECT_EQ(r[1].Name, "Städtle");
  EXPECT_EQ(r[1].Pieces.size(), 2u);
  // Place refers to the finished, sorted list, where Vaduz comes last as number 3, although it was
  // added first.
  EXPECT_EQ(r[1].Place, 3);
  EXPECT_EQ(r[2].Pieces.size(), 1u);
  EXPECT_EQ(r[2].Place, -1);
  EXPECT_EQ(r[3].Name, "Vaduz");
  EXPECT_EQ(r[3].Kind, TNameKind::Capital);
  EXPECT_EQ(r[3].Rank, 0);
  EXPECT_EQ(r[3].Pieces.size(), 2u);
  EXPECT_EQ(r[3].Bounds.East1, 1000);
  EXPECT_TRUE(r[3].Label.Known);
  // Label points are rounded to the nearest whole unit: 520.4 gives 520 and 479.6 gives 480, where
  // cutting off the fraction would give 479.
  EXPECT_EQ(r[3].Label.East, 520);
  EXPECT_EQ(r[3].Label.North, 480);
  EXPECT_FALSE(r[1].Label.Known);  // a street marks no spot
}

}  // namespace
}  // namespace qx
