/*
 * Checks the fixed-size class, attribute and symbol records and the class search key at byte
 * level. Hand-laid bytes go through Decode, the fields are compared, and Encode must reproduce the
 * layout, with clipping where a name is too long. Multi-byte numbers are little-endian, so any
 * shift in an offset or swap of bytes shows up as a wrong value.
 */
#include "classifier/class_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace qx {
namespace {

TEST(ClassRecord, DecodesEveryFieldAtItsOffsetAndEncodesBack) {
  const std::uint8_t bytes[25] = {'3',  '1',  '4',  '3',  '2',  '0',  '0', '0',  // code
                                  3,    9,                                       // kind, priority
                                  0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A,            // min, max, thin
                                  16,   17,   18,   19,   20,   21,   22,  23,  24};
  const TClassRecord r = TClassRecord::Decode(bytes);
  EXPECT_EQ(r.Code(), "31432000");
  EXPECT_EQ(r.Kind, 3);
  EXPECT_EQ(r.Priority, 9);
  EXPECT_EQ(r.MinScale, 0x1234);
  EXPECT_EQ(r.MaxScale, 0x5678);
  EXPECT_EQ(r.ThinScale, 0x9ABC);
  // The last nine bytes hold 16..24 in file order, so two swapped fields would break the run.
  const std::uint8_t tail[] = {r.Color,        r.Symbol,    r.PenStyle, r.PenWidth, r.Fill,
                               r.OutlineColor, r.FontStyle, r.Reserved, r.FontSize};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(tail[i], 16 + i) << i;

  std::uint8_t out[25] = {};
  r.Encode(out);
  EXPECT_EQ(std::memcmp(out, bytes, 25), 0);
}

TEST(AttrRecord, DecodesNameToItsNulAndBoundsADamagedOne) {
  std::uint8_t bytes[38] = {'0', '9'};
  std::memcpy(bytes + 2, "Name", 4);
  bytes[33] = 'T';
  bytes[34] = 0xEE;  // reserved bytes are not part of the name
  TAttrRecord a = TAttrRecord::Decode(bytes);
  EXPECT_EQ(a.Code(), "09");
  EXPECT_EQ(a.AttrName, "Name");
  EXPECT_EQ(a.AttrType, 'T');

  // The name fills bytes 2..32 completely, so decoding has to stop at 31 characters instead of
  // running into the type byte at 33.
  std::memset(bytes + 2, 'x', 31);  // no NUL within the name field
  a = TAttrRecord::Decode(bytes);
  EXPECT_EQ(a.AttrName, std::string(31, 'x'));

  a.AttrName = std::string(35, 'y');  // too long: cut to 30, the NUL kept
  std::uint8_t out[38];
  // The 0xAA fill shows that Encode itself writes the NUL and clears the reserved bytes, rather
  // than inheriting zeros from the buffer.
  std::memset(out, 0xAA, sizeof out);
  a.Encode(out);
  EXPECT_EQ(out[2 + 29], 'y');
  EXPECT_EQ(out[2 + 30], 0);
  EXPECT_EQ(out[33], 'T');
  for (int i = 34; i < 38; ++i) EXPECT_EQ(out[i], 0);
  EXPECT_EQ(TAttrRecord::Decode(out).AttrName, std::string(30, 'y'));
}

TEST(SymbolRecord, RowsAreLittleEndianWithBitZeroLeftmost) {
  std::uint8_t bytes[34] = {3, 12};
  bytes[2] = 0x01;   // row 0: column 0
  bytes[3] = 0x80;   // row 0: column 15
  bytes[32] = 0x00;  // row 15
  bytes[33] = 0x01;  //          column 8
  const TSymbolRecord s = TSymbolRecord::Decode(bytes);
  EXPECT_EQ(s.AnchorX, 3);
  EXPECT_EQ(s.AnchorY, 12);
  // Bytes 0x01, 0x80 give 0x8001: bit 0 is column 0 and bit 15 is column 15.
  EXPECT_EQ(s.Rows[0], 0x8001);
  EXPECT_EQ(s.Rows[15], 0x0100);
  struct Case {
    int row, column;
    bool set;
  } cases[] = {{0, 0, true},   {0, 15, true},  {0, 1, false},  {15, 8, true},
               {15, 7, false}, {-1, 0, false}, {16, 0, false}, {0, 16, false}};
  for (const auto& c : cases) EXPECT_EQ(s.Pixel(c.row, c.column), c.set) << c.row << "," << c.column;

  std::uint8_t out[34] = {};
  s.Encode(out);
  EXPECT_EQ(std::memcmp(out, bytes, 34), 0);
}

TEST(ClassKey, IsCodeKindNul) {
  const auto key = MakeClassKey("41200000", 4);
  EXPECT_EQ(std::string(key.data(), 8), "41200000");
  EXPECT_EQ(key[8], 4);
  EXPECT_EQ(key[9], 0);
  // Ten characters are cut to eight, which keeps the kind at index 8.
  const auto cut = MakeClassKey("4120000099", 1);
  EXPECT_EQ(std::string(cut.data(), 8), "41200000");
  EXPECT_EQ(cut[8], 1);
}

}  // namespace
}  // namespace qx
