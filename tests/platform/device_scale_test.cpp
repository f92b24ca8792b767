// A canvas on a screen with more device pixels per pixel of the design (HiDPI):
// every pen, hatch and pattern pixel of the ratio-1 picture becomes a block.
#include "platform/canvas.h"
#include "platform/surface.h"

#include "qt_app.h"

#include <gtest/gtest.h>

#include <functional>

namespace qx {
namespace {

constexpr TColor kRed = RGB(255, 0, 0);

// The image and the canvas bound to it share a lifetime. The image is declared first, so it is
// built before Begin takes its address and is destroyed after the canvas. The ratio is set before
// Begin, so the canvas already has it when it is bound to the image.
struct Sheet {
  explicit Sheet(int side, double scale) : image(side, side, QImage::Format_RGB32) {
    test::App();
    image.fill(Qt::white);
    canvas.SetDeviceScale(scale);
    canvas.Begin(&image);
  }
  TColor At(int x, int y) const { return FromQRgb(image.pixel(x, y)); }
  QImage image;
  TCanvas canvas;
};

// The rows expected are the pen width, taken as at least 1, times the scale: width 0 at scale 2
// gives 2 rows, and width 3 at scale 2 gives 6.
struct PenCase {
  double scale;
  int width;
  int rows;  // device rows a horizontal line covers
};

class PenWidthTest : public ::testing::TestWithParam<PenCase> {};

TEST_P(PenWidthTest, AHorizontalLineCoversTheScaledWidth) {
  const PenCase c = GetParam();
  Sheet s(64, c.scale);
  s.canvas.SetPenColor(kRed);
  s.canvas.SetPenWidth(c.width);
  // Positions are already device pixels and are not multiplied by the ratio, only the pen is: at
  // scale 3 the line must still lie around row 32 of the 64.
  s.canvas.MoveTo(8, 32);
  s.canvas.LineTo(56, 32);
  int rows = 0;
  // Counts red pixels down column 32, the middle of the line from 8 to 56, so how the ends are
  // drawn has no effect on the count.
  for (int y = 0; y < 64; ++y) rows += s.At(32, y) == kRed;
  EXPECT_EQ(rows, c.rows);
}

INSTANTIATE_TEST_SUITE_P(Widths, PenWidthTest,
                         ::testing::Values(PenCase{1, 0, 1}, PenCase{1, 1, 1}, PenCase{1, 2, 2},
                                           PenCase{1, 3, 3}, PenCase{2, 0, 2}, PenCase{2, 1, 2},
                                           PenCase{2, 2, 4}, PenCase{2, 3, 6}, PenCase{3, 1, 3},
                                           PenCase{3, 2, 6}));

// Fills with one brush; pattern 0 bits in red.
using BrushSetter = std::function<void(TCanvas&)>;

// The name becomes the suffix of the test's name, so it must be unique and made of characters
// GoogleTest accepts there.
struct BrushCase {
  const char* name;
  BrushSetter set;
};

// The brush setter hands the canvas the address of this pattern, so it is static and outlives
// every sheet that uses it.
const TPatternBrush& Checker() {
  static const TPatternBrush pattern({0xF0, 0xE1, 0xC3, 0x87, 0x0F, 0x1E, 0x3C, 0x78});
  return pattern;
}

class BrushBlockTest : public ::testing::TestWithParam<BrushCase> {};

TEST_P(BrushBlockTest, EachPixelOfTheRatioOnePictureBecomesATwoByTwoBlock) {
  Sheet one(32, 1), two(64, 2);
  for (Sheet* s : {&one, &two}) {
    s->canvas.SetTextColor(kRed);
    GetParam().set(s->canvas);
    s->canvas.FillRect({0, 0, s->image.width(), s->image.height()});
  }
  // Halving with integer division maps a 2 by 2 block to one source pixel: (4, 6), (5, 6), (4, 7)
  // and (5, 7) are all compared with (2, 3).
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(two.At(x, y), one.At(x / 2, y / 2)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Brushes, BrushBlockTest,
                         ::testing::Values(BrushCase{"Pattern",
                                                     [](TCanvas& c) { c.SetBrushPattern(&Checker()); }},
                                           BrushCase{"Horizontal",
                                                     [](TCanvas& c) {
                                                       c.SetBrushColor(kRed);
                                                       c.SetBrushStyle(bsHorizontal);
                                                     }},
                                           BrushCase{"DiagCross",
                                                     [](TCanvas& c) {
                                                       c.SetBrushColor(kRed);
                                                       c.SetBrushStyle(bsDiagCross);
                                                     }},
                                           BrushCase{"Solid", [](TCanvas& c) { c.SetBrushColor(kRed); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceScaleTest, ASurfaceAtRatioTwoReportsTwiceThePixelsPerInchAndScalesItsCanvas) {
  test::App();
  TSurface s(QSize(40, 30), 96);
  s.Canvas().SetFontName("Arial");
  s.Canvas().SetFontSize(10);
  // Measured before the ratio changes, as the base of the later comparison, which allows 2 pixels
  // of difference.
  const int height1 = s.Canvas().TextHeight("A");
  s.SetDeviceScale(2);
  EXPECT_EQ(s.Size(), QSize(40, 30));  // the size stays in device pixels
  // 96 pixels per inch at ratio 1 become 96 * 2 = 192.
  EXPECT_EQ(s.Canvas().PixelsPerInch(), 192);
  EXPECT_EQ(s.Canvas().DeviceScale(), 2);
  EXPECT_EQ(s.InvalidRegion(), QRegion(0, 0, 40, 30));
  // Captions keep their physical size: twice the device pixels.
  EXPECT_NEAR(s.Canvas().TextHeight("A"), 2 * height1, 2);
  // Kept across a resize, which binds the canvas again.
  s.Resize(QSize(80, 60));
  EXPECT_EQ(s.Canvas().DeviceScale(), 2);
  EXPECT_EQ(s.Canvas().PixelsPerInch(), 192);
}

}  // namespace
}  // namespace qx
