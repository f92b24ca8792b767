// The map's own keys (arrows, "+", "-", Home), bursts of wheel steps in the view
// history, and the stop of zooming out once the whole map is small in the view.
#include "control/map_control.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include "control/status_output.h"
#include "map_control_fixture.h"

namespace qx {
namespace {

using test::ControlFixture;

struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  // The area afterwards, from sheet 0 zoomed in once (200..800 both ways).
  double northMin, eastMin, northExtent;
};

class MapKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MapKeyTest, TheMapWindowAnswersTheKey) {
  const KeyCase& c = GetParam();
  ControlFixture f;
  QWidget parent;
  f.view.CreateWidget(&parent);
  f.control.SetMapView(&f.view);  // the window exists now
  f.ShowSheet0();
  f.control.ZoomIn();
  const std::size_t saved = f.control.History().size();
  QTest::keyClick(f.view.Widget(), c.key, c.modifiers);
  EXPECT_NEAR(f.view.NorthMin, c.northMin, 1e-6);
  EXPECT_NEAR(f.view.EastMin, c.eastMin, 1e-6);
  EXPECT_NEAR(f.view.NorthExtent, c.northExtent, 1e-6);
  // A command like the panel's: the view before it can be gone back to.
  EXPECT_EQ(f.control.History().size(), saved + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MapKeyTest,
    ::testing::Values(KeyCase{"Left", Qt::Key_Left, Qt::NoModifier, 200, 50, 600},
                      KeyCase{"Right", Qt::Key_Right, Qt::NoModifier, 200, 350, 600},
                      KeyCase{"Up", Qt::Key_Up, Qt::NoModifier, 350, 200, 600},
                      KeyCase{"Down", Qt::Key_Down, Qt::NoModifier, 50, 200, 600},
                      KeyCase{"ShiftLeft", Qt::Key_Left, Qt::ShiftModifier, 200, -400, 600},
                      KeyCase{"ShiftUp", Qt::Key_Up, Qt::ShiftModifier, 800, 200, 600},
                      KeyCase{"CtrlLeftToTheMapsEdge", Qt::Key_Left, Qt::ControlModifier, 200, 0, 600},
                      KeyCase{"CtrlDownToTheMapsEdge", Qt::Key_Down, Qt::ControlModifier, 0, 200, 600},
                      KeyCase{"Plus", Qt::Key_Plus, Qt::NoModifier, 320, 320, 360},
                      KeyCase{"ShiftPlus", Qt::Key_Plus, Qt::ShiftModifier, 320, 320, 360},
                      KeyCase{"Equal", Qt::Key_Equal, Qt::NoModifier, 320, 320, 360},
                      KeyCase{"KeypadPlus", Qt::Key_Plus, Qt::KeypadModifier, 320, 320, 360},
                      KeyCase{"Minus", Qt::Key_Minus, Qt::NoModifier, 80, 80, 840},
                      KeyCase{"KeypadMinus", Qt::Key_Minus, Qt::KeypadModifier, 80, 80, 840},
                      KeyCase{"Home", Qt::Key_Home, Qt::NoModifier, 0, 0, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapKeys, OtherKeysAndAGestureInProgressLeaveTheMap) {
  ControlFixture f;
  QWidget parent;
  f.view.CreateWidget(&parent);
  f.control.SetMapView(&f.view);
  f.ShowSheet0();
  const TView before = f.Area();
  QTest::keyClick(f.view.Widget(), Qt::Key_Left, Qt::AltModifier);
  QTest::keyClick(f.view.Widget(), Qt::Key_Plus, Qt::ControlModifier);
  QTest::keyClick(f.view.Widget(), Qt::Key_End);
  EXPECT_EQ(f.Area(), before);
  // While a linked control holds the mouse (measuring, a zoom frame), the map stays.
  f.control.SetCaptureFlag(true);
  QTest::keyClick(f.view.Widget(), Qt::Key_Left);
  QTest::keyClick(f.view.Widget(), Qt::Key_Minus);
  EXPECT_EQ(f.Area(), before);
  EXPECT_TRUE(f.control.History().empty());
}

// The coordinate readout names the point under the resting pointer after a key moved
// the map under it.
TEST(MapKeys, TheCoordinateReadoutFollowsAKeyboardZoomAndPan) {
  ControlFixture f;
  QWidget parent;
  f.view.CreateWidget(&parent);
  f.control.SetMapView(&f.view);
  TMapControlOutput output;
  output.SetMapControl(&f.control);
  f.ShowSheet0();
  f.MoveTo(20, 70);  // east 200, north 300
  auto readout = [&] {
    return QStringLiteral("(%1;%2)")
        .arg(f.view.RowToNorth(70), 0, 'f', 1)
        .arg(f.view.ColumnToEast(20), 0, 'f', 1);
  };
  ASSERT_EQ(output.LabelText(TMapControlOutput::kCoordLabel), readout());
  for (Qt::Key key : {Qt::Key_Plus, Qt::Key_Left, Qt::Key_Minus, Qt::Key_Home}) {
    QTest::keyClick(f.view.Widget(), key);
    EXPECT_EQ(output.LabelText(TMapControlOutput::kCoordLabel).toStdString(), readout().toStdString()) << key;
  }
  output.SetMapControl(nullptr);
}

// ---------------------------------------------------------------- wheel bursts

struct WheelEventAt {
  std::int64_t ms;
  int notches;  // 0: a ZoomIn command instead; -100: GoBack instead
};

struct BurstCase {
  const char* name;
  std::vector<WheelEventAt> events;
  std::size_t views;  // history entries afterwards
};

class WheelBurstTest : public ::testing::TestWithParam<BurstCase> {};

TEST_P(WheelBurstTest, OneSavedViewPerBurst) {
  ControlFixture f;
  f.ShowSheet0();
  std::int64_t now = 0;
  f.control.Clock = [&now] { return now; };
  for (const WheelEventAt& e : GetParam().events) {
    now = e.ms;
    if (e.notches == 0)
      f.control.ZoomIn();
    else if (e.notches == -100)
      f.control.GoBack();
    else
      f.control.ViewMouseWheel(e.notches * kWheelNotch, 50, 50);
  }
  EXPECT_EQ(f.control.History().size(), GetParam().views);
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, WheelBurstTest,
    ::testing::Values(BurstCase{"QuickSteps", {{1000, 1}, {1100, 1}, {1250, 1}, {1700, 1}}, 1},
                      BurstCase{"SeveralNotchesAtOnce", {{1000, 3}}, 1},
                      BurstCase{"InAndOutInOneBurst", {{1000, 2}, {1200, -1}, {1300, -1}}, 1},
                      BurstCase{"HalfASecondApartIsANewBurst", {{1000, 1}, {1500, 1}, {2100, 1}}, 3},
                      BurstCase{"AButtonZoomBetweenEndsTheBurst", {{1000, 1}, {1100, 0}, {1200, 1}}, 3},
                      BurstCase{"GoingBackEndsTheBurst", {{1000, 1}, {1100, -100}, {1200, 1}}, 1},
                      BurstCase{"AClockThatWentBackStartsAnew", {{5000, 1}, {1000, 1}}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- zoom-out stop

TEST(MapControlZoomOut, StopsOnceTheWholeMapFitsIntoAQuarterOfTheView) {
  ControlFixture f;
  f.ShowSheet0();
  // 1000 -> 1400 -> 1960 -> 2744: the 1000 m map is then within half of each extent.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(f.control.WholeMapFitsQuarter()) << i;
    f.control.ZoomOut();
  }
  EXPECT_NEAR(f.view.NorthExtent, 2744, 1e-6);
  EXPECT_TRUE(f.control.WholeMapFitsQuarter());
  const TView stopped = f.Area();
  const std::size_t saved = f.control.History().size();
  f.control.ZoomOut();
  f.control.WheelZoom(-2, 50, 50);
  EXPECT_EQ(f.Area(), stopped);
  // Nothing changed, so nothing is saved: Back is not spent on the same view.
  EXPECT_EQ(f.control.History().size(), saved);
  // Zooming in again works.
  f.control.ZoomIn();
  EXPECT_NEAR(f.view.NorthExtent, 2744 * 0.6, 1e-6);
}

TEST(MapControlZoomOut, AWideViewStopsWhenTheMapIsHalfItsWidthAndHalfItsHeight) {
  // Two sheets side by side (2000 x 1000 m) in the square window.
  ControlFixture f({{}, {}});
  f.view.SetArea(0, 0, 1000, 2000);  // east 0..2000, north widened to -500..1500
  int zooms = 0;
  while (!f.control.WholeMapFitsQuarter() && zooms < 20) {
    f.control.ZoomOut();
    ++zooms;
  }
  // 2000 * 1.4^n must reach 4000: n = 3 (5488); the north extent grows alike.
  EXPECT_EQ(zooms, 3);
  EXPECT_GE(f.view.EastExtent, 4000);
  EXPECT_GE(f.view.NorthExtent, 2000);
}

// ---------------------------------------------------------------- a denser screen

struct DragCase {
  double ratio;
  int drag;    // device pixels, both ways
  bool zooms;  // into the frame; else the objects under the pointer are looked up
};

class FrameDragTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(FrameDragTest, AFrameNeedsTheSameHandMovementOnEveryScreen) {
  const DragCase c = GetParam();
  ControlFixture f;
  f.view.Surface().SetDeviceScale(c.ratio);
  TMapControlOutput output;
  output.SetMapControl(&f.control);
  f.ShowSheet0();
  const TView before = f.Area();
  f.MoveTo(30, 30);
  f.control.ViewMouseDown(mbLeft, ssLeft, 30, 30);
  f.MoveTo(30 + c.drag, 30 + c.drag);
  f.control.ViewMouseUp(mbLeft, 0, 30 + c.drag, 30 + c.drag);
  EXPECT_EQ(!(f.Area() == before), c.zooms);
  output.SetMapControl(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ratios, FrameDragTest,
                         ::testing::Values(DragCase{1, 2, false}, DragCase{1, 3, true}, DragCase{2, 5, false},
                                           DragCase{2, 6, true}));

}  // namespace
}  // namespace qx
