// The viewer started on the generated demo country, as a user first sees it.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>

#include "app/main_window.h"
#include "app/viewer.h"
#include "classifier/classify.h"
#include "classifier/cp1251.h"
#include "control/map_control.h"
#include "form_fixture.h"
#include "qt_app.h"
#include "temp_dir.h"
#include "tools/demo/generator.h"
#include "view/map_view.h"

namespace qx {
namespace {

// The window on a small demo country, its main view 500 x 400.
class DemoStartup : public ::testing::Test {
protected:
  void SetUp() override {
    gen::Generate(dir.path().string(), {1, gen::DataSize::Small});
    form = test::LoadedForm(dir.path().string() + "/", 500, 400);
  }

  test::TempDir dir;
  std::unique_ptr<TQXForm> form;
};

TEST_F(DemoStartup, EveryProductClassResolvesAndAClickOnASettlementNamesIt) {
  const TProductClasses& p = form->Startup().ProductClasses();
  for (std::uint8_t c : p.Settlements) EXPECT_NE(c, 255);
  for (std::uint8_t c : p.SelfNamed) EXPECT_NE(c, 255);
  for (std::uint8_t c : p.NotLocated) EXPECT_NE(c, 255);

  // Find a settlement object with a name in the index and click the middle of its bounds.
  TQXMap& map = *form->Startup().MainMap();
  TMapView& view = form->MainMapView();
  ASSERT_GE(view.SelectMap(0), 0);
  int settlement = -1;
  for (int j = 0; j < map.Info.ObjectCount && settlement < 0; ++j) {
    if (!map.SelectObject(j)) continue;
    const bool isSettlement =
        std::find(p.Settlements.begin(), p.Settlements.end(), map.ClassIndex) != p.Settlements.end();
    if (isSettlement && !form->Startup().CityIndex().NameOf(j).empty()) settlement = j;
  }
  ASSERT_GE(settlement, 0);
  const std::string name = form->Startup().CityIndex().NameOf(settlement);
  // An area is found by its outline: click its first vertex.
  const TGridPoint* points = nullptr;
  ASSERT_GT(map.Model->ReadGeometry(points), 0);
  const double north = map.GridToNorth(points[0].y), east = map.GridToEast(points[0].x);
  view.ShowObject(0, settlement, 2);

  // The nearest hit may be another object; the settlement is among the finds.
  const int c = view.EastToColumn(east), r = view.NorthToRow(north);
  bool named = false;
  for (const auto& lines : IdentifyAt(*form, c, r)) {
    if (lines.empty() || lines.back() != name) continue;
    named = true;
    // The city index names it; the object carries no name of its own to say it again.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), Utf8ToCp1251("Название:")), 1);
  }
  EXPECT_TRUE(named) << "settlement " << settlement << " at " << c << "," << r;
}

TEST_F(DemoStartup, ShowingAPointCentresItAtAScaleItsClassIsDrawnAt) {
  TQXMap& map = *form->Startup().MainMap();
  TMapView& view = form->MainMapView();
  TClassify& classify = *form->Startup().Classify();

  // A point object of a class drawn up to scale number 447.
  ASSERT_GE(view.SelectMap(0), 0);
  int point = -1;
  TClassRecord rec;
  for (int j = 0; j < map.Info.ObjectCount && point < 0; ++j) {
    if (!map.SelectObject(j) || map.ObjInfo.Kind != 1) continue;
    if (classify.GetClass(map.ClassIndex, rec) && rec.MaxScale == 447 && rec.MinScale == 0) point = j;
  }
  ASSERT_GE(point, 0);
  const TGridPoint* at = nullptr;
  ASSERT_EQ(map.Model->ReadGeometry(at), 1);
  const double north = map.GridToNorth(at->y), east = map.GridToEast(at->x);

  struct Case {
    const char* from;
    double extent;  // metres of the starting view's smaller side; 0: the whole map
    int number;     // the scale number shown afterwards; 0: the starting one
  };
  const Case cases[] = {
      {"the whole country, far beyond the class's range", 0, 447},
      {"a view inside the range", 5000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    if (c.extent == 0)
      view.SetArea(view.FullNorthMin, view.FullEastMin, view.FullNorthMax, view.FullEastMax);
    else
      view.SetArea(north - c.extent, east - c.extent, north + c.extent, east + c.extent);
    const std::uint16_t before = view.ScaleNumber;
    view.ShowObject(0, point, 2);
    EXPECT_EQ(view.ScaleNumber, c.number ? c.number : before);
    EXPECT_NEAR((view.NorthMin + view.NorthMax) / 2, north, 1);
    EXPECT_NEAR((view.EastMin + view.EastMax) / 2, east, 1);
    EXPECT_LE(view.ScaleNumber, rec.MaxScale);
  }
}

}  // namespace
}  // namespace qx
