// The scale bar in the main view's corner: in the window, in its pictures, kept clear of
// the names on the map.
#include "app/view_scale_bar.h"

#include <gtest/gtest.h>

#include <QImage>

#include "app/main_window.h"
#include "app/map_credit.h"
#include "control/map_control.h"
#include "form_fixture.h"
#include "qt_app.h"
#include "render/caption_log.h"
#include "render/scale_bar.h"
#include "small_demo.h"
#include "view/map_view.h"

namespace qx {
namespace {

int Ink(const QImage& image, const QRect& r) {
  int n = 0;
  for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
    for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x)
      n += qGray(image.pixel(x, y)) < 40;
  return n;
}

const std::filesystem::path& DemoDir() { return test::SmallDemo(5); }

TEST(ViewScaleBar, TheBarLiesInTheBottomLeftCornerAndFollowsTheScale) {
  const std::unique_ptr<TQXForm> form = test::LoadedForm(DemoDir().string() + "/", 640, 400);
  TScaleBarLine* bar = form->ScaleBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  const QWidget* view = form->MainMapView().Widget();
  for (const int width : {640, 900}) {
    form->SetMainViewSize(width, 400, true);
    EXPECT_EQ(bar->geometry().left(), 6) << width;
    EXPECT_EQ(bar->geometry().bottom(), view->rect().bottom() - 6) << width;
    EXPECT_LE(bar->width(), kViewScaleBarPixels + 80);
  }
  // Closer in, a shorter round length with a longer bar per metre.
  const QRect area(0, 0, form->MainMapView().Width(), form->MainMapView().Height());
  const double before = form->MainMetresPerPixel();
  const TScaleBar wide = ChooseScaleBar(before, area.width(), kViewScaleBarPixels);
  form->MainMapControl().ZoomIn();
  form->MainMapControl().ZoomIn();
  const double after = form->MainMetresPerPixel();
  ASSERT_LT(after, before);
  const TScaleBar close = ChooseScaleBar(after, area.width(), kViewScaleBarPixels);
  ASSERT_TRUE(wide.Valid() && close.Valid());
  EXPECT_LT(close.Metres, wide.Metres);
  // What the window shows: the bar's widget drawn over the map.
  const QImage shown = bar->grab().toImage();
  EXPECT_GT(Ink(shown, shown.rect()), close.Pixels);
}

// The picture carries the bar in its corner where the map alone has none of it, and no
// name of the map stands under it; without the keep-out some would.
TEST(ViewScaleBar, PicturesCarryTheBarAndNoCaptionGoesUnderIt) {
  const std::unique_ptr<TQXForm> form = test::LoadedForm(DemoDir().string() + "/", 480, 360);
  TMapView& view = form->MainMapView();
  TCaptionLog log;
  view.SetCaptionLog(&log);
  const auto keepOut = view.CaptionKeepOut;
  int under = 0, underWithout = 0, pictures = 0;
  const double cn = (view.FullNorthMin + view.FullNorthMax) / 2,
               ce = (view.FullEastMin + view.FullEastMax) / 2;
  const double side = view.FullNorthMax - view.FullNorthMin;
  int views = 0;
  for (const double part : {0.5, 0.25, 0.125})
    for (int i = -4; i <= 4; ++i)
      for (int j = -4; j <= 4; ++j, ++views) {
        const double half = side * part / 2;
        const double n = cn + 0.1 * i * side, e = ce + 0.1 * j * side;
        view.SetArea(n - half, e - half, n + half, e + half);
        const QRect box =
            CornerScaleBarBox(QRect(0, 0, view.Width(), view.Height()), form->MainMetresPerPixel());
        ASSERT_FALSE(box.isEmpty());
        const TRect keep{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
        auto covered = [&] {
          int n = 0;
          for (const TLoggedCaption& c : log.Captions())
            n += c.Box.Left < keep.Right && keep.Left < c.Box.Right && c.Box.Top < keep.Bottom &&
                 keep.Top < c.Box.Bottom;
          return n;
        };
        view.CaptionKeepOut = keepOut;
        view.Redraw();
        under += covered();
        if (views % 20 == 0) {
          const std::string file = (DemoDir() / "corner.png").string();
          form->SaveMainViewPicture(file);
          const QImage picture(QString::fromStdString(file));
          EXPECT_GT(Ink(picture, box), Ink(view.Surface().Image(), box) + 30) << views;
          ++pictures;
        }
        view.CaptionKeepOut = nullptr;
        view.Redraw();
        underWithout += covered();
      }
  view.CaptionKeepOut = keepOut;
  view.SetCaptionLog(nullptr);
  EXPECT_EQ(under, 0);
  EXPECT_GT(underWithout, 0) << "no view put a name in the corner: the check would see nothing";
  EXPECT_GT(pictures, 5);
}

}  // namespace
}  // namespace qx
