// The main view on a screen of device pixel ratio 2: twice the pixels each way, the
// same map scale, the same objects under the same physical point, and the same picture
// whether one thread or several draw it.
#include <gtest/gtest.h>

#include <QImage>

#include "app/startup.h"
#include "control/map_control.h"
#include "qt_app.h"
#include "small_demo.h"
#include "view/map_view.h"

namespace qx {
namespace {

const std::filesystem::path& DemoDir() { return test::SmallDemo(5); }

// A main view of w x h design pixels at one ratio, with its map control.
struct Screen {
  Screen(double ratio, int w, int h) : startup(TStartupOptions{DemoDir().string() + "/", false}) {
    test::App();
    main.Surface().SetDeviceScale(ratio);
    main.SetSize(int(w * ratio), int(h * ratio));
    overview.SetSize(100, 80);
    startup.Run(main, overview);
    control.SetMapView(&main);
  }
  ~Screen() { control.SetMapView(nullptr); }
  TStartup startup;
  TMapView main, overview;
  TMapControl control;
};

TEST(HiDpiView, SameScaleSameFindsAndTheSamePictureOnEveryThreadCount) {
  Screen one(1, 320, 240), two(2, 320, 240);
  for (Screen* s : {&one, &two}) {
    TMapView& v = s->main;
    const double cn = (v.FullNorthMin + v.FullNorthMax) / 2, ce = (v.FullEastMin + v.FullEastMax) / 2;
    const double half = (v.FullNorthMax - v.FullNorthMin) / 16;
    v.SetArea(cn - half, ce - half, cn + half, ce + half);
  }
  EXPECT_EQ(two.main.Canvas()->PixelsPerInch(), 192);
  EXPECT_DOUBLE_EQ(two.main.ScaleDenominator, one.main.ScaleDenominator);
  EXPECT_EQ(two.main.ScaleNumber, one.main.ScaleNumber);
  EXPECT_NEAR(two.main.Scale, 2 * one.main.Scale, 1e-12);

  // A click at the same place of the screen finds the same objects, nearest first.
  int compared = 0;
  for (int y = 20; y < 240; y += 40)
    for (int x = 20; x < 320; x += 40) {
      one.control.ViewMouseMove(0, x, y);
      one.control.LocateObjects();
      two.control.ViewMouseMove(0, 2 * x, 2 * y);
      two.control.LocateObjects();
      ASSERT_EQ(one.control.FoundList.size(), two.control.FoundList.size()) << x << "," << y;
      for (std::size_t i = 0; i < one.control.FoundList.size(); ++i)
        EXPECT_EQ(one.control.FoundList[i].ObjectIndex, two.control.FoundList[i].ObjectIndex)
            << x << "," << y;
      compared += int(one.control.FoundList.size());
    }
  EXPECT_GT(compared, 0);

  TMapView& v = two.main;
  v.SetPaintThreads(1);
  v.Redraw();
  const QImage reference = v.Surface().Image().copy();
  EXPECT_EQ(reference.size(), QSize(640, 480));
  for (int threads : {0, 3, 8}) {
    v.SetPaintThreads(threads);
    v.Redraw();
    EXPECT_TRUE(v.Surface().Image() == reference) << threads << " threads";
  }
}

}  // namespace
}  // namespace qx
