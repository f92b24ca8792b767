#include "control/object_location.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "classifier/cp1251.h"
#include "control/map_control.h"
#include "map_control_fixture.h"
#include "mapdata/object_ids.h"

namespace qx {
namespace {

using test::ControlFixture;
using test::Line;
using test::Point;
using test::RecordingControl;

// The cursor sits on pixel (50, 50) of sheet 0 shown whole: grid point (500, 500).
constexpr int kCursor = 500;
// 3 mm at 1 : 37795 (10 metres per pixel on a 96 dpi screen) is 113.4 metres,
// 113 grid units.
constexpr int kTolerance = 113;

TGridPoint At(int dx, int dy) { return TGridPoint{std::int16_t(kCursor + dx), std::int16_t(kCursor + dy)}; }
MapObject PointAt(int dx, int dy, std::string name = {}) {
  return Point(kCursor + dx, kCursor + dy, std::move(name));
}

std::vector<std::uint16_t> WithoutPaint(const RecordingControl& r) {
  std::vector<std::uint16_t> n;
  for (std::uint16_t m : r.Numbers())
    if (m != MC_PAINTBEGIN && m != MC_PAINTEND) n.push_back(m);
  return n;
}

struct LocateFixture : ControlFixture {
  // ids: per sheet, the numbers its objects (in the order given) share with their
  // pieces in other sheets.
  explicit LocateFixture(std::vector<std::vector<MapObject>> sheets,
                         const std::vector<std::vector<std::uint32_t>>& ids = {})
      : ControlFixture(std::move(sheets)) {
    for (std::size_t k = 0; k < ids.size(); ++k) {
      std::vector<std::uint32_t> byIndex(ids[k].size());
      for (std::size_t j = 0; j < ids[k].size(); ++j) byIndex[std::size_t(indexes[k][j])] = ids[k][j];
      WriteObjectIds(ObjectIdFileName(dir.file("map"), "0" + std::to_string(k + 1)), byIndex);
    }
    // Opened again, the sheets read their numbers.
    if (TMap* layer = container.FindMapType('A'); layer && layer->Model) layer->Model->SetFileName({}, {});
    ShowSheet0();
    recorder.SetMapControl(&control);
    EXPECT_EQ(std::trunc(kLocateToleranceFactor * view.ScaleDenominator), kTolerance);
  }
  // The final object indexes of the located objects, nearest first.
  std::vector<int> Locate(int x = 50, int y = 50) {
    MoveTo(x, y);
    control.LocateObjects();
    std::vector<int> found;
    for (const TLocatedObject& o : control.FoundList) found.push_back(o.ObjectIndex);
    return found;
  }
  int Index(int added, int sheet = 0) const { return indexes[std::size_t(sheet)][std::size_t(added)]; }
  RecordingControl recorder;
};

TEST(ObjectLocation, ReachIsThreeMillimetresAtMapScale) {
  struct Case {
    MapObject object;
    bool found;
    const char* what;
  } cases[] = {
      {PointAt(0, 0), true, "a point under the cursor"},
      {PointAt(113, -113), true, "a point at the corner of the reach"},
      {PointAt(114, 0), false, "a point just out of reach"},
      {Line({At(-300, 113), At(300, 113)}), true, "a line at the tolerance"},
      {Line({At(-300, 114), At(300, 114)}), false, "a line just beyond"},
      // The corner of the reach is sqrt(2) * 113 away: a point there still counts,
      // weighted by 0.7, a line ending there does not.
      {Line({At(113, 113), At(300, 113)}), false, "a line ending at the corner"},
      {Line({At(112, 112), At(300, 112)}), true, "a line ending just inside it"},
      {Line({At(-300, -300), At(300, 300)}), true, "a diagonal through the cursor"},
      {Line({At(-200, 0), At(-150, 0)}), false, "a line whose end is out of reach"},
      {Line({At(-50, 50), At(-50, 50), At(50, 50)}), true, "coinciding vertices are skipped"},
      {Line({At(0, 0), At(0, 0)}), false, "a line of one place"},
      {Line({At(0, 0)}), false, "a line of one vertex"},
      // An area counts by its outline only.
      {MapObject{test::kAreaClass, 3, {At(-400, -400), At(400, -400), At(400, 400), At(-400, 400)}, {}},
       false, "inside a large area"},
      {MapObject{test::kAreaClass, 3, {At(-400, -400), At(100, -400), At(100, 400), At(-400, 400)}, {}}, true,
       "near the outline of an area"},
  };
  for (Case& c : cases) {
    LocateFixture f({{c.object}});
    EXPECT_EQ(f.Locate().size(), c.found ? 1u : 0u) << c.what;
  }
}

TEST(ObjectLocation, NearestFirstAndEqualDistancesInTheOrderFound) {
  LocateFixture f({{PointAt(0, 60), Line({At(-100, 20), At(100, 20)}), PointAt(60, 0), PointAt(0, -10),
                    Line({At(-100, -90), At(100, -90)})}});
  // Distances: 42, 20, 42, 7, 90.
  EXPECT_EQ(f.Locate(), (std::vector<int>{f.Index(3), f.Index(1), f.Index(0), f.Index(2), f.Index(4)}));
  ASSERT_EQ(f.control.FoundList.size(), 5u);
  EXPECT_DOUBLE_EQ(f.control.FoundList[0].Distance, 7);
  EXPECT_DOUBLE_EQ(f.control.FoundList[1].Distance, 20);
  EXPECT_DOUBLE_EQ(f.control.FoundList[2].Distance, 42);
  EXPECT_EQ(f.control.FoundList[0].MapIndex, 0);
}

TEST(ObjectLocation, KeepsTheFifteenNearest) {
  // 16 points, the farthest first: each nearer one pushes the farthest out.
  std::vector<MapObject> points;
  for (int i = 16; i >= 1; --i) points.push_back(PointAt(5 * i, 0));
  LocateFixture f({points});
  const std::vector<int> found = f.Locate();
  ASSERT_EQ(found.size(), 15u);
  for (int k = 0; k < 15; ++k) EXPECT_EQ(found[std::size_t(k)], f.Index(15 - k)) << k;
  EXPECT_DOUBLE_EQ(f.control.FoundList.back().Distance, 0.7 * 75);
}

TEST(ObjectLocation, NothingWhenTheToleranceRoundsToZero) {
  LocateFixture f({{PointAt(0, 0)}});
  f.view.ViewLimit = 1;
  // 5 metres in 100 pixels: 3 mm is half a metre, less than a grid unit.
  f.view.SetArea(497.5, 497.5, 502.5, 502.5);
  EXPECT_TRUE(f.Locate().empty());
}

TEST(ObjectLocation, SearchesEverySheetUnderThePoint) {
  // East 1000 lies on the edge of both sheets: grid x 1000 of sheet 0, x 0 of sheet 1.
  LocateFixture f({{Point(990, 500)}, {Point(2, 500)}});
  f.view.SetArea(0, 500, 1000, 1500);  // 10 metres per pixel; pixel (50, 50) is east 1000
  f.Locate();
  ASSERT_EQ(f.control.FoundList.size(), 2u);
  EXPECT_EQ(f.control.FoundList[0].MapIndex, 1);  // 2 units away on sheet 1
  EXPECT_EQ(f.control.FoundList[1].MapIndex, 0);  // 10 units on sheet 0
  // At east 990 only sheet 0 is searched, though sheet 1's point is within reach.
  f.Locate(49, 50);
  ASSERT_EQ(f.control.FoundList.size(), 1u);
  EXPECT_EQ(f.control.FoundList[0].MapIndex, 0);
}

// An area cut at the seam of two detail sheets, its pieces sharing one number, and a
// road along the seam: the cut is no side of the area a click could find, and near the
// area's own side the two pieces are found as one area.
TEST(ObjectLocation, PiecesOfACutAreaAreOneFindAndTheCutIsNoSide) {
  auto area = [](int x0, int x1) {
    return MapObject{test::kAreaClass,
                     3,
                     {{std::int16_t(x0), 200},
                      {std::int16_t(x1), 200},
                      {std::int16_t(x1), 800},
                      {std::int16_t(x0), 800},
                      {std::int16_t(x0), 200}},
                     {}};
  };
  const struct {
    const char* what;
    std::vector<std::vector<std::uint32_t>> ids;
    int row;                  // north 1000 - 10 row; east 1000, on the seam
    std::vector<int> sheets;  // of the finds, nearest first
  } cases[] = {
      {"on the cut", {{7}, {7}}, 50, {}},
      {"by the area's own side", {{7}, {7}}, 21, {0}},
      {"by the side, pieces without numbers", {}, 21, {0, 1}},
      {"by the side, two areas of their own numbers", {{7}, {8}}, 21, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LocateFixture f({{area(700, 1000)}, {area(0, 300)}}, c.ids);
    f.view.SetArea(0, 500, 1000, 1500);
    f.Locate(50, c.row);
    std::vector<int> sheets;
    for (const TLocatedObject& o : f.control.FoundList) sheets.push_back(o.MapIndex);
    EXPECT_EQ(sheets, c.sheets);
  }
  // A line along the sheet's edge is a line like any other.
  LocateFixture f({{Line({{1000, 0}, {1000, 1000}})}, {}});
  f.view.SetArea(0, 500, 1000, 1500);
  EXPECT_EQ(f.Locate(50, 50).size(), 1u);
}

TEST(ObjectLocation, APieceFoundAgainKeepsTheNearerPlace) {
  std::vector<TLocatedObject> list;
  auto add = [&](std::int16_t sheet, double metres, std::uint32_t source, std::int16_t base) {
    InsertLocatedOnce(list, TLocatedObject{sheet, 0, metres, metres, source, base}, 3);
  };
  add(0, 5, 1, 2);
  add(1, 3, 1, 2);  // the same object, nearer: takes the place
  add(2, 4, 1, 2);  // farther: left out
  add(3, 6, 1, 4);  // the same number, another class: another object
  add(4, 1, 0, 2);  // 0: an object of its own
  add(5, 1, 0, 2);
  std::vector<int> sheets;
  for (const TLocatedObject& o : list) sheets.push_back(o.MapIndex);
  EXPECT_EQ(sheets, (std::vector<int>{4, 5, 1}));
}

TEST(ObjectLocation, AClickSelectsTheNearestAndDescribesIt) {
  LocateFixture f({{PointAt(30, 0, Utf8ToCp1251("Берёзовка")), PointAt(0, 5)}});
  int gotos = 0;
  f.control.OnFindGoto = [&](int dest) {
    ++gotos;
    EXPECT_EQ(dest, 0);
    EXPECT_EQ(f.recorder.log.back().Msg, MC_FOUNDCOMMAND);  // the event comes last
  };
  f.MoveTo(50, 50);  // location looks where the mouse last moved
  f.recorder.log.clear();
  f.control.ViewMouseDown(mbLeft, ssLeft, 50, 50);
  f.control.ViewMouseUp(mbLeft, 0, 50, 50);
  f.control.LocateObjects();
  ASSERT_EQ(f.recorder.Numbers(),
            (std::vector<std::uint16_t>{MC_MOUSEDOWN, MC_MOUSEUP, MC_OBJECTTEXT, MC_FOUNDCOMMAND}));
  EXPECT_EQ(f.control.FoundIndex(), 0);
  EXPECT_EQ(f.view.HighlightObjectIndex, f.Index(1));
  const test::Received& text = f.recorder.log[2];
  EXPECT_EQ(text.Text, (std::vector<std::string>{Utf8ToCp1251("Пункт")}));
  const test::Received& command = f.recorder.log[3];
  EXPECT_EQ(command.WParam, 0);
  EXPECT_EQ(command.Control, &f.control);
  EXPECT_EQ(gotos, 1);
  f.control.OnFindGoto = nullptr;

  // Stepping on shows the other one with its attribute.
  f.control.SelectFound(kFoundNext);
  EXPECT_EQ(f.view.HighlightObjectIndex, f.Index(0));
  EXPECT_EQ(f.control.FoundText(), (std::vector<std::string>{Utf8ToCp1251("Пункт"), Utf8ToCp1251("Название:"),
                                                             Utf8ToCp1251("Берёзовка")}));

  // The next location starts by clearing what was found: the panel is emptied.
  f.MoveTo(90, 90);
  f.recorder.log.clear();
  f.control.LocateObjects();
  ASSERT_EQ(f.recorder.Numbers(), (std::vector<std::uint16_t>{MC_OBJECTTEXT, MC_FOUNDCOMMAND}));
  EXPECT_TRUE(f.recorder.log[0].Text.empty());
  EXPECT_EQ(std::int16_t(f.recorder.log[1].WParam), -1);
  EXPECT_EQ(f.control.FoundIndex(), -1);
  EXPECT_EQ(f.view.HighlightObjectIndex, -1);
}

TEST(ObjectLocation, NothingWithoutAValidScale) {
  ControlFixture f({{Point(0, 0)}});
  f.control.LocateObjects();
  EXPECT_TRUE(f.control.FoundList.empty());
}

TEST(FoundCommands, StepThroughTheListAndSendOnlyOnAChange) {
  struct Case {
    int start;  // FoundIndex before the command
    int dest;
    int index;  // FoundIndex after it
    bool sent;
  } cases[] = {
      {0, kFoundNext, 1, true},
      {2, kFoundNext, 2, false},
      {2, kFoundPrevious, 1, true},
      {0, kFoundPrevious, 0, false},
      {0, kFoundLast, 2, true},
      {2, kFoundLast, 2, false},
      {2, kFoundFirst, 0, true},
      {0, kFoundFirst, 0, false},
      {0, 2, 2, true},
      {0, 3, 0, false},
      {1, kFoundReselect, 1, true},
      {1, -2, 1, false},
      {1, -8, 1, false},
      {-1, kFoundNext, 0, true},
      {-1, kFoundPrevious, -1, false},
      {-1, kFoundReselect, -1, true},
  };
  for (const Case& c : cases) {
    LocateFixture f({{PointAt(0, 0), PointAt(10, 0), PointAt(20, 0)}});
    f.Locate();
    ASSERT_EQ(f.control.FoundList.size(), 3u);
    if (c.start < 0) {
      // A list filled from outside, nothing selected yet.
      const std::vector<TLocatedObject> found = f.control.FoundList;
      f.control.SelectFound(kFoundClear);
      f.control.FoundList = found;
    } else {
      f.control.SelectFound(c.start);
    }
    ASSERT_EQ(f.control.FoundIndex(), c.start);
    f.recorder.log.clear();
    f.control.SelectFound(c.dest);
    const std::string what = std::to_string(c.start) + " / " + std::to_string(c.dest);
    EXPECT_EQ(f.control.FoundIndex(), c.index) << what;
    if (c.sent) {
      EXPECT_EQ(f.recorder.Numbers(), (std::vector<std::uint16_t>{MC_OBJECTTEXT, MC_FOUNDCOMMAND})) << what;
      EXPECT_EQ(std::int16_t(f.recorder.log.back().WParam), c.dest) << what;
    } else {
      EXPECT_TRUE(f.recorder.log.empty()) << what;
    }
    const int highlighted = c.index >= 0 ? f.Index(c.index) : -1;
    EXPECT_EQ(f.view.HighlightObjectIndex, highlighted) << what;
  }
}

TEST(FoundCommands, ClearEmptiesTheListAndThePanel) {
  LocateFixture f({{PointAt(0, 0), PointAt(10, 0)}});
  f.Locate();
  f.recorder.log.clear();
  f.control.SelectFound(kFoundClear);
  EXPECT_TRUE(f.control.FoundList.empty());
  EXPECT_EQ(f.control.FoundIndex(), -1);
  EXPECT_TRUE(f.control.FoundText().empty());
  EXPECT_EQ(f.view.HighlightObjectIndex, -1);
  ASSERT_EQ(f.recorder.Numbers(), (std::vector<std::uint16_t>{MC_OBJECTTEXT, MC_FOUNDCOMMAND}));
  EXPECT_TRUE(f.recorder.log[0].Text.empty());
  // Clearing again changes nothing and says nothing.
  f.recorder.log.clear();
  f.control.SelectFound(kFoundClear);
  EXPECT_TRUE(f.recorder.log.empty());
}

TEST(FoundCommands, ShowZoomsToTheCurrentObject) {
  LocateFixture f({{Line({At(-50, 0), At(50, 0), At(50, 100)})}});
  int announced = 0;
  f.control.OnViewChanged = [&](TCustomMapControl&) { ++announced; };
  f.control.SelectFound(kFoundShow);  // nothing selected yet
  EXPECT_EQ(announced, 0);
  EXPECT_TRUE(f.control.History().empty());

  f.Locate();
  f.recorder.log.clear();
  f.control.SelectFound(kFoundShow);
  // The object's extent (100 x 100) doubled, around its centre (550, 500).
  EXPECT_NEAR(f.view.NorthMin, 450, 1e-6);
  EXPECT_NEAR(f.view.NorthMax, 650, 1e-6);
  EXPECT_NEAR(f.view.EastMin, 400, 1e-6);
  EXPECT_NEAR(f.view.EastMax, 600, 1e-6);
  EXPECT_EQ(f.control.History().size(), 1u);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(WithoutPaint(f.recorder), (std::vector<std::uint16_t>{MC_VIEWCHANGED, MC_FOUNDCOMMAND}));
  EXPECT_EQ(f.control.FoundIndex(), 0);
}

TEST(FoundCommands, AfterACitySearchSteppingZoomsToEachEntry) {
  LocateFixture f({{Line({At(-50, 0), At(50, 0)}), Line({At(50, 50), At(50, 100)})}});
  int announced = 0;
  f.control.OnViewChanged = [&](TCustomMapControl&) { ++announced; };
  // What the city search does.
  f.control.SelectFound(kFoundClear);
  f.control.FoundList = {{0, std::int16_t(f.Index(0)), 0}, {0, std::int16_t(f.Index(1)), 0}};
  f.control.ZoomOnSelect = 1;
  f.control.SelectFound(kFoundFirst);
  // 100 x 0 metres times 5 around (500, 500), widened to the square window.
  EXPECT_NEAR(f.view.EastMin, 250, 1e-6);
  EXPECT_NEAR(f.view.EastMax, 750, 1e-6);
  EXPECT_EQ(announced, 1);
  f.control.SelectFound(kFoundNext);
  // 50 metres of north extent times 5 around (575, 550), 250 metres square.
  EXPECT_NEAR(f.view.NorthMin, 450, 1e-6);
  EXPECT_NEAR(f.view.EastMin, 425, 1e-6);
  EXPECT_EQ(announced, 2);
  EXPECT_TRUE(f.control.History().empty());

  // A location resets it: stepping then only moves the highlight.
  f.ShowSheet0();
  ASSERT_EQ(f.Locate().size(), 2u);
  EXPECT_EQ(f.control.ZoomOnSelect, 0);
  const TView area = f.Area();
  f.control.SelectFound(kFoundNext);
  EXPECT_EQ(f.Area(), area);
}

}  // namespace
}  // namespace qx
