/*
 * Checks CP1251 case folding, case-blind comparison and conversion to and from UTF-8 on sample
 * bytes.
 */
#include "classifier/cp1251.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// Folding takes 0x20 off a letter, as in 0xE0 to 0xC0. The pair 0xB8 and 0xA8 lies outside that
// run of letters and is only 0x10 apart.
TEST(Cp1251, FoldsLatinAndCyrillicSmallLettersOnly) {
  struct Case {
    std::uint8_t in, out;
  } cases[] = {
      {'a', 'A'},   {'z', 'Z'}, {'A', 'A'}, {'0', '0'}, {0xE0, 0xC0},  // а -> А
      {0xFF, 0xDF},                                                    // я -> Я
      {0xB8, 0xB8},                                                    // ё stays
      {0xA8, 0xA8},                                                    // Ё stays
  };
  for (const auto& c : cases) EXPECT_EQ(UpperCp1251(c.in), c.out) << int(c.in);
}

TEST(Cp1251, RoundTripsCyrillicThroughUtf8) {
  // The last letter, 0xB8, lies outside the main Cyrillic run, so it tests a separate part of the
  // mapping.
  const std::string cp = "\xCC\xEE\xF1\xEA\xE2\xE0 \xB8";  // "Москва ё"
  const std::string utf8 = Cp1251ToUtf8(cp);
  EXPECT_EQ(utf8, "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \xD1\x91");
  EXPECT_EQ(Utf8ToCp1251(utf8), cp);
  EXPECT_TRUE(EqualNoCaseCp1251("class\\qx", "CLASS\\QX"));
  EXPECT_FALSE(EqualNoCaseCp1251("class\\qx", "class\\qy"));
}

}  // namespace
}  // namespace qx
