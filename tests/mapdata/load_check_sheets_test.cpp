// Which detail sheets a view can show beside the country sheet: where they lie, and at
// what scales they are drawn.
#include "mapdata/load_check_sheets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx {
namespace {

// Sheets of 1 m grid units beside a country of 0..2000 both ways: a sheet past the
// country or over a sheet kept before it is left out, the later one of a pair, and only
// a kept sheet stands in the way of later ones.
TEST(LayOutSheets, LeavesOutTheSheetsOutsideTheCountryAndTheLaterOfAnOverlappingPair) {
  const TSheetBounds country{"()", 0, 0, 2000, 2000, 0};
  auto sheet = [](const char* code, double n0, double e0, double n1, double e1) {
    return TSheetBounds{code, n0, e0, n1, e1, 1};
  };
  const struct {
    const char* what;
    std::vector<TSheetBounds> sheets;
    std::vector<bool> kept;
    const char* text;  // in the first problem, naming the later sheet
    Damage damage;
  } cases[] = {
      {"side by side",
       {sheet("00", 0, 0, 2000, 1000), sheet("01", 0, 1000, 2000, 2000)},
       {true, true},
       "",
       Damage::Other},
      {"over by a grid unit",
       {sheet("00", 0, 0, 2000, 1001), sheet("01", 0, 1000, 2000, 2000)},
       {true, true},
       "",
       Damage::Other},
      {"the same place twice",
       {sheet("00", 0, 0, 2000, 1000), sheet("01", 0, 0, 2000, 1000)},
       {true, false},
       "перекрывается с листом 00 на 1000.00 x 2000.00 м",
       Damage::Overlap},
      {"a chain: the middle one goes, the last one no longer overlaps anything kept",
       {sheet("00", 0, 0, 2000, 800), sheet("01", 0, 700, 2000, 1300), sheet("02", 0, 1200, 2000, 2000)},
       {true, false, true},
       "перекрывается с листом 00 на 100.00 x 2000.00 м",
       Damage::Overlap},
      {"past the country by less than a hundredth of it (the importer's whole cells)",
       {sheet("00", -15, -15, 2015, 2015)},
       {true},
       "",
       Damage::Other},
      {"far from the country",
       {sheet("00", 1e7, 0, 1e7 + 2000, 2000), sheet("01", 0, 0, 2000, 2000)},
       {false, true},
       "выходит за границы листа ()",
       Damage::OutOfRange},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<bool> kept;
    const std::vector<TSeamProblem> problems = LayOutSheets(c.sheets, country, kept);
    EXPECT_EQ(kept, c.kept);
    std::size_t leftOut = 0;
    for (bool k : c.kept) leftOut += !k;
    ASSERT_EQ(problems.size(), leftOut);
    if (problems.empty()) continue;
    std::size_t first = 0;
    while (c.kept[first]) ++first;
    EXPECT_EQ(problems[0].code, c.sheets[first].code);
    EXPECT_NE(problems[0].message.find(c.text), std::string::npos) << problems[0].message;
    EXPECT_EQ(problems[0].damage, c.damage);
  }
}

// A country 10 km across whose closest scale is 1 : 2,000 (its closest view 1 km): the
// views reach from 1 : 500 (a two-metre window) to 1 : 4,000,000 (the map zoomed out to
// four times itself in a window of a centimetre).
TEST(ShownBySomeView, OnlyARangeNoViewReachesIsNotShown) {
  const TViewScales scales = ViewScales(2000, 10000);
  EXPECT_DOUBLE_EQ(scales.Finest, 500);
  EXPECT_DOUBLE_EQ(scales.Coarsest, 4000000);
  const struct {
    TSheetScaleRange range;
    bool shown;
  } cases[] = {
      {{0, 0}, true},              // always
      {{1, 50000}, true},          // as the importer writes them
      {{1, 500}, true},            // the closest view on the widest window
      {{1, 1}, false},             // one scale, finer than any view
      {{1, 499}, false},           // wholly finer than the closest view
      {{4000000, 9000000}, true},  // only a whole map zoomed out in a strip of a window
      {{4000001, 90000000}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShownBySomeView(c.range, scales), c.shown) << c.range.Lo << ".." << c.range.Hi;
  // Without a closest scale the closest view is 7.5 km.
  EXPECT_DOUBLE_EQ(ViewScales(0, 10000).Finest, 3750);
}

}  // namespace
}  // namespace qx
