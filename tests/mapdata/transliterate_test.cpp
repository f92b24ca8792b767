#include "mapdata/transliterate.h"

#include <gtest/gtest.h>

#include "classifier/cp1251.h"

namespace qx {
namespace {

TEST(Transliterate, WritesNamesAsTheirResidentsDoWithoutDiacritics) {
  struct Case {
    const char* utf8;
    const char* expected;  // UTF-8 of the CP1251 result
    bool transliterated, replaced;
  } cases[] = {
      {"Städtle", "Staedtle", true, false},  // German umlauts and sharp s spelt out
      {"Schönberg", "Schoenberg", true, false},
      {"Übersaxen Äule Straße", "Uebersaxen Aeule Strasse", true, false},
      {"Èze", "Eze", true, false},  // other accents dropped
      {"Sant Julià de Lòria", "Sant Julia de Loria", true, false},
      {"Łódź Ørsted Œuvre", "Lodz Orsted OEuvre", true, false},  // letters without a base letter
      {"Қарағанды", "Караганды", true, false},                   // Cyrillic letters outside the code page
      {"Москва «Ёлки» №5 – ©", "Москва «Ёлки» №5 – ©", false, false},  // in the code page as they are
      {"Vaduz", "Vaduz", false, false},
      {"東京 Zürich", "?? Zuerich", true, true},  // no likeness: '?'
      {"a\tb\nc", "a b c", false, false},         // control characters inside a name
      {"", "", false, false},
  };
  for (const Case& c : cases) {
    const TTransliteration t = TransliterateToCp1251(c.utf8);
    EXPECT_EQ(Cp1251ToUtf8(t.Text), c.expected) << c.utf8;
    EXPECT_EQ(t.Transliterated, c.transliterated) << c.utf8;
    EXPECT_EQ(t.Replaced, c.replaced) << c.utf8;
  }
}

TEST(Transliterate, BytesThatAreNotUtf8BecomeOneQuestionMarkEach) {
  struct Case {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"a\xFF"
       "b",
       "a?b"},
      {"\xC3", "?"},  // a sequence cut at the end
      {"\xE2\x82"
       "x",
       "??x"},                    // a sequence broken in the middle: each byte on its own
      {"\xF0\x9F\x98\x80", "?"},  // a four-byte character outside the code page
  };
  for (const Case& c : cases) {
    const TTransliteration t = TransliterateToCp1251(c.bytes);
    EXPECT_EQ(t.Text, c.expected);
    EXPECT_TRUE(t.Replaced);
  }
}

}  // namespace
}  // namespace qx
