// A name the picture's edge cut stays whole once it is back in view: a pan that moves
// half a name off the view and back again shows the whole name.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/main_window.h"
#include "form_fixture.h"
#include "platform/surface.h"
#include "qt_app.h"
#include "render/caption_list.h"
#include "temp_dir.h"
#include "tools/demo/generator.h"
#include "view/map_view.h"

namespace qx {
namespace {

class CutCaptionTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::App();
    gen::Generate(dir.path().string(), {1, gen::DataSize::Small});
    // A window whose view takes the size the window gives it.
    form = std::make_unique<TQXForm>(TStartupOptions{dir.path().string() + "/", false});
    test::ShowLoaded(*form, 500, 400, false);
    Paint();
  }
  TMapView& View() { return form->MainMapView(); }
  void Paint() {
    QApplication::processEvents();
    View().Widget()->Update();
    QApplication::processEvents();
  }
  QImage Picture() { return View().Surface().Image().copy(); }
  // Moves the map's picture by dx pixels to the right (negative: to the left).
  void Pan(int dx) {
    TMapView& v = View();
    v.MoveArea(v.NorthMin, v.EastMin - dx / v.Scale);
    Paint();
  }
  // A name standing whole well inside the picture, wider than step pixels.
  TStandingCaption WholeName(int step) {
    for (const TStandingCaption& s : View().Captions().Standing())
      if (s.Box.Left > step + 4 && s.Box.Right < View().Width() - 4 && s.Box.Top > 4 &&
          s.Box.Bottom < View().Height() - 4 && s.Box.Width() > 2 * step)
        return s;
    return {};
  }
  test::TempDir dir;
  std::unique_ptr<TQXForm> form;
};

TEST_F(CutCaptionTest, ANameHalfPannedOffTheViewComesBackWhole) {
  const TStandingCaption name = WholeName(8);
  ASSERT_FALSE(name.Text.empty()) << "no name to pan";
  const QImage before = Picture();
  // The name's left half goes off the view's left edge, and comes back.
  const int off = name.Box.Left + name.Box.Width() / 2;
  Pan(-off);
  Pan(off);
  const QImage after = Picture();
  const QRect box(name.Box.Left, name.Box.Top, name.Box.Width(), name.Box.Height());
  EXPECT_TRUE(after.copy(box) == before.copy(box)) << "the name reads cut after a pan there and back";
}

}  // namespace
}  // namespace qx
