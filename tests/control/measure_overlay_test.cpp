// The measuring figure over the map: the lengths in words, the overlay's coming and going,
// and its line drawn thick over the map without touching the map's picture.
#include "control/measure_overlay.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QMenu>

#include "control/status_output.h"
#include "map_control_fixture.h"
#include "view/map_view.h"

namespace qx {
namespace {

TEST(MeasureReadout, LengthsInWords) {
  struct Case {
    int points;
    double total, last;
    const char* text;
  } const cases[] = {
      {0, 0, 0, "Расстояние: щёлкните начальную точку"},
      {1, 230, 230, "Длина: 230 м, последний отрезок: 230 м"},
      {3, 1240, 230.4, "Длина: 1,24 км, последний отрезок: 230 м"},
      {2, 999.6, 0, "Длина: 1,00 км, последний отрезок: 0 м"},  // rounds to a kilometre
      {2, 999.4, 12.5, "Длина: 999 м, последний отрезок: 13 м"},
      {2, 123456.7, 1000, "Длина: 123,46 км, последний отрезок: 1,00 км"},
      {2, -5, std::nan(""), "Длина: 0 м, последний отрезок: 0 м"},  // nothing odd is shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MeasureReadout(c.points, c.total, c.last), QString::fromUtf8(c.text));
  }
}

// Sheet 0 fills the 100 x 100 window at 10 m a pixel; the overlay lies over its window.
struct OverlayFixture {
  OverlayFixture() {
    QLocale::setDefault(QLocale::c());
    f.view.PopupMenu = &popup;
    f.ShowSheet0();
    out.SetMapControl(&f.control);
    widget = f.view.CreateWidget(nullptr);
    widget->resize(100, 100);
    overlay = new TMeasureOverlay(out, *widget);
    widget->show();
    f.view.Redraw();
  }
  ~OverlayFixture() {
    out.SetMapControl(nullptr);
    delete widget;
  }
  void Click(int x, int y) {
    f.control.ViewMouseMove(0, x, y);
    f.control.ViewMouseDown(mbLeft, ssLeft, x, y);
    f.control.ViewMouseUp(mbLeft, 0, x, y);
  }
  test::ControlFixture f;
  QMenu popup;
  TMapControlOutput out;
  QWidget* widget = nullptr;
  TMeasureOverlay* overlay = nullptr;
};

TEST(MeasureOverlay, ShowsTheFigureAndItsLengthsWhileMeasuring) {
  OverlayFixture o;
  EXPECT_FALSE(o.overlay->isVisible());
  o.out.ToggleMeasure();
  ASSERT_EQ(o.out.OutputMode(), omMeasure);
  EXPECT_TRUE(o.overlay->isVisible());
  EXPECT_EQ(o.overlay->geometry(), o.widget->rect());
  EXPECT_EQ(o.overlay->Readout(), QString::fromUtf8("Расстояние: щёлкните начальную точку"));
  // 400 m east, then the pointer 300 m north of the second point.
  o.Click(20, 50);
  o.Click(60, 50);
  o.f.control.ViewMouseMove(0, 60, 20);
  EXPECT_EQ(o.overlay->Readout(), QString::fromUtf8("Длина: 700 м, последний отрезок: 300 м"));
  const QImage picture = o.f.view.Surface().Image().copy();
  const QImage seen = o.widget->grab().toImage();
  // The line is three pixels wide, beside the hairline too, in a light halo.
  for (int row : {49, 50, 51}) {
    const QColor line = seen.pixelColor(40, row);
    EXPECT_GT(line.red(), 150) << row;
    EXPECT_LT(line.green(), 60) << row;
  }
  EXPECT_GT(seen.pixelColor(40, 53).green(), 200) << "halo";
  // A mark on each point.
  EXPECT_EQ(seen.pixelColor(20, 50), QColor(Qt::white));
  EXPECT_EQ(seen.pixelColor(60, 50), QColor(Qt::white));
  // The map's own picture holds no more than the hairline it always had.
  EXPECT_TRUE(o.f.view.Surface().Image() == picture);
  o.out.ToggleMeasure();
  EXPECT_FALSE(o.overlay->isVisible());
  EXPECT_TRUE(o.overlay->Readout().isEmpty());
  // The window grows: the overlay with it.
  o.widget->resize(150, 120);
  EXPECT_EQ(o.overlay->geometry(), o.widget->rect());
}

}  // namespace
}  // namespace qx
