// The inspector on a data set of several sheets: it lists them, checks each as the
// viewer opens it, and checks how the detail sheets tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../app/sheets_fixture.h"
#include "temp_dir.h"
#include "tools/info/inspector.h"

namespace qx::info {
namespace {

bool HasLine(const Inspection& r, const std::string& text) {
  return std::any_of(r.summary.begin(), r.summary.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

TEST(SheetsInspection, ListsEverySheetInCodeOrderWithItsRange) {
  test::TempDir dir;
  test::WriteSheetsFixture(dir.path());
  const Inspection r = InspectDataSet(dir.path().string());
  for (const char* file : {"data/qx.A01", "data/qx.A02"}) EXPECT_TRUE(r.ProblemsOf(file).empty()) << file;
  const auto at = std::find_if(r.summary.begin(), r.summary.end(),
                               [](const std::string& l) { return l.find("Листов главной карты 3") == 0; });
  ASSERT_NE(at, r.summary.end());
  ASSERT_GE(r.summary.end() - at, 4);
  EXPECT_EQ(at[1].find("  (): "), 0u) << at[1];
  EXPECT_NE(at[1].find("масштабы всегда"), std::string::npos) << at[1];
  EXPECT_EQ(at[2].find("  01: "), 0u) << at[2];
  EXPECT_NE(at[2].find("масштабы 1:1 .. 1:50000, объектов 2"), std::string::npos) << at[2];
  EXPECT_EQ(at[3].find("  02: "), 0u) << at[3];
  EXPECT_TRUE(HasLine(r, "Карта data/qx.A02 / qx.B02"));
}

TEST(SheetsInspection, ASheetTheViewerLeavesOutIsNamedAndTheViewerStillStarts) {
  test::TempDir dir;
  const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
  MapWriter w = test::DetailSheetWriter(1, {70000, 20});
  w.Add({test::kRoadClass, 2, {{0, 5000}, {1000, 5000}}, {}});
  w.Write(f.DataBase(), "02");
  const Inspection r = InspectDataSet(dir.path().string());
  EXPECT_FALSE(r.refused);
  EXPECT_EQ(r.ExitStatus(), 1);
  const std::vector<Problem> p = r.ProblemsOf("data/qx.A02");
  ASSERT_FALSE(p.empty());
  EXPECT_NE(p[0].where.find("ScaleLo..ScaleHi"), std::string::npos) << p[0].where;
  EXPECT_NE(p[0].message.find("лист карты не показан"), std::string::npos) << p[0].message;
}

// A sheet the viewer leaves out for where it lies is named once, in the viewer's words,
// and leaves no hole among the sheets the viewer shows.
TEST(SheetsInspection, ASheetOverAnotherIsNamedOnceAsTheViewerLeavesItOut) {
  test::TempDir dir;
  const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
  MapWriter w = test::DetailSheetWriter(1);
  w.Add({test::kRoadClass, 2, {{0, 100}, {1000, 100}}, {}});
  w.Write(f.DataBase(), "03");
  const Inspection r = InspectDataSet(dir.path().string());
  EXPECT_EQ(r.ExitStatus(), 1);
  std::string all;
  for (const Problem& q : r.problems) all += q.file + ": " + q.where + ": " + q.message + "\n";
  EXPECT_EQ(all.find("пустоты"), std::string::npos) << all;
  EXPECT_TRUE(r.ProblemsOf("data/qx.A02").empty()) << all;
  const std::vector<Problem> p = r.ProblemsOf("data/qx.A03");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].where, "заголовок, поле NorthMin..EastMax");
  EXPECT_EQ(
      p[0].message,
      "пересекается с другими: перекрывается с листом 02 на 5000.00 x 10000.00 м; лист карты не показан");
}

TEST(SheetsInspection, SeamsTileWithinOneGridUnit) {
  // Sheets of 1 m grid units; the country reaches 0..2000 both ways.
  const TSheetBounds country{"()", 0, 0, 2000, 2000, 0};
  auto sheet = [](const char* code, double n0, double e0, double n1, double e1) {
    return TSheetBounds{code, n0, e0, n1, e1, 1};
  };
  struct Case {
    const char* what;
    std::vector<TSheetBounds> sheets;
    std::vector<std::string> named;  // codes of the problems, in order
    const char* text;                // in the first message
  } cases[] = {
      {"four meeting exactly",
       {sheet("00", 0, 0, 1000, 1000), sheet("01", 0, 1000, 1000, 2000), sheet("10", 1000, 0, 2000, 1000),
        sheet("11", 1000, 1000, 2000, 2000)},
       {},
       ""},
      {"apart or over by less than a grid unit",
       {sheet("00", 0, 0, 1000, 1000.6), sheet("01", 0, 1000, 1000, 2000),
        sheet("10", 1000.4, 0, 2000, 2000)},
       {},
       ""},
      {"overlapping by 10 m",
       {sheet("00", 0, 0, 1000, 1010), sheet("01", 0, 1000, 1000, 2000)},
       {"01"},
       "перекрывается с листом 00 на 10.00 x 1000.00 м"},
      {"a hole where a sheet is missing",
       {sheet("00", 0, 0, 1000, 1000), sheet("01", 0, 1000, 1000, 2000), sheet("10", 1000, 0, 2000, 1000)},
       {"00"},
       "пустоты в своих общих границах: север 1000.00..2000.00, восток 1000.00..2000.00"},
      {"a gap of 5 m",
       {sheet("00", 0, 0, 1000, 995), sheet("01", 0, 1000, 1000, 2000)},
       {"00"},
       "восток 995.00..1000.00"},
      {"past the country's edge by less than a hundredth of it (the importer's whole cells)",
       {sheet("00", 0, 0, 1000, 1000), sheet("01", 0, 1000, 1000, 2015)},
       {},
       ""},
      {"past the country sheet",
       {sheet("00", 0, 0, 1000, 1000), sheet("01", 0, 1000, 1000, 2100)},
       {"01"},
       "выходит за границы листа ()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TSeamProblem> found = CheckSeams(c.sheets, country);
    std::vector<std::string> named;
    for (const TSeamProblem& p : found) named.push_back(p.code);
    EXPECT_EQ(named, c.named);
    if (!found.empty()) {
      EXPECT_NE(found[0].message.find(c.text), std::string::npos) << found[0].message;
    }
  }
}

}  // namespace
}  // namespace qx::info
