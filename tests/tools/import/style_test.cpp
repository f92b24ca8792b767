// Reading import styles: the fields a class carries into its record, the errors a
// broken style gives (each naming the file and the entry), and the files that are no
// style at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <string>
#include <string_view>

#include "temp_dir.h"

#include "tools/import/classifier_plan.h"
#include "tools/import/style.h"

namespace qx::import {
namespace {

using namespace std::string_view_literals;

// Gives a symbol's "rows" as a JSON list of 16 strings of 16 characters: the given row first, then
// 15 blank ones, which is why the loop starts at 1. The default row marks column 0 alone. A row of
// any other length makes the style invalid.
std::string Rows(const char* first = "#...............") {
  std::string s = "[\"" + std::string(first) + "\"";
  for (int i = 1; i < 16; ++i) s += ",\"................\"";
  return s + "]";
}

// The good style that the tests start from, most of them after replacing a piece of its text.
// Spelling, spacing and order therefore matter: the searches take the first match, so
// "attributes": [ finds the top-level list and not the one inside class 41000000, and "symbol":
// "dot" finds class 51300000. After a change here, check the search texts in kBadStyles and in the
// tests below. The raw literal is broken twice to splice in the rows of the two symbols.
std::string StyleText() {
  return R"({
  "attributes": [
    {"code": "09", "name": "Название", "type": "T"},
    {"code": "03", "name": "Население", "type": "N", "thousands": "04"},
    {"code": "04", "name": "Население, тыс.", "type": "N"},
    {"code": "06", "name": "Тип", "type": "C"}
  ],
  "symbols": [{"name": "dot", "anchor": [7, 8], "rows": )" +
         Rows() + R"(}],
  "classes": [
    {"code": "41000000", "kind": "area", "name": "Крупные города", "min_scale": 10000, "max_scale": "all",
     "thin_scale": 4000000, "color": "yellow", "pen": "dash-dot", "width": 2, "fill": "pattern 9", "outline": "black",
     "select": {"layers": ["towns"], "where": "kind = 'city'"}, "attributes": [{"code": "03", "field": "pop"}],
     "point_radius": 2000, "overview": true},
    {"code": "51300000", "kind": "point", "name": "Станции", "max_scale": 1000000, "symbol": "dot",
     "select": [{"layers": ["points"]}, {"where": "railway = 'halt'"}]},
    {"code": "43100000", "kind": "point", "name": "Церкви", "symbol": {"anchor": [3, 15], "rows": )" +
         Rows("...#............") + R"(},
     "select": {"layers": ["points"]}},
    {"code": "91300000", "kind": "text", "name": "Названия рек", "font_style": ["italic", "bold"], "font_size": 9,
     "select": {"layers": ["rivers"]}, "name_field": ["name_ru", "name"]}
  ]
})";
}

// Follows one good style through both stages: ParseStyle turns names and denominators into
// numbers, then ClassifierPlan orders the records. Sizes are asserted before elements are indexed,
// so a short list stops the test instead of being read past its end.
TEST(Style, FieldsBecomeTheClassRecords) {
  const Style st = ParseStyle(StyleText(), "s.json");
  ASSERT_EQ(st.classes.size(), 4u);
  const StyleClass& city = st.classes[0];
  EXPECT_EQ(city.kind, 3);
  EXPECT_EQ(city.minScale, 100);    // the square root of 10000
  // 65535 is the largest 16-bit unsigned value, so "all" leaves the range open at the far end.
  EXPECT_EQ(city.maxScale, 65535);  // "all"
  // Scales are kept as square roots of their denominators: 4000000 becomes 2000.
  EXPECT_EQ(city.thinScale, 2000);
  EXPECT_EQ(city.color, 11);
  EXPECT_EQ(city.pen, 3);
  // The stored fill number is not the pattern's own number: pattern 9 is kept as 17.
  EXPECT_EQ(city.fill, 17);  // pattern 9
  EXPECT_EQ(city.outline, 0);
  // Unlike the scales, the radius is kept as written, with no square root taken.
  EXPECT_EQ(city.pointRadius, 2000);
  EXPECT_TRUE(city.overview);
  // The class gives no "name_field", so the field "name" is the default.
  EXPECT_EQ(city.nameFields, std::vector<std::string>{"name"});
  ASSERT_EQ(city.select.size(), 1u);
  // "select" is written as a single object here and as a list in the next class; both forms end up
  // as a list of selections.
  EXPECT_TRUE(city.select[0].Takes("towns"));
  EXPECT_FALSE(city.select[0].Takes("roads"));
  const StyleClass& station = st.classes[1];
  EXPECT_EQ(station.maxScale, 1000);
  ASSERT_EQ(station.select.size(), 2u);
  // The second selection has a "where" but no "layers", and so accepts a layer of any name.
  EXPECT_TRUE(station.select[1].Takes("anything"));
  // The listed styles are combined as bit flags: 4 | 8 is 12.
  EXPECT_EQ(st.classes[3].fontStyle, 4 | 8);
  // The order of the fields is kept as the style gives it.
  EXPECT_EQ(st.classes[3].nameFields, (std::vector<std::string>{"name_ru", "name"}));
  // One symbol comes from the "symbols" list and one from the class that draws its own; the latter
  // is added behind the listed one and gets index 1.
  ASSERT_EQ(st.symbols.size(), 2u);
  // An anchor is written as column, then row: [7, 8] has its Y at 8.
  EXPECT_EQ(st.symbols[0].anchorY, 8);
  EXPECT_EQ(st.symbols[0].rows[0], 1);  // the leftmost column is bit 0
  // A class may draw its symbol in place.
  EXPECT_EQ(st.classes[2].symbol, 1);
  EXPECT_EQ(st.symbols[1].anchorX, 3);
  // The mark stands in column 3, so the row is 1 << 3 = 8.
  EXPECT_EQ(st.symbols[1].rows[0], 8);

  // The classifier: records sorted by key, the style's order kept for drawing.
  const ClassifierPlan plan(st);
  ASSERT_EQ(plan.Data().classes.size(), 4u);
  // The style lists 41000000, 51300000, 43100000, 91300000; sorting by code swaps the middle two.
  EXPECT_EQ(plan.Data().classes[0].Code(), "41000000");
  EXPECT_EQ(plan.Data().classes[1].Code(), "43100000");
  EXPECT_EQ(plan.Data().classes[2].Code(), "51300000");
  EXPECT_EQ(plan.Data().symbols.size(), 2u);
  // Attributes are sorted as well: 09, 03, 04, 06 in the style become 03, 04, 06, 09.
  EXPECT_EQ(plan.Data().attrs[0].Code(), "03");
  EXPECT_EQ(plan.Data().attrs[3].Code(), "09");
  EXPECT_EQ(plan.Settlement(0), 0);
  // -1 says that the style has no class for this settlement index.
  EXPECT_EQ(plan.Settlement(1), -1);
}

// One edit that spoils the good style, with the error it must cause. A new case needs only a new
// row in kBadStyles.
struct BadStyle {
  // Labels the failure output and also becomes the test's name, so it must stay unique even after
  // its punctuation and spaces are turned into underscores.
  const char* what;
  const char* from;     // replaced in the good style ...
  // A literal without the sv suffix is measured up to its first NUL, which would silently cut the
  // replacement short.
  std::string_view to;  // ... by this (a raw NUL in it written with ""sv)
  // A fragment to be found anywhere in the message; the file name in front is checked separately.
  const char* message;
};

// Classes, attributes, symbols and rows are counted from 1 in the messages. A class is named with
// its code as well, except where the code itself is bad: seven digits give just "class 1". Search
// texts include their quotes where a shorter match would hit something else: "Население" with its
// closing quote finds attribute 03 and not "Население, тыс.". Each edit should leave the rest of
// the style valid, or another error may be reported first; that is why the duplicate class, turned
// from text into point, also receives a "symbol".
const BadStyle kBadStyles[] = {
    {"not JSON", "\"classes\": [", "\"classes\": [[", ", column "},
    {"an unknown colour", "\"color\": \"yellow\"", "\"color\": \"mauve\"",
     "class 1 (41000000): \"color\": unknown colour \"mauve\""},
    {"a colour past the palette", "\"color\": \"yellow\"", "\"color\": 40",
     "class 1 (41000000): \"color\" is 40"},
    {"an unknown pen", "\"dash-dot\"", "\"wavy\"", "unknown pen style \"wavy\""},
    {"a pattern past 19", "\"pattern 9\"", "\"pattern 20\"", "unknown fill \"pattern 20\""},
    {"a code of seven digits", "\"41000000\"", "\"4100000\"", "class 1: \"code\" must be eight digits"},
    {"an unknown kind", "\"kind\": \"area\"", "\"kind\": \"volume\"", "\"kind\" must be"},
    {"a scale range that never shows", "\"max_scale\": 1000000", "\"max_scale\": 1000, \"min_scale\": 5000",
     "lies below \"min_scale\""},
    {"a point class without its symbol", "\"symbol\": \"dot\"", "\"symbol\": \"star\"",
     "class 2 (51300000): \"symbol\": the style has no symbol \"star\""},
    {"a symbol row too short", "#...............", "#..", "symbol \"dot\": row 1 must be 16 characters"},
    {"an attribute the style lacks", "{\"code\": \"03\", \"field\": \"pop\"}",
     "{\"code\": \"07\", \"field\": \"pop\"}", "attribute \"07\" is not among"},
    {"thousands into a text attribute", "\"thousands\": \"04\"", "\"thousands\": \"09\"",
     "attribute 03: \"thousands\" names \"09\""},
    {"no name attribute", "{\"code\": \"09\", \"name\": \"Название\", \"type\": \"T\"},", "",
     "lack the object name \"09\""},
    {"a class without selection", "\"select\": {\"layers\": [\"rivers\"]}", "\"select\": []",
     "class 4 (91300000): \"select\" is empty"},
    {"a class's own symbol with a short row", "...#............", "...#",
     "class 3 (43100000): \"symbol\": row 1 must be 16"},
    {"the same class twice", "\"code\": \"91300000\", \"kind\": \"text\"",
     "\"code\": \"51300000\", \"kind\": \"point\", \"symbol\": \"dot\"", "the same code and kind as class 2"},
    {"a point radius on a point class", "\"symbol\": \"dot\",", "\"symbol\": \"dot\", \"point_radius\": 10,",
     "\"point_radius\" is for area classes"},
    {"a country drawn as points", "\"symbol\": \"dot\",", "\"symbol\": \"dot\", \"derive\": \"country\",",
     "class 2 (51300000): \"derive\": \"country\" needs a line or an area class"},
    {"an unknown derivation", "\"symbol\": \"dot\",", "\"symbol\": \"dot\", \"derive\": \"moon\",",
     "\"derive\": unknown value \"moon\""},
    {"a credit that is no text", "\"attributes\": [", "\"credit\": 5, \"attributes\": [",
     "\"credit\" must be a text or a list of texts"},
    {"a class name over 40 characters", "\"Станции\"", "\"Железнодорожные станции и остановочные пункты\"",
     "\"name\" must have 1 to 40"},
    // A misspelt key would leave its field at the default without a word.
    {"colour spelt the British way", "\"color\": \"yellow\"", "\"colour\": \"yellow\"",
     "class 1 (41000000): unknown key \"colour\" (did you mean \"color\"?)"},
    {"fill cut short", "\"fill\": \"pattern 9\"", "\"fil\": \"pattern 9\"",
     "class 1 (41000000): unknown key \"fil\" (did you mean \"fill\"?)"},
    {"min_scale cut short", "\"min_scale\": 10000", "\"min_scal\": 10000",
     "class 1 (41000000): unknown key \"min_scal\""},
    {"a key no field resembles", "\"overview\": true", "\"shade\": true",
     "class 1 (41000000): unknown key \"shade\""},
    {"a misspelt key in a selection", "{\"layers\": [\"towns\"], \"where\"",
     "{\"layers\": [\"towns\"], \"wher\"", "class 1 (41000000): unknown key \"wher\""},
    {"a misspelt key in an attribute", "\"thousands\": \"04\"", "\"thousand\": \"04\"",
     "attribute 2: unknown key \"thousand\""},
    {"a misspelt key in an attribute mapping", "{\"code\": \"03\", \"field\": \"pop\"}",
     "{\"code\": \"03\", \"fields\": \"pop\"}", "class 1 (41000000): an attribute: unknown key \"fields\""},
    {"a misspelt key in a symbol", "{\"name\": \"dot\", \"anchor\"", "{\"name\": \"dot\", \"ancor\"",
     "symbol 1: unknown key \"ancor\""},
    {"a misspelt key of the style", "\"symbols\": [", "\"symbol\": [",
     "unknown key \"symbol\" (did you mean"},
    // Whole numbers where counts and indexes are meant.
    {"a colour of 2.5", "\"color\": \"yellow\"", "\"color\": 2.5",
     "class 1 (41000000): \"color\" is 2.5, not a whole number"},
    {"a width of 1.5", "\"width\": 2", "\"width\": 1.5", "class 1 (41000000): \"width\" is 1.5, not a whole"},
    {"a scale of a fraction", "\"min_scale\": 10000", "\"min_scale\": 10000.5",
     "class 1 (41000000): \"min_scale\" is 10000.5, not a whole"},
    {"a font size of a fraction", "\"font_size\": 9", "\"font_size\": 9.25", "\"font_size\" is 9.25"},
    // Wrong types.
    {"overview as a text", "\"overview\": true", "\"overview\": \"yes\"",
     "class 1 (41000000): \"overview\" must be true or false"},
    {"a width as a text", "\"width\": 2", "\"width\": \"2\"",
     "class 1 (41000000): \"width\" must be a number"},
    {"layers as a number", "[\"towns\"]", "7", "class 1 (41000000): \"layers\" must be a text or a list"},
    // Control characters would break the files and the lines the viewer shows.
    {"a raw line break in a class name", "\"Крупные города\"", "\"Крупные\nгорода\"",
     "class 1 (41000000): \"name\" holds the control character U+000A"},
    {"an escaped bell in a class name", "\"Крупные города\"", "\"Крупные\\u0007города\"",
     "\"name\" holds the control character U+0007"},
    {"a C1 control in an attribute name", "\"Население\"", "\"Насе\\u0085ление\"",
     "attribute 03: \"name\" holds the control character U+0085"},
    {"a tab in a layer name", "[\"towns\"]", "[\"to\\twns\"]",
     "\"layers\" holds the control character U+0009"},
    // NUL, escaped or raw: a C string of it ends there, and "none" must not read as NUL.
    {"an escaped NUL in a class name", "\"Крупные города\"", "\"Крупные\\u0000города\"",
     "class 1 (41000000): \"name\" holds the control character U+0000"},
    {"a raw NUL in a class name", "\"Крупные города\"", "\"Крупные\0города\""sv,
     "class 1 (41000000): \"name\" holds the control character U+0000"},
    {"a raw NUL before a line break", "\"Крупные города\"", "\"Крупные\0\nгорода\""sv,
     "class 1 (41000000): \"name\" holds the control character U+0000"},
    {"an escaped NUL in an attribute name", "\"Население\"", "\"Насе\\u0000ление\"",
     "attribute 03: \"name\" holds the control character U+0000"},
    {"a raw NUL in an attribute name", "\"Население\"", "\"Насе\0ление\""sv,
     "attribute 03: \"name\" holds the control character U+0000"},
    {"an escaped unit separator in a class name", "\"Станции\"", "\"Стан\\u001fции\"",
     "class 2 (51300000): \"name\" holds the control character U+001F"},
    {"a DEL in a class name", "\"Станции\"", "\"Стан\\u007fции\"",
     "class 2 (51300000): \"name\" holds the control character U+007F"},
    {"a NUL in a condition", "\"kind = 'city'\"", "\"kind = 'city'\\u0000 OR 1 = 1\"",
     "class 1 (41000000): \"where\" holds the control character U+0000"},
    {"a NUL in a key", "\"overview\": true", "\"over\\u0000view\": true",
     "class 1 (41000000): a key holds the control character U+0000"},
    {"a NUL in a symbol's name", "\"symbol\": \"dot\"", "\"symbol\": \"d\\u0000ot\"",
     "class 2 (51300000): \"symbol\" holds the control character U+0000"},
    {"a NUL in the credit", "\"attributes\": [", "\"credit\": \"OSM\\u0000\", \"attributes\": [",
     "credit: \"credit\" holds the control character U+0000"},
    // Drawing rules: read as the set's class/qx.drw reader reads them, named by their key.
    {"a caption taller than any drawn", "\"overview\": true", "\"draw\": {\"size\": \"12-40@100000-5000\"}",
     "class 1 (41000000): \"draw\": \"size\": \"12-40@100000-5000\" is out of its form or range"},
    {"a label place the viewer lacks", "\"overview\": true", "\"draw\": {\"label\": \"curved\"}",
     "\"draw\": \"label\": \"curved\" is out of its form"},
    {"a misspelt drawing rule", "\"overview\": true", "\"draw\": {\"colour\": \"0,0,0\"}",
     "class 1 (41000000): \"draw\": unknown key \"colour\" (did you mean \"color\"?)"},
    {"a rule value of two words", "\"overview\": true", "\"draw\": {\"width\": \"2@1000 4@500\"}",
     "\"width\" must be one word"},
    {"a rule as a list", "\"overview\": true", "\"draw\": {\"priority\": [1]}",
     "\"priority\" must be a text or a number"},
    {"a suffix the class does not carry", "\"overview\": true", "\"draw\": {\"suffix\": \"06\"}",
     "\"suffix\" names attribute \"06\", which the class does not carry"},
    {"widths rising with the denominator", "\"overview\": true", "\"draw\": {\"width\": \"2@1000,4@50000\"}",
     "\"width\": \"2@1000,4@50000\" is out of"},
    {"a halo too wide", "\"attributes\": [",
     "\"halo\": {\"color\": \"255,255,255\", \"pixels\": 9}, \"attributes\": [",
     "halo: \"pixels\" is 9, outside 0 .. 4"},
    {"a halo colour out of range", "\"attributes\": [",
     "\"halo\": {\"color\": \"300,0,0\"}, \"attributes\": [", "halo: out of range"},
    {"a gap too wide", "\"attributes\": [", "\"gap\": 40, \"attributes\": [", "gap: \"gap\" is 40"},
    {"a place mark without a reach", "\"symbol\": \"dot\",", "\"symbol\": \"dot\", \"point_mark\": 5,",
     "\"point_mark\" needs \"point_radius\""},
    {"a misspelt name language field", "\"attributes\": [",
     "\"name_language\": {\"german\": \"name_de\"}, \"attributes\": [",
     "name_language: unknown key \"german\""},
};

// Makes each row of the table a test of its own, so that one failing row does not hide the others.
class StyleErrors : public ::testing::TestWithParam<BadStyle> {};

// Applies the row's edit to a fresh copy of the good style and expects a StyleError. An exception
// of another type is not caught here and fails the test.
TEST_P(StyleErrors, NameTheFileAndTheEntry) {
  const BadStyle& c = GetParam();
  std::string text = StyleText();
  const std::size_t at = text.find(c.from);
  // Catches a row whose search text no longer occurs in StyleText; without this stop, replace
  // would throw for a position past the end.
  ASSERT_NE(at, std::string::npos) << c.what;
  // The replaced length is that of the search text, while the replacement brings its own length
  // and so keeps any NUL inside it.
  text.replace(at, std::string(c.from).size(), c.to);
  try {
    ParseStyle(text, "my-style.json");
    // Reached only when ParseStyle returns without throwing.
    ADD_FAILURE() << c.what << ": accepted";
  } catch (const StyleError& e) {
    // what() is a C string, so a message with a raw NUL in it would end there and lose the
    // fragment looked for below.
    const std::string msg = e.what();
    // rfind with position 0 can match only at the start, so this demands the file name as a
    // prefix.
    EXPECT_EQ(msg.rfind("my-style.json: ", 0), 0u) << msg;
    EXPECT_NE(msg.find(c.message), std::string::npos) << c.what << ": " << msg;
  }
}

// GoogleTest accepts only letters, digits and underscores in these names: "a width of 1.5" becomes
// a_width_of_1_5.
INSTANTIATE_TEST_SUITE_P(Cases, StyleErrors, ::testing::ValuesIn(kBadStyles), [](const auto& info) {
  std::string name = info.param.what;
  // The cast below is needed because isalnum is undefined for negative values, which a plain char
  // may hold.
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

// Drawing rules come from two places in a style: "draw" inside a class, and "halo" and "gap" at
// the top level. Both must arrive in one rules object, which must also survive being written as
// text and parsed again.
TEST(Style, DrawingRulesAreTheSetsRulesFile) {
  std::string text = StyleText();
  // 16 is the length of the text searched for; the key is put back in front of the added "draw".
  text.replace(text.find("\"overview\": true"), 16,
               "\"overview\": true, \"draw\": {\"label\": \"point\", \"size\": \"16-24@1000000-25000\", "
               "\"style\": \"b\", \"priority\": 0, \"suffix\": \"03\", \"width\": \"2@50000,5@5000\"}");
  // 15 is again the length of the search text. The insertion ends with the same "attributes": [,
  // so the list that follows stays whole.
  text.replace(text.find("\"attributes\": ["), 15,
               "\"halo\": {\"color\": \"250,250,240\", \"pixels\": 2}, \"gap\": 4, \"attributes\": [");
  const Style st = ParseStyle(text, "s.json");
  // Must stop the test on failure, since the rules are dereferenced below.
  ASSERT_TRUE(st.drawRules);
  // The expected rules are filled in by hand and compared as a whole, so a field not set here must
  // have its default in the parsed rules too.
  TDrawRules want;
  want.HaloColor = {250, 250, 240};
  want.HaloPixels = 2;
  want.Gap = 4;
  TClassDrawRule city;
  city.Code = "41000000";
  city.Kind = 3;
  city.Label = TLabelPlace::Point;
  // "16-24@1000000-25000" reads as smallest and largest caption height, then far and near
  // denominator.
  city.MinPixels = 16, city.MaxPixels = 24;
  city.FarDenominator = 1000000, city.NearDenominator = 25000;
  city.Bold = true;
  city.Priority = 0;
  // The suffix has to name an attribute the class carries; 03 is the one that 41000000 maps to
  // "pop".
  city.Suffix = "03";
  // Each pair is a width and its denominator, in the order written, with the denominators falling:
  // "2@50000,5@5000".
  city.Widths = {{2, 50000}, {5, 5000}};
  want.Classes = {city};
  EXPECT_EQ(*st.drawRules, want) << DrawRulesText(*st.drawRules);
  // What the importer writes is what the viewer reads back.
  EXPECT_EQ(ParseDrawRules(DrawRulesText(*st.drawRules), "qx.drw"), want);
  // A style without rules asks for none: its sets are drawn by the classifier alone.
  EXPECT_FALSE(ParseStyle(StyleText(), "s.json").drawRules);
}

// Line breaks are refused in names but allowed in a condition, which must keep them unchanged.
TEST(Style, AConditionMayRunOverSeveralLines) {
  std::string text = StyleText();
  const std::string from = "kind = 'city'";
  // The doubled backslash puts the JSON escape \n into the style, and the parser turns it into a
  // real line break.
  text.replace(text.find(from), from.size(), "kind = 'city'\\n  OR kind = 'town'");
  EXPECT_EQ(ParseStyle(text, "s.json").classes[0].select[0].where, "kind = 'city'\n  OR kind = 'town'");
}

// Covers paths that LoadStyle must turn down by what they are or by their size. Reading them
// blindly could go wrong: opening a pipe that has no writer normally blocks, and /dev/zero has no
// end.
TEST(Style, OnlyARegularFileOfAFewMegabytesIsRead) {
  qx::test::TempDir t;
  const std::string fifo = t.file("pipe.json"), big = t.file("big.json");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    // The inner scope closes the stream, so the whole file is on disk before its size is looked
    // at.
    std::ofstream f(big);
    // The limit's worth of x plus 11 characters before and 2 after: 4194304 + 13 = 4194317, the
    // size the message must give.
    f << "{\"about\": \"" << std::string(kMaxStyleBytes, 'x') << "\"}";
  }
  // The temporary folder's path changes from run to run, so for files in it only the end of the
  // message is given.
  const std::pair<std::string, const char*> cases[] = {
      {"/nonexistent/style.json", "/nonexistent/style.json: cannot be opened: No such file"},
      {fifo, "pipe.json: is a named pipe, not a regular file; a style must be a file"},
      {"/dev/zero", "/dev/zero: is a character device, not a regular file"},
      {t.path().string(), ": is a folder, not a regular file"},
      {big, "big.json: 4194317 bytes; a style may have at most 4194304"},
  };
  for (const auto& [path, message] : cases) {
    try {
      LoadStyle(path);
      ADD_FAILURE() << path << ": accepted";
    } catch (const StyleError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

// A single text and a list both end up as a list, and a missing or blank credit gives an empty
// one.
TEST(Style, TheCreditOfTheSourcesIsATextOrAList) {
  struct Case {
    const char* credit;  // JSON, or nullptr for none
    std::vector<std::string> credits;
  } cases[] = {
      {nullptr, {}},
      {"\"GeoBasis-DE / BKG\"", {"GeoBasis-DE / BKG"}},
      {"[\"© OpenStreetMap contributors\", \"Swisstopo\"]", {"© OpenStreetMap contributors", "Swisstopo"}},
      {"\"  \"", {}},  // blank: none
  };
  for (const Case& c : cases) {
    std::string text = StyleText();
    // Replacing zero characters inserts the credit in front of the first "attributes", which is
    // the top-level one; with nullptr the style stays as it is.
    if (c.credit) text.replace(text.find("\"attributes\""), 0, std::string("\"credit\": ") + c.credit + ", ");
    EXPECT_EQ(ParseStyle(text, "s.json").credits, c.credits) << (c.credit ? c.credit : "none");
  }
  // The default style credits this one source and no other.
  EXPECT_EQ(LoadStyle(QX_DEFAULT_STYLE).credits, std::vector<std::string>{kOsmCredit});
}

TEST(Style, MissingFileIsAnError) { EXPECT_THROW(LoadStyle("/nonexistent/style.json"), StyleError); }

// Guards the default style file: removing or recoding one of these classes fails here.
TEST(Style, TheDefaultStyleHasEveryClassTheViewerResolves) {
  const Style st = LoadStyle(QX_DEFAULT_STYLE);
  // Code and kind together identify a class: 31432000 is listed both as a line (2) and as an area
  // (3).
  const std::pair<const char*, int> keys[] = {
      {"41000000", 3}, {"41100000", 3}, {"41200000", 3}, {"42100000", 3}, {"42200000", 3}, {"31120000", 3},
      {"31131000", 3}, {"71111110", 3}, {"31432000", 2}, {"31432000", 3}, {"31132000", 3}, {"71111120", 3},
      {"71111210", 3}, {"71113000", 3}, {"71123000", 3}, {"71211200", 3}, {"72310000", 3}};
  for (auto [code, kind] : keys) {
    bool found = false;
    for (const StyleClass& c : st.classes) found |= c.code == code && c.kind == kind;
    EXPECT_TRUE(found) << code << "/" << kind;
  }
  const ClassifierPlan plan(st);
  // All five settlement indexes need a class in the default style, unlike the small style above,
  // where index 1 gives -1.
  for (int j = 0; j < 5; ++j) EXPECT_GE(plan.Settlement(j), 0) << j;
}

// Numbers may have spaces around them and spaces or commas between groups of thousands, with a
// point for decimals. Text that is not wholly one number is refused, not read up to where it stops
// making sense.
TEST(ParseNumber, ReadsWhatSourcesWrite) {
  const std::pair<const char*, double> good[] = {
      {"12000", 12000}, {"12 345", 12345}, {"1,234,567", 1234567}, {" 7 ", 7}, {"2.5", 2.5}};
  for (auto [text, want] : good) {
    // Starts at a value that no row wants, so a success that leaves v unset is noticed.
    double v = -1;
    EXPECT_TRUE(ParseNumber(text, v)) << text;
    EXPECT_EQ(v, want) << text;
  }
  // "12,5" must be read neither as 12.5 nor as 125, and a range such as "5000-6000" must not yield
  // its first number.
  for (const char* bad : {"", "about 500", "12,5", "5000-6000", "n/a"}) {
    double v = 0;
    EXPECT_FALSE(ParseNumber(bad, v)) << bad;
  }
}

}  // namespace
}  // namespace qx::import
