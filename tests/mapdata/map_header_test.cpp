/*
 * Pins the binary layout of the map header and the 16-byte object entry, and the rules by which
 * damaged values are cut, reported or refused. Raw bytes are decoded and encoded again, and must
 * come out the same. ClassRunRange and ValidateClassRuns turn the class table into object ranges
 * that can be walked, while ValidateHeaderBounds throws a DataError on bounds that cannot be used.
 * The scale values lie in the reserved bytes from 80 on, where zeros must still read as not given.
 */
#include "mapdata/map_header.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "map_fixtures.h"

namespace qx {
namespace {

TEST(MapHeader, DecodesEveryFieldAtItsOffset) {
  ByteWriter w;
  // 513 is 0x0201: its two bytes differ, so swapped bytes would read as 258.
  test::PutRawHeader(w, 513, {{7, 0, 4}, {3, 5, 2}});
  w.data()[14] = 0x55;  // reserved word
  w.data()[76] = 9;     // the four bytes at 76
  // Byte 111 is the last one before the class table, index 31 of Reserved80. Filling the reserved
  // places lets the comparison at the end show that Encode keeps them.
  w.data()[111] = 0x77;
  // 112 bytes of fields and 256 runs of 5 bytes, 1392 in all.
  ASSERT_EQ(w.size(), TMapHeader::kSize);
  TMapHeader h;
  h.DecodeFrom(w.data());
  EXPECT_STREQ(h.Creator.data(), "VORN Ltd.");
  EXPECT_EQ(h.ObjectCount, 513);
  EXPECT_EQ(h.Reserved14, 0x55);
  EXPECT_EQ(h.GridXMax, 100);
  EXPECT_EQ(h.GridYMax, 200);
  // The name fills its 8 bytes in the file and leaves no room for a terminating zero, so the
  // length is given.
  EXPECT_EQ(std::string(h.ClassifierName.data(), 8), "CLASSIFY");
  EXPECT_EQ(h.NorthMin, 5000.0);
  EXPECT_EQ(h.EastMin, 7000.0);
  EXPECT_EQ(h.NorthMax, 5400.0);
  EXPECT_EQ(h.EastMax, 7100.0);
  EXPECT_STREQ(h.MapName.data(), "test");
  EXPECT_EQ(h.Year, 2001);
  EXPECT_EQ(h.Month, 2);
  EXPECT_EQ(h.Day, 3);
  EXPECT_EQ(h.Extra76[0], 9);
  EXPECT_EQ(h.Reserved80[31], 0x77);
  EXPECT_EQ(h.ClassTable[0].ClassIndex, 7);
  EXPECT_EQ(h.ClassTable[0].Last, 4);
  EXPECT_EQ(h.ClassTable[1].ClassIndex, 3);
  EXPECT_EQ(h.ClassTable[1].First, 5);
  EXPECT_EQ(h.ClassTable[255].ClassIndex, 255);

  std::uint8_t again[TMapHeader::kSize];
  h.Encode(again);
  EXPECT_EQ(0, std::memcmp(again, w.data().data(), TMapHeader::kSize));
}

TEST(MapHeader, ShortBytesKeepTheFieldsTheyDoNotReach) {
  ByteWriter w;
  test::PutRawHeader(w, 42);
  TMapHeader h = DefaultHeader();
  // 13 bytes: the creator and the low byte of the object count.
  h.DecodeFrom(std::span<const std::uint8_t>(w.data().data(), 13));
  EXPECT_STREQ(h.Creator.data(), "VORN Ltd.");
  // The low byte comes from the input and the high byte keeps the default's 0, so the count reads
  // 42.
  EXPECT_EQ(h.ObjectCount, 42);
  EXPECT_EQ(h.GridXMin, 32767);
  EXPECT_EQ(h.NorthMin, 1.0e8);
  // Empty input is accepted and leaves the count alone.
  h.DecodeFrom({});
  EXPECT_EQ(h.ObjectCount, 42);
}

TEST(MapHeader, DefaultHeaderIsAnEmptyBox) {
  const TMapHeader& h = DefaultHeader();
  std::uint8_t raw[TMapHeader::kSize];
  h.Encode(raw);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), 12), std::string("VORN Ltd.\0\0\0", 12));
  // The box is inside out: a grid minimum of 32767 against a maximum of 0, and at offset 48 a
  // north maximum of -1e8 against a minimum of 1e8.
  EXPECT_EQ(GetI16(raw + 16), 32767);
  EXPECT_EQ(GetI16(raw + 22), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw + 24), 8), "CLASSIFY");
  double d;
  // Copied, because a byte array gives no promise of alignment for a double.
  std::memcpy(&d, raw + 48, 8);
  EXPECT_EQ(d, -1.0e8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw + 64), 8), std::string("new_map\0", 8));
  EXPECT_EQ(GetU16(raw + 72), 1996);
  EXPECT_EQ(raw[74], 9);
  EXPECT_EQ(raw[75], 1);
  for (int i = 76; i < 112; ++i) EXPECT_EQ(raw[i], 0) << i;
  for (int i = 0; i < 256; ++i) {
    // The table starts at 112 with 5 bytes a run, so run 1 lies at 117.
    const std::uint8_t* r = raw + 112 + 5 * i;
    EXPECT_EQ(r[0], i);
    EXPECT_EQ(GetU16(r + 1), 0);
    EXPECT_EQ(GetU16(r + 3), 0);
  }
}

TEST(ObjectEntry, DataOffsetIsHighByteFirstThenTheLowWord) {
  // The offset is 0x12 followed by the little-endian word 0x5678. The last word, 0x6005, holds the
  // kind in its top 3 bits (3) and the attribute size in the lower 13 (5). A geometry size of 6
  // leaves one whole point of 4 bytes.
  const std::uint8_t raw[16] = {0x12, 0x78, 0x56, 0xFE, 0xFF, 2, 0, 3, 0, 4, 0, 9, 6, 0, 0x05, 0x60};
  TObjectEntry e = TObjectEntry::Decode(raw);
  EXPECT_EQ(e.DataOffset, 0x125678u);
  EXPECT_EQ(e.XMin, -2);
  EXPECT_EQ(e.YMin, 2);
  EXPECT_EQ(e.YMax, 4);
  EXPECT_EQ(e.ClassIndex, 9);
  EXPECT_EQ(e.GeometrySize, 6);
  EXPECT_EQ(e.PointCount(), 1);
  EXPECT_EQ(e.Kind(), 3);
  EXPECT_EQ(e.AttrSize(), 5);
  std::uint8_t again[16];
  e.Encode(again);
  EXPECT_EQ(0, std::memcmp(raw, again, 16));
}

TEST(ObjectEntry, AttributeOffsetCarriesIntoTheHighByte) {
  TObjectEntry e;
  e.DataOffset = 65535;
  e.GeometrySize = 4;
  // 65535 + 4 is 0x10003, which no longer fits the low word, so the sum must be made on the joined
  // offset.
  EXPECT_EQ(e.AttrOffset(), 65539u);
}

TEST(ClassRun, IsCutToTheObjectsOfTheMap) {
  struct Case {
    std::uint16_t first, last;
    int objects;
    bool any;
    int wantFirst, wantLast;
  };
  // First and last are both included. Of 10 objects, 8..60000 becomes 8..9, 10..12 starts past the
  // last index 9, and 5..4 is an empty run.
  const Case cases[] = {
      {0, 4, 10, true, 0, 4},     {3, 3, 10, true, 3, 3},    {5, 4, 10, false, 0, 0},
      {8, 60000, 10, true, 8, 9}, {10, 12, 10, false, 0, 0}, {0, 0, 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " of " << c.objects);
    int first = -1, last = -1;
    ASSERT_EQ(ClassRunRange({0, c.first, c.last}, c.objects, first, last), c.any);
    if (c.any) {
      EXPECT_EQ(first, c.wantFirst);
      EXPECT_EQ(last, c.wantLast);
    }
  }
  // A negative class count gives no entries, and one over 256 is cut to the size of the table.
  EXPECT_EQ(ClassTableLength(-1), 0);
  EXPECT_EQ(ClassTableLength(3), 3);
  EXPECT_EQ(ClassTableLength(900), 256);
}

// The class table as the drawing walks it. Runs are (class, first, last); the map has
// 3 classes and 10 objects unless a case says otherwise.
TEST(ClassRuns, AreCutSoThatEveryObjectIsVisitedAtMostOnce) {
  using Runs = std::vector<std::array<int, 3>>;
  struct Case {
    const char* what;
    Runs table;
    Runs want;
    // Compared in order. A run that is split in two still yields one report.
    std::vector<Damage> reported;
    int classes = 3, objects = 10;
  };
  // Earlier entries win. After 0..5, a run 3..9 keeps 6..9 and a run 1..1 has nothing left, two
  // overlaps in all; 0..9 around an earlier 4..5 becomes 0..3 and 6..9.
  const Case cases[] = {
      {"a valid table is untouched",
       {{2, 0, 3}, {0, 4, 4}, {1, 5, 9}},
       {{2, 0, 3}, {0, 4, 4}, {1, 5, 9}},
       {}},
      {"empty runs are left out, not reported", {{0, 0, 9}, {1, 1, 0}, {2, 7, 6}}, {{0, 0, 9}}, {}},
      {"a repeated run is dropped",
       {{0, 0, 9}, {0, 0, 9}, {0, 0, 9}},
       {{0, 0, 9}},
       {Damage::Overlap, Damage::Overlap}},
      {"a partly overlapping run is cut",
       {{0, 0, 5}, {1, 3, 9}, {2, 1, 1}},
       {{0, 0, 5}, {1, 6, 9}},
       {Damage::Overlap, Damage::Overlap}},
      {"a run around an earlier one keeps both sides",
       {{0, 4, 5}, {1, 0, 9}},
       {{0, 4, 5}, {1, 0, 3}, {1, 6, 9}},
       {Damage::Overlap}},
      {"a run past the objects is cut",
       {{0, 0, 4}, {1, 5, 65535}},
       {{0, 0, 4}, {1, 5, 9}},
       {Damage::PastEnd}},
      {"a run wholly past the objects is dropped", {{0, 0, 9}, {1, 10, 20}}, {{0, 0, 9}}, {Damage::PastEnd}},
      {"a run of a class past the class table is dropped",
       {{0, 0, 4}, {7, 5, 9}},
       {{0, 0, 4}},
       {Damage::NoSuchClass}},
      {"objects no run names are counted",
       {{0, 0, 2}, {1, 6, 9}},
       {{0, 0, 2}, {1, 6, 9}},
       {Damage::NotInRun}},
      {"entries past the class count are not walked", {{0, 0, 9}, {1, 0, 9}}, {{0, 0, 9}}, {}, 1},
      {"a map without objects", {{0, 0, 0}, {1, 0, 0}}, {}, {Damage::PastEnd, Damage::PastEnd}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMapHeader h = DefaultHeader();
    // Empty runs first: the default header gives each entry 0..0, which would claim object 0 for
    // classes a case does not list.
    for (std::size_t i = 0; i < h.ClassTable.size(); ++i) h.ClassTable[i] = {std::uint8_t(i), 1, 0};
    for (std::size_t i = 0; i < c.table.size(); ++i)
      h.ClassTable[i] = {std::uint8_t(c.table[i][0]), std::uint16_t(c.table[i][1]),
                         std::uint16_t(c.table[i][2])};
    std::vector<DamageReport> reports;
    const std::vector<TClassRange> runs =
        ValidateClassRuns(h, c.classes, c.objects, "qx.A()", &reports, true);
    Runs got;
    for (const TClassRange& r : runs) got.push_back({r.ClassIndex, r.First, r.Last});
    EXPECT_EQ(got, c.want);
    std::vector<Damage> damages;
    for (const DamageReport& r : reports) {
      damages.push_back(r.damage);
      EXPECT_EQ(r.file, "qx.A()");
    }
    EXPECT_EQ(damages, c.reported);
  }
}

// The whole class table naming one run 256 times costs one pass over the objects.
TEST(ClassRuns, TheLongestDamagedTableStaysBounded) {
  TMapHeader h = DefaultHeader();
  // The first run is cut to 0..32766 and takes every object, so the other 255 find nothing left.
  for (auto& r : h.ClassTable) r = {0, 0, 65535};
  std::vector<DamageReport> reports;
  const auto runs = ValidateClassRuns(h, 256, 32767, "qx.A()", &reports, true);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Last, 32766);
  long long visits = 0;
  for (const auto& r : runs) visits += r.Last - r.First + 1;
  EXPECT_EQ(visits, 32767);
}

TEST(MapHeader, BoundsThatTheViewsCannotUseNameTheirField) {
  struct Case {
    const char* what;
    void (*edit)(TMapHeader&);
    const char* field;
    Damage damage;
  };
  // The good header below has 10 by 10 grid units over 10 by 10 m. Cutting east to 0.0099 m gives
  // 0.99 mm a unit, and stretching the grid to 65535 rows gives about 0.15 mm, both under the
  // limit. Where both north bounds are too large, the report names the first.
  const Case cases[] = {
      {"NaN north", [](TMapHeader& h) { h.NorthMin = std::nan(""); }, "NorthMin", Damage::NotFinite},
      {"infinite east", [](TMapHeader& h) { h.EastMax = std::numeric_limits<double>::infinity(); }, "EastMax",
       Damage::NotFinite},
      {"reversed north", [](TMapHeader& h) { std::swap(h.NorthMin, h.NorthMax); }, "NorthMin..NorthMax",
       Damage::EmptyRange},
      {"zero-width grid", [](TMapHeader& h) { h.GridXMax = h.GridXMin; }, "GridXMin..GridXMax",
       Damage::EmptyRange},
      {"zero-height grid", [](TMapHeader& h) { h.GridYMin = h.GridYMax; }, "GridYMin..GridYMax",
       Damage::EmptyRange},
      // Finite, ascending, but no view can turn them into pixels.
      {"bounds of 1e300", [](TMapHeader& h) { h.NorthMin = -1e300, h.NorthMax = 1e300; }, "NorthMin",
       Damage::OutOfRange},
      {"east just past 1e9", [](TMapHeader& h) { h.EastMax = 1.0000001e9; }, "EastMax", Damage::OutOfRange},
      {"grid unit under 1 mm", [](TMapHeader& h) { h.EastMax = h.EastMin + 0.0099; }, "EastMin..EastMax",
       Damage::OutOfRange},
      {"north grid unit under 1 mm", [](TMapHeader& h) { h.GridYMin = -32768, h.GridYMax = 32767; },
       "NorthMin..NorthMax", Damage::OutOfRange},
  };
  TMapHeader good = DefaultHeader();
  good.NorthMin = 0, good.NorthMax = 10, good.EastMin = 0, good.EastMax = 10;
  good.GridXMin = -5, good.GridXMax = 5, good.GridYMin = 0, good.GridYMax = 10;
  EXPECT_NO_THROW(ValidateHeaderBounds(good, "qx.A()"));
  // At the limits it is still a map: ±1e9 m, and just over 1 mm per grid unit.
  TMapHeader edge = good;
  // 0.0101 m over 10 grid units is 1.01 mm each.
  edge.NorthMin = -1e9, edge.NorthMax = 1e9, edge.EastMax = edge.EastMin + 0.0101;
  EXPECT_NO_THROW(ValidateHeaderBounds(edge, "qx.A()"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMapHeader h = good;
    c.edit(h);
    try {
      ValidateHeaderBounds(h, "qx.A()");
      // Reached when nothing was thrown; without it a header let through by mistake would pass
      // unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      EXPECT_EQ(e.report().field, c.field);
      EXPECT_EQ(e.damage(), c.damage);
      EXPECT_EQ(e.report().record, "заголовок");
    }
  }
  // The default header of a new map is an empty box: no map to show.
  EXPECT_THROW(ValidateHeaderBounds(DefaultHeader(), "qx.A()"), DataError);
}

TEST(MapHeader, ClosestScaleLiesLittleEndianAtOffset80AndOnlyPlausibleValuesCount) {
  struct Case {
    // These values are all stored as given and read back raw by StoredClosestScale; ClosestScale
    // passes on 100 to 10000000 and returns 0 for the others.
    std::uint32_t stored;
    std::uint32_t closest;  // 0: not given
    // Half the scale: 100 gives 50 and 15000 gives 7500. A scale that is not given also yields
    // 7500.
    double viewExtent;
  } cases[] = {
      {0, 0, 7500},  // data sets written before: the old closest view
      {99, 0, 7500},
      {100, 100, 50},
      {1000, 1000, 500},
      {15000, 15000, 7500},
      {10000000, 10000000, 5000000},
      {10000001, 0, 7500},
      {0xFFFFFFFF, 0, 7500},
  };
  for (const Case& c : cases) {
    TMapHeader h = DefaultHeader();
    SetClosestScale(h, c.stored);
    std::uint8_t bytes[TMapHeader::kSize];
    h.Encode(bytes);
    // The cast keeps the top byte unsigned; as an int, 0xFF shifted by 24 would run into the sign
    // bit.
    EXPECT_EQ(bytes[80] | (bytes[81] << 8) | (bytes[82] << 16) | (std::uint32_t(bytes[83]) << 24), c.stored);
    for (int i = 84; i < 112; ++i) EXPECT_EQ(bytes[i], 0) << i;
    TMapHeader back;
    back.DecodeFrom(bytes);
    EXPECT_EQ(StoredClosestScale(back), c.stored);
    EXPECT_EQ(ClosestScale(back), c.closest) << c.stored;
    EXPECT_EQ(ClosestViewExtent(ClosestScale(back)), c.viewExtent) << c.stored;
  }
}

}  // namespace
TEST(MapHeader, SheetScaleRangeLiesBesideTheClosestScaleAndRefusesNonsense) {
  struct Case {
    TSheetScaleRange range;
    // Valid means both 0, or Lo at least 1, not above Hi, and Hi not above kMaxSheetScale; equal
    // bounds are allowed.
    bool valid;
  } cases[] = {
      {{0, 0}, true},  // sheets written before: drawn at every scale
      {{1, 100000}, true},
      {{100000, 100000}, true},
      {{500, kMaxSheetScale}, true},
      {{0, 100000}, false},  // an upper bound without a lower one
      {{200000, 100000}, false},
      {{1, kMaxSheetScale + 1}, false},
      {{0xFFFFFFFF, 0xFFFFFFFF}, false},
  };
  for (const Case& c : cases) {
    TMapHeader h = DefaultHeader();
    // Set first and checked again after decoding, to show that the range written beside it leaves
    // it alone.
    SetClosestScale(h, 15000);
    // Stores Lo at 84 and Hi at 88 even when the range is nonsense. Judging is left to Valid, so
    // code that reads a range from a file has to ask it.
    SetSheetScaleRange(h, c.range);
    std::uint8_t bytes[TMapHeader::kSize];
    h.Encode(bytes);
    auto u32 = [&](int at) {
      return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t(bytes[at + 3]) << 24);
    };
    EXPECT_EQ(u32(84), c.range.Lo);
    EXPECT_EQ(u32(88), c.range.Hi);
    for (int i = 92; i < 112; ++i) EXPECT_EQ(bytes[i], 0) << i;
    TMapHeader back;
    back.DecodeFrom(bytes);
    EXPECT_EQ(ClosestScale(back), 15000u);
    EXPECT_EQ(SheetScaleRange(back), c.range);
    EXPECT_EQ(SheetScaleRange(back).Valid(), c.valid) << c.range.Lo << ".." << c.range.Hi;
  }
}

}  // namespace qx
