#include "platform/text.h"
#include "platform/resources.h"

#include "qt_app.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(Cp1251Test, EveryByteWithACharacterSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != 0x98) all.push_back(char(b));
  const QString decoded = FromCp1251(all);
  ASSERT_EQ(decoded.size(), qsizetype(all.size()));
  EXPECT_EQ(ToCp1251(decoded), all);
}

TEST(Cp1251Test, KnownLettersAndTheGaps) {
  struct Case {
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {"\xC0\xFF", "\xD0\x90\xD1\x8F"},  // "Ая": the ends of the alphabet
      {"\xA8\xB8", "\xD0\x81\xD1\x91"},  // "Ёё"
      {"\xB9", "\xE2\x84\x96"},          // "№"
      {"abc 1", "abc 1"},
      {"\x98", "\xEF\xBF\xBD"},  // no character in the code page
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(FromCp1251(c.bytes), QString::fromUtf8(c.utf8.data(), qsizetype(c.utf8.size())));
  }
  // Characters outside the code page become '?'.
  EXPECT_EQ(ToCp1251(QString::fromUtf8("\xE2\x82\xAC\xE4\xB8\xAD")),
            std::string("\x88?"));  // euro sign, a CJK sign
  EXPECT_EQ(ToCp1251(QString::fromUtf8("\xEF\xBF\xBD")), "?");
  EXPECT_TRUE(FromCp1251("").isEmpty());

  QString reused = QStringLiteral("longer text");
  FromCp1251("ab", reused);
  EXPECT_EQ(reused, QStringLiteral("ab"));
}

TEST(ResourcesTest, UnknownIdsAndNamesGiveEmptyResults) {
  test::App();
  EXPECT_EQ(LoadStr(-1), "");
  EXPECT_EQ(LoadStr(99999), "");
  // Texts come out in CP1251, with the carriage return that breaks a hint.
  EXPECT_EQ(LoadStr(7133), "\xCA\xF0\xF3\xEF\xED\xE5\xE5");  // Крупнее
  EXPECT_EQ(LoadStr(7130).find('\r'), std::string("\xCF\xF0\xE5\xE4\xFB\xE4\xF3\xF9\xE8\xE9").size());
  EXPECT_TRUE(LoadGlyph("NOSUCHGLYPH").isNull());

  QImage glyph(32, 16, QImage::Format_RGB32);
  glyph.fill(Qt::red);
  RegisterGlyph("ZoomIn", glyph);
  EXPECT_EQ(LoadGlyph("ZOOMIN"), glyph);
  EXPECT_EQ(LoadGlyph("zoomin").width(), 32);
}

}  // namespace
}  // namespace qx
