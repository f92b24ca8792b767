#include "mapdata/map_header.h"

#include <gtest/gtest.h>

#include <cstring>

#include "map_fixtures.h"

namespace qx {
namespace {

TEST(MapHeader, DecodesEveryFieldAtItsOffset) {
  ByteWriter w;
  test::PutRawHeader(w, 513, {{7, 0, 4}, {3, 5, 2}});
  w.data()[14] = 0x55;  // reserved word
  w.data()[76] = 9;     // the four bytes at 76
  w.data()[111] = 0x77;
  ASSERT_EQ(w.size(), TMapHeader::kSize);
  TMapHeader h;
  h.DecodeFrom(w.data());
  EXPECT_STREQ(h.Creator.data(), "VORN Ltd.");
  EXPECT_EQ(h.ObjectCount, 513);
  EXPECT_EQ(h.Reserved14, 0x55);
  EXPECT_EQ(h.GridXMax, 100);
  EXPECT_EQ(h.GridYMax, 200);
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
  EXPECT_EQ(h.ObjectCount, 42);
  EXPECT_EQ(h.GridXMin, 32767);
  EXPECT_EQ(h.NorthMin, 1.0e8);
  h.DecodeFrom({});
  EXPECT_EQ(h.ObjectCount, 42);
}

TEST(MapHeader, DefaultHeaderIsAnEmptyBox) {
  const TMapHeader& h = DefaultHeader();
  std::uint8_t raw[TMapHeader::kSize];
  h.Encode(raw);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), 12), std::string("VORN Ltd.\0\0\0", 12));
  EXPECT_EQ(GetI16(raw + 16), 32767);
  EXPECT_EQ(GetI16(raw + 22), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw + 24), 8), "CLASSIFY");
  double d;
  std::memcpy(&d, raw + 48, 8);
  EXPECT_EQ(d, -1.0e8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw + 64), 8), std::string("new_map\0", 8));
  EXPECT_EQ(GetU16(raw + 72), 1996);
  EXPECT_EQ(raw[74], 9);
  EXPECT_EQ(raw[75], 1);
  for (int i = 76; i < 112; ++i) EXPECT_EQ(raw[i], 0) << i;
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t* r = raw + 112 + 5 * i;
    EXPECT_EQ(r[0], i);
    EXPECT_EQ(GetU16(r + 1), 0);
    EXPECT_EQ(GetU16(r + 3), 0);
  }
}

TEST(ObjectEntry, DataOffsetIsHighByteFirstThenTheLowWord) {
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
  EXPECT_EQ(e.AttrOffset(), 65539u);
}

TEST(ClassRun, IsCutToTheObjectsOfTheMap) {
  struct Case {
    std::uint16_t first, last;
    int objects;
    bool any;
    int wantFirst, wantLast;
  };
  const Case cases[] = {
      {0, 4, 10, true, 0, 4},     {3, 3, 10, true, 3, 3},  {5, 4, 10, false, 0, 0},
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
  EXPECT_EQ(ClassTableLength(-1), 0);
  EXPECT_EQ(ClassTableLength(3), 3);
  EXPECT_EQ(ClassTableLength(900), 256);
}

}  // namespace
}  // namespace qx
