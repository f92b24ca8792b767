/*
 * Exercises bit sets whose block is a two-byte little-endian length followed by that many data
 * bytes. CreateSet sizes and clears a block, the single-bit and whole-set calls change it, and
 * TestBit or Data() shows the result. Bit n sits in byte n / 8 under mask 1 << (n % 8), and
 * AssignSet copies between sets of different sizes.
 */
#include "classifier/bit_set.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qx {
namespace {

TEST(BitSet, CreateSetSizesAndZeroesTheBlock) {
  struct Case {
    // The size is bits / 8 + 1 with a floor of 1, so 8 bits take 2 bytes and 524279 take 65534 + 1
    // = 65535, the most a 16-bit count holds. One bit more would need 65536, hence the throw
    // below.
    int bits;
    std::uint16_t bytes;
  } cases[] = {{0, 1}, {1, 1}, {7, 1}, {8, 2}, {9, 2}, {16, 3}, {-5, 1}, {524279, 65535}};
  for (const auto& c : cases) {
    auto s = CreateSet(c.bits);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ByteCount(), c.bytes) << c.bits;
    const auto block = s->Block();
    ASSERT_EQ(block.size(), std::size_t(c.bytes) + 2);
    EXPECT_EQ(block[0] | (block[1] << 8), c.bytes);  // the byte count leads the block, LE
    for (std::size_t i = 2; i < block.size(); ++i) ASSERT_EQ(block[i], 0) << c.bits;
  }
  EXPECT_THROW(CreateSet(524280), std::length_error);
}

TEST(BitSet, BitNineIsBitOneOfByteOne) {
  auto s = CreateSet(16);
  IncludeBit(*s, 9);
  EXPECT_EQ(s->Data()[0], 0);
  EXPECT_EQ(s->Data()[1], 0x02);
  EXPECT_TRUE(TestBit(*s, 9));
  EXPECT_FALSE(TestBit(*s, 8));
  ToggleBit(*s, 9);
  ToggleBit(*s, 0);
  EXPECT_EQ(s->Data()[0], 0x01);
  EXPECT_EQ(s->Data()[1], 0);
  IncludeBit(*s, 15);
  ExcludeBit(*s, 0);
  EXPECT_EQ(s->Data()[0], 0);
  EXPECT_EQ(s->Data()[1], 0x80);
}

TEST(BitSet, SetAllAndInvertAll) {
  auto s = CreateSet(12);
  IncludeBit(*s, 3);
  IncludeBit(*s, 10);
  InvertAll(*s);
  EXPECT_FALSE(TestBit(*s, 3));
  EXPECT_TRUE(TestBit(*s, 4));
  EXPECT_FALSE(TestBit(*s, 10));
  InvertAll(*s);
  EXPECT_EQ(s->Data()[0], 0x08);
  EXPECT_EQ(s->Data()[1], 0x04);
  SetAll(*s);
  // The 12-bit set has two bytes, so SetAll also sets bits 12..15.
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(TestBit(*s, i)) << i;
}

TEST(BitSet, IndexesOutsideTheDataAreIgnored) {
  auto s = CreateSet(8);  // two data bytes: bits 0..15
  // -1 / 8 truncates to 0 in C++, so a negative index needs its own check to stay out of byte 0.
  for (int i : {-1, -8, 16, 17, 1 << 20}) {
    IncludeBit(*s, i);
    ToggleBit(*s, i);
    EXPECT_FALSE(TestBit(*s, i)) << i;
  }
  EXPECT_EQ(s->Data()[0], 0);
  EXPECT_EQ(s->Data()[1], 0);
  SetAll(*s);
  ExcludeBit(*s, 16);
  EXPECT_EQ(s->Data()[1], 0xFF);
  EXPECT_FALSE(TestBit(*s, 16));
}

TEST(BitSet, AssignSetCopiesOnlyWhatBothHold) {
  auto src = CreateSet(20);  // 3 bytes
  IncludeBit(*src, 2);
  IncludeBit(*src, 19);

  auto same = CreateSet(20);
  AssignSet(*same, *src);
  EXPECT_TRUE(TestBit(*same, 2));
  EXPECT_TRUE(TestBit(*same, 19));

  auto small = CreateSet(8);  // 2 bytes: takes bytes 0..1, keeps its own size
  AssignSet(*small, *src);
  EXPECT_EQ(small->ByteCount(), 2);
  EXPECT_TRUE(TestBit(*small, 2));
  EXPECT_FALSE(TestBit(*small, 19));

  auto big = CreateSet(40);  // 6 bytes: bytes past the source's stay as they were
  SetAll(*big);
  AssignSet(*big, *src);
  EXPECT_EQ(big->ByteCount(), 6);
  EXPECT_FALSE(TestBit(*big, 3));
  EXPECT_TRUE(TestBit(*big, 19));
  // Bit 24 opens byte 3, the first byte the source lacks.
  EXPECT_TRUE(TestBit(*big, 24));

  AssignSet(*src, *src);
  EXPECT_TRUE(TestBit(*src, 19));

  FreeSet(src);
  EXPECT_FALSE(src);
}

}  // namespace
}  // namespace qx
