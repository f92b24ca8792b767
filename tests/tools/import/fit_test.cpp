// Fitting a sheet into its data file: the main map and the overview go through the same
// loop, raising the tolerances twofold until the data fit, and both fail with an input
// error once 256-fold tolerances are not enough (an overview that does not fit is never
// handed on to be written).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/import/errors.h"
#include "tools/import/generalise.h"
#include "tools/import/shape.h"
#include "tools/import/style.h"

namespace qx::import::test {
namespace {

const char* kStyle = R"({
  "attributes": [{"code": "09", "name": "Название", "type": "T"}],
  "classes": [
    {"code": "31440000", "kind": "line", "name": "Реки", "overview": true, "select": {"layers": ["rivers"]}}
  ]
})";

// Forty wiggly lines 20 km long, already in metres: every tolerance raise takes vertices off.
std::vector<Feature> Rivers() {
  std::vector<Feature> out;
  for (int r = 0; r < 40; ++r) {
    Feature f;
    f.fid = r;
    Path p;
    for (int i = 0; i <= 4000; ++i)
      p.push_back({500000 + i * 5.0, 6100000 + r * 500 + 30 * std::sin(i * 0.37) + 10 * std::sin(i * 1.9)});
    f.shape.lines.push_back(std::move(p));
    f.hits.push_back({0, {}, {}});
    out.push_back(std::move(f));
  }
  return out;
}

class SheetFit : public ::testing::Test {
protected:
  SheetFit() : style_(ParseStyle(kStyle, "style.json")), plan_(style_) {
    Progress silent(nullptr);
    features_ = Rivers();
    prepared_ = PrepareItems(style_, plan_, features_, silent);
    grid_ = ChooseGrid(prepared_.extent);
  }

  static SheetParams Params(bool overview) {
    SheetParams p;
    p.overview = overview;
    p.viewDenominator = 100000;
    p.overviewPixel = 4;
    return p;
  }

  BuiltSheet Fit(SheetParams& params, std::uint64_t limit, std::vector<std::string>* raises) {
    Progress silent(nullptr);
    AttributeEncoder encoder(style_, plan_);
    return FitSheet(style_, plan_, prepared_, grid_, encoder, params, limit, std::size_t(kMaxObjects), silent,
                    raises);
  }

  Style style_;
  ClassifierPlan plan_;
  std::vector<Feature> features_;
  Prepared prepared_;
  Grid grid_;
};

TEST_F(SheetFit, BothSheetsRaiseTheTolerancesUntilTheyFitOrFailAt256Fold) {
  struct Case {
    const char* what;
    bool overview;
    double share;  // of the data at the given tolerances; 0: a 100-byte file
  };
  const Case cases[] = {
      {"main, room enough", false, 1},      {"main, a third", false, 1.0 / 3},
      {"main, cannot fit", false, 0},       {"overview, room enough", true, 1},
      {"overview, a third", true, 1.0 / 3}, {"overview, cannot fit", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SheetParams free = Params(c.overview);
    const BuiltSheet whole = Fit(free, kMaxDataFileBytes, nullptr);
    ASSERT_EQ(free.factor, 1);
    const std::uint64_t limit = c.share > 0 ? std::uint64_t(double(whole.dataBytes) * c.share) : 100;
    SheetParams params = Params(c.overview);
    std::vector<std::string> raises;
    if (c.share == 0) {
      try {
        Fit(params, limit, &raises);
        ADD_FAILURE() << "a 100-byte data file cannot hold the rivers";
      } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot fit"), std::string::npos) << e.what();
      }
      EXPECT_EQ(params.factor, 256);
      continue;
    }
    const BuiltSheet sheet = Fit(params, limit, &raises);
    EXPECT_LE(sheet.dataBytes, limit);
    // One line per raise, and the factor the sheet fitted at is the one left behind.
    EXPECT_EQ(double(raises.size()), std::log2(params.factor));
    if (c.share < 1) {
      EXPECT_GE(params.factor, 2);
      EXPECT_LT(sheet.vertices, whole.vertices);
    }
  }
}

}  // namespace
}  // namespace qx::import::test
