#include "classifier/draw_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "classifier/data_error.h"

namespace qx {
namespace {

TDrawRules StreetRules() {
  TDrawRules rules;
  rules.HaloPixels = 2;
  rules.Gap = 4;
  TClassDrawRule street;
  street.Code = "61700000";
  street.Kind = 2;
  street.Label = TLabelPlace::Line;
  street.Italic = true;
  street.Color = {64, 64, 64};
  street.MinPixels = 10;
  street.MaxPixels = 12;
  street.FarDenominator = 12000;
  street.NearDenominator = 2000;
  street.NamesFrom = 12000;
  street.Spacing = 400;
  street.Widths = {{1, 50000}, {3, 10000}, {8, 2000}};
  street.CasingColor = TRulesColor{160, 160, 160};
  street.CasingPixels = 1;
  street.Ref = "10";
  TClassDrawRule peak;
  peak.Code = "11200000";
  peak.Kind = 1;
  peak.Label = TLabelPlace::Point;
  peak.Face = TLabelFace::Serif;
  peak.Suffix = "01";
  rules.Classes = {street, peak};
  return rules;
}

TEST(DrawRules, TextReadsBackAsWritten) {
  const TDrawRules rules = StreetRules();
  EXPECT_EQ(ParseDrawRules(DrawRulesText(rules), "qx.drw"), rules);
  const TDrawRules parsed =
      ParseDrawRules("# lettering\r\nqxdraw 1\r\n\r\nclass 61700000 2 label=none\r\n", "qx.drw");
  ASSERT_NE(parsed.Find("61700000", 2), nullptr);
  EXPECT_EQ(parsed.Find("61700000", 2)->Label, TLabelPlace::None);
  EXPECT_EQ(parsed.Find("61700000", 3), nullptr);
}

TEST(DrawRules, SizesAndWidthsFollowTheScaleWithinTheirBounds) {
  const TClassDrawRule street = StreetRules().Classes[0];
  EXPECT_EQ(NamePixels(street, 1e7), 10);
  EXPECT_EQ(NamePixels(street, 12000), 10);
  EXPECT_EQ(NamePixels(street, std::sqrt(12000.0 * 2000.0)), 11);
  EXPECT_EQ(NamePixels(street, 2000), 12);
  EXPECT_EQ(NamePixels(street, 10), 12);
  EXPECT_EQ(LineWidthPixels(street, 100000), 0);
  EXPECT_EQ(LineWidthPixels(street, 50000), 1);
  EXPECT_EQ(LineWidthPixels(street, 9000), 3);
  EXPECT_EQ(LineWidthPixels(street, 500), 8);
}

TEST(DrawRules, BadStatementsAreNamedByLine) {
  struct Case {
    const char* text;
    const char* words;
  };
  const Case cases[] = {
      {"", "qxdraw 1"},
      {"class 61700000 2\n", "строка 1"},
      {"qxdraw 2\n", "версия"},
      {"qxdraw 1\nhalo 255,255 2\n", "строка 2"},
      {"qxdraw 1\nhalo 1,2,3 9\n", "строка 2"},
      {"qxdraw 1\ngap 4\ngap 4\n", "строка 3"},
      {"qxdraw 1\nclass 6170000 2\n", "восьми цифр"},
      {"qxdraw 1\nclass 61700000 5\n", "вид"},
      {"qxdraw 1\nclass 61700000 2 size=10-40@1-1\n", "size=10-40"},
      {"qxdraw 1\nclass 61700000 2 size=12-10@100-10\n", "size=12-10"},
      {"qxdraw 1\nclass 61700000 2 size=10-12@10-100\n", "size=10-12"},
      {"qxdraw 1\nclass 61700000 2 width=1@100,2@200\n", "width="},
      {"qxdraw 1\nclass 61700000 2 label=line label=line\n", "label=line"},
      {"qxdraw 1\nclass 61700000 2 style=b,b\n", "style=b,b"},
      {"qxdraw 1\nclass 61700000 2 spacing=99999999999\n", "spacing"},
      {"qxdraw 1\nclass 61700000 2 colour=1,2,3\n", "colour"},
      {"qxdraw 1\nclass 61700000 2 ref=100\n", "ref=100"},
      {"qxdraw 1\nclass 61700000 2 ref=1\n", "ref=1"},
      {"qxdraw 1\nclass 61700000 2\nclass 61700000 2\n", "дважды"},
      {"qxdraw 1\nshade 1\n", "shade"},
      {"qxdraw 1\n# \xC0\xC1\n", "UTF-8"},
      {"qxdraw 1\nclass 61700000 2 \x01\n", "управляющий"},
  };
  for (const Case& c : cases) {
    try {
      ParseDrawRules(c.text, "set/class/qx.drw");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const DataError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("set/class/qx.drw"), std::string::npos) << what;
      EXPECT_NE(what.find(c.words), std::string::npos) << c.text << " -> " << what;
    }
  }
}

}  // namespace
}  // namespace qx
