// What the window remembers of a data set between runs: the view at its scale and
// centre, whatever size the window comes back at, and the classes the filter hid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "app/hidden_classes.h"
#include "app/main_window.h"
#include "app/viewer_settings.h"
#include "app/window_place.h"
#include "classifier/bit_set.h"
#include "classifier/classify.h"
#include "control/map_control.h"
#include "form_fixture.h"
#include "qt_app.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx {
namespace {

TEST(RememberedView, AnAreaComesBackAtItsScaleAndCentre) {
  const TWorldArea saved{1000, 2000, 1400, 2600};  // 400 x 600 m
  struct Case {
    const char* name;
    QSize savedPixels, nowPixels;
    TWorldArea expected;
  } const cases[] = {
      {"the same size", {600, 400}, {600, 400}, saved},
      {"a maximised window shows more around the same centre",
       {600, 400},
       {1200, 800},
       {800, 1700, 1600, 2900}},
      {"a smaller one less", {600, 400}, {300, 100}, {1150, 2150, 1250, 2450}},
      // The area was fitted the narrower way: 1 m a pixel, from the height.
      {"a view that was wider than its area", {1200, 400}, {600, 400}, saved},
      {"no saved size: the area itself", {}, {1200, 800}, saved},
      {"no view yet: the area itself", {600, 400}, {0, 0}, saved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TWorldArea a = AreaAtSize(saved, c.savedPixels, c.nowPixels);
    EXPECT_DOUBLE_EQ(a.North1, c.expected.North1);
    EXPECT_DOUBLE_EQ(a.East1, c.expected.East1);
    EXPECT_DOUBLE_EQ(a.North2, c.expected.North2);
    EXPECT_DOUBLE_EQ(a.East2, c.expected.East2);
  }
}

class RememberedViewTest : public test::FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    settings = std::make_unique<TViewerSettings>((dir.path() / "qxview.conf").string());
    form->SetSettings(settings.get());
    Load(400, 300, false);
  }
  // A second run: the same folder in a window of another size.
  std::unique_ptr<TQXForm> Restart(int w, int h) {
    settings.reset();
    settings = std::make_unique<TViewerSettings>((dir.path() / "qxview.conf").string());
    form.reset();
    auto again = std::make_unique<TQXForm>(TStartupOptions{f.dir, false});
    test::ShowLoaded(*again, w, h, false);
    again->SetSettings(settings.get());
    return again;
  }
  std::unique_ptr<TViewerSettings> settings;
};

TEST_F(RememberedViewTest, TheViewComesBackAtItsScaleAndCentreThroughTheResizesOfAMaximisedStart) {
  // Not closer than the view's limit in either window.
  form->MainMapControl().ZoomIn();
  const TMapView& v = form->MainMapView();
  const double scale = v.Scale;
  const double north = (v.NorthMin + v.NorthMax) / 2, east = (v.EastMin + v.EastMax) / 2;
  form->RememberState();

  auto again = Restart(500, 400);
  ASSERT_TRUE(again->ShowSavedArea());
  TMapView& w = again->MainMapView();
  auto expectKept = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_NEAR(w.Scale, scale, scale * 1e-9);
    EXPECT_NEAR((w.NorthMin + w.NorthMax) / 2, north, 1e-6);
    EXPECT_NEAR((w.EastMin + w.EastMax) / 2, east, 1e-6);
  };
  expectKept("shown at another size");
  // The window manager maximises the window once it is on the screen.
  again->resize(again->width() + 300, again->height() + 200);
  QApplication::processEvents();
  ASSERT_GT(w.Width(), 500);
  expectKept("grown after it was shown");
  // Once the user has touched the map a resize keeps its corner as always.
  const double northMax = w.NorthMax, eastMin = w.EastMin;
  QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  QApplication::sendEvent(w.Widget(), &shift);
  again->resize(again->width() - 100, again->height() - 100);
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(w.NorthMax, northMax);
  EXPECT_DOUBLE_EQ(w.EastMin, eastMin);
}

TEST_F(RememberedViewTest, TheHiddenClassesStayHidden) {
  TClassify* classify = form->Startup().Classify();
  ASSERT_NE(classify, nullptr);
  ASSERT_TRUE(classify->FilterSet);
  ExcludeBit(*classify->FilterSet, test::kWellClass);
  ExcludeBit(*classify->FilterSet, test::kHiddenClass);
  form->RememberState();
  {
    auto again = Restart(300, 200);
    again->ShowSavedArea();
    const TClassify& c = *again->Startup().Classify();
    EXPECT_FALSE(c.Shown(test::kWellClass));
    EXPECT_FALSE(c.Shown(test::kHiddenClass));
    EXPECT_TRUE(c.Shown(test::kRoadClass));
    EXPECT_TRUE(c.Shown(test::kTownClass));
    // All shown again is remembered too.
    SetAll(*again->Startup().Classify()->FilterSet);
    form = std::move(again);
    form->RememberState();
  }
  auto third = Restart(300, 200);
  third->ShowSavedArea();
  EXPECT_TRUE(third->Startup().Classify()->Shown(test::kWellClass));
  EXPECT_EQ(HiddenClassKeys(*third->Startup().Classify()), QStringList{});
}

TEST(HiddenClasses, KeysOfNoClassArePassedOverAndAFilterlessClassifierIsLeftAlone) {
  TClassify none;
  EXPECT_FALSE(HideOnly(none, {QStringLiteral("10000000:1")}));
  EXPECT_TRUE(HiddenClassKeys(none).isEmpty());
}

}  // namespace
}  // namespace qx
