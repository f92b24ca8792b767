#include "render/scale_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QImage>
#include <QPainter>

#include "qt_app.h"

namespace qx {
namespace {

TEST(ScaleBar, TheLengthIsRoundAndFillsAFifthToAQuarterOfTheWidth) {
  struct Case {
    double metresPerPixel;
    int width, maxPixels;
    double metres;
    const char* label;
  };
  const Case cases[] = {
      // A 1280-pixel view: at most 150 pixels.
      {10, 1280, 150, 1000, "1 км"},    // 100 px
      {13.4, 1280, 150, 2000, "2 км"},  // 149 px: 2 km is just in
      {13.4, 1280, 140, 1000, "1 км"},  // 2 km would be 149 px
      {3.3, 1280, 150, 200, "200 м"},   // 60.6 px: 500 m would be 151
      {1, 1280, 150, 100, "100 м"},
      {66.7, 1280, 150, 10000, "10 км"},  // 149.9 px
      {700, 1280, 150, 100000, "100 км"},
      {0.05, 1280, 150, 5, "5 м"},
      {0.01, 1280, 150, 1, "1 м"},
      // A narrow view: a quarter of its width.
      {10, 400, 150, 1000, "1 км"},  // 100 px of room, just filled
      {10, 200, 150, 500, "500 м"},  // 50 px of room
      // A printed sheet: 4 cm at 300 dpi, 1 : 25 000 is 2.1167 m a dot.
      {25000 * 0.0254 / 300, 2480, 472, 500, "500 м"},
      {100000 * 0.0254 / 300, 2480, 472, 2000, "2 км"},
      {10000 * 0.0254 / 300, 2480, 472, 200, "200 м"},
      {12, 160, 150, 200, "200 м"},  // 500 m would be 41.7 px of 40
      // The longest bar there is, short of its room.
      {1e6, 1280, 150, 5e7, "50 000 км"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const TScaleBar bar = ChooseScaleBar(c.metresPerPixel, c.width, c.maxPixels);
    ASSERT_TRUE(bar.Valid());
    EXPECT_DOUBLE_EQ(bar.Metres, c.metres);
    EXPECT_EQ(bar.Label, QString::fromUtf8(c.label));
    const int room = std::min(c.width / 4, c.maxPixels);
    EXPECT_LE(bar.Pixels, room);
    // The next round length would not fit: the bar is never less than 2/5 of its room.
    if (c.metres < 5e7) {
      EXPECT_GE(bar.Pixels * 5, room * 2 - 5);
    }
    EXPECT_NEAR(bar.Pixels, c.metres / c.metresPerPixel, 0.5);
  }
}

TEST(ScaleBar, NoBarWithoutAScaleOrRoom) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    double metresPerPixel;
    int width, maxPixels;
  };
  const Case cases[] = {
      {0, 1280, 150}, {-3, 1280, 150}, {nan, 1280, 150}, {inf, 1280, 150},  {10, 0, 150},
      {10, 3, 150},   {10, -400, 150}, {10, 1280, 0},    {0.001, 1280, 150}};  // not even a metre fits
  for (const Case& c : cases) {
    const TScaleBar bar = ChooseScaleBar(c.metresPerPixel, c.width, c.maxPixels);
    EXPECT_FALSE(bar.Valid()) << c.metresPerPixel << " " << c.width << " " << c.maxPixels;
    EXPECT_TRUE(ScaleBarBox(bar, TScaleBarStyle{}).isEmpty());
  }
  // However far away, the longest bar there is.
  EXPECT_DOUBLE_EQ(ChooseScaleBar(1e12, 1280, 150).Metres, 5e7);
}

TEST(ScaleBar, NumbersAndLabelsAreWrittenTheRussianWay) {
  EXPECT_EQ(GroupedNumber(0), "0");
  EXPECT_EQ(GroupedNumber(999), "999");
  EXPECT_EQ(GroupedNumber(1000), "1 000");
  EXPECT_EQ(GroupedNumber(25000), "25 000");
  EXPECT_EQ(GroupedNumber(1234567), "1 234 567");
  EXPECT_EQ(GroupedNumber(-25000), "-25 000");
  EXPECT_EQ(GroupedNumber(std::numeric_limits<long long>::min()), "-9 223 372 036 854 775 808");
  EXPECT_EQ(ScaleBarLabel(1), QString::fromUtf8("1 м"));
  EXPECT_EQ(ScaleBarLabel(500), QString::fromUtf8("500 м"));
  EXPECT_EQ(ScaleBarLabel(1000), QString::fromUtf8("1 км"));
  EXPECT_EQ(ScaleBarLabel(20000), QString::fromUtf8("20 км"));
  EXPECT_EQ(ScaleBarLabel(1e7), QString::fromUtf8("10 000 км"));
}

// The bar is drawn inside its box: black and white along its length, the label's ink
// above it, nothing outside.
TEST(ScaleBar, TheBarIsDrawnInsideItsBox) {
  test::App();
  QImage image(300, 100, QImage::Format_RGB32);
  image.fill(QColor(200, 0, 0));
  const TScaleBar bar = ChooseScaleBar(10, 1280, 150);
  ASSERT_EQ(bar.Pixels, 100);
  const TScaleBarStyle style;
  {
    QPainter painter(&image);
    DrawScaleBar(painter, bar, style, QPoint(20, 90));
  }
  const QRect box = ScaleBarBox(bar, style, &image).translated(20, 90);
  EXPECT_EQ(box.bottom(), 89);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!box.contains(x, y)) {
        ASSERT_EQ(image.pixel(x, y), QColor(200, 0, 0).rgb()) << x << "," << y;
      }
  // The bar's middle row: black for its first half, then white up to its black end.
  const int row = box.bottom() - style.Halo - style.BarHeight / 2;
  const int left = box.left() + style.Halo;
  auto grey = [&](int x) { return qGray(image.pixel(x, row)); };
  EXPECT_EQ(grey(left - 1), 255);  // the halo
  for (int x = left; x < left + 50; ++x) EXPECT_EQ(grey(x), 0) << x;
  for (int x = left + 51; x < left + 99; ++x) EXPECT_EQ(grey(x), 255) << x;
  EXPECT_EQ(grey(left + 99), 0);
  EXPECT_EQ(grey(left + 100), 255);  // the halo again
  // The label's ink lies above the bar.
  int labelInk = 0;
  for (int y = box.top(); y < row - style.BarHeight; ++y)
    for (int x = box.left(); x <= box.right(); ++x) labelInk += qGray(image.pixel(x, y)) < 100;
  EXPECT_GT(labelInk, 20);
}

}  // namespace
}  // namespace qx
