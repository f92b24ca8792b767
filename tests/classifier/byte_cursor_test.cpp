#include "classifier/binary_io.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qx {
namespace {

// Every read of the cursor, by the bytes it takes. The cursor runs over a window cut
// out of a larger buffer, so a read one byte too far finds real bytes (the guard)
// instead of crashing: only the cursor's own check can refuse it.
struct Read {
  const char* name;
  std::size_t width;
  std::function<std::uint64_t(ByteCursor&)> read;  // the value read
  std::uint64_t expected;                          // read from the bytes 0x10, 0x11, 0x12 ...
};

// The bytes as one big-endian number.
std::uint64_t Sum(std::span<const std::uint8_t> s) {
  std::uint64_t v = 0;
  for (std::uint8_t b : s) v = v * 256 + b;
  return v;
}

const std::vector<Read>& Reads() {
  static const std::vector<Read> reads = {
      {"u8", 1, [](ByteCursor& c) { return std::uint64_t(c.u8("field")); }, 0x10},
      {"u16", 2, [](ByteCursor& c) { return std::uint64_t(c.u16("field")); }, 0x1110},
      {"i16", 2, [](ByteCursor& c) { return std::uint64_t(std::uint16_t(c.i16("field"))); }, 0x1110},
      {"bytes(1)", 1, [](ByteCursor& c) { return Sum(c.bytes(1, "field")); }, 0x10},
      {"bytes(3)", 3, [](ByteCursor& c) { return Sum(c.bytes(3, "field")); }, 0x101112},
      {"skip(1)", 1,
       [](ByteCursor& c) {
         c.skip(1, "field");
         return std::uint64_t(0);
       },
       0},
      {"skip(4)", 4,
       [](ByteCursor& c) {
         c.skip(4, "field");
         return std::uint64_t(0);
       },
       0},
  };
  return reads;
}

TEST(ByteCursor, EveryReadTakesExactlyTheBytesLeftAndNoMore) {
  for (const Read& r : Reads()) {
    for (std::size_t start : {std::size_t(0), std::size_t(5)}) {
      // Windows holding one byte less, exactly and one byte more than the read needs.
      for (std::size_t left : {r.width - 1, r.width, r.width + 1}) {
        SCOPED_TRACE(std::string(r.name) + " from " + std::to_string(start) + " with " +
                     std::to_string(left) + " bytes left");
        std::vector<std::uint8_t> buffer(start + left + 8, 0xEE);  // the guard follows the window
        for (std::size_t i = 0; i < start + left; ++i) buffer[i] = std::uint8_t(0x10 + i - start);
        ByteCursor c(std::span<const std::uint8_t>(buffer.data(), start + left), "f.bin");
        c.seek(start, "start");
        if (left < r.width) {
          try {
            r.read(c);
            ADD_FAILURE() << "read past the end";
          } catch (const DataError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("f.bin"), std::string::npos) << what;
            EXPECT_NE(what.find("field"), std::string::npos) << what;
            EXPECT_NE(what.find("смещение " + std::to_string(start)), std::string::npos) << what;
          }
          EXPECT_EQ(c.pos(), start) << "a refused read moves the cursor";
        } else {
          EXPECT_EQ(r.read(c), r.expected);
          EXPECT_EQ(c.pos(), start + r.width);
          EXPECT_EQ(c.remaining(), left - r.width);
        }
      }
    }
  }
}

TEST(ByteCursor, ReadsToTheLastByteThenRefusesEveryWidth) {
  const std::uint8_t buffer[] = {0x34, 0x12, 0xFF, 0xEE};
  ByteCursor c(std::span<const std::uint8_t>(buffer, 3), "f.bin");
  EXPECT_EQ(c.u16("word"), 0x1234);
  EXPECT_EQ(c.u8("byte"), 0xFF);
  EXPECT_EQ(c.remaining(), 0u);
  EXPECT_TRUE(c.has(0));
  EXPECT_FALSE(c.has(1));
  for (const Read& r : Reads()) EXPECT_THROW(r.read(c), DataError) << r.name;
  EXPECT_EQ(c.bytes(0, "empty").size(), 0u);
  EXPECT_EQ(c.pos(), 3u);
}

TEST(ByteCursor, SeeksUpToTheEndOnly) {
  const std::uint8_t buffer[] = {1, 2, 3, 4, 0xEE};
  struct Case {
    std::size_t to;
    bool ok;
  } cases[] = {{0, true}, {3, true}, {4, true}, {5, false}, {std::size_t(-1), false}};
  for (const Case& k : cases) {
    ByteCursor c(std::span<const std::uint8_t>(buffer, 4), "f.bin");
    c.skip(1, "first");
    if (k.ok) {
      c.seek(k.to, "offset");
      EXPECT_EQ(c.pos(), k.to);
      EXPECT_EQ(c.remaining(), 4 - k.to);
    } else {
      EXPECT_THROW(c.seek(k.to, "offset"), DataError) << k.to;
      EXPECT_EQ(c.pos(), 1u) << k.to;
    }
  }
}

TEST(ByteCursor, HugeCountsDoNotWrapTheCheck) {
  const std::uint8_t buffer[] = {1, 2, 3, 4};
  ByteCursor c(buffer, "f.bin");
  c.skip(2, "head");
  for (std::size_t n : {std::size_t(-1), std::size_t(-2), std::size_t(-3)}) {
    EXPECT_FALSE(c.has(n));
    EXPECT_THROW(c.skip(n, "count"), DataError);
    EXPECT_THROW(c.bytes(n, "count"), DataError);
  }
  EXPECT_EQ(c.pos(), 2u);
}

}  // namespace
}  // namespace qx
