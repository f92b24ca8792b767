// The canvas on devices other than a plain image (a PDF writer, none at all), and
// paints cut to a clip that must show the pixels of the whole paint inside it.
#include "platform/canvas.h"

#include "qt_app.h"
#include "temp_dir.h"

#include <QFile>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace qx {
namespace {

constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kBlue = RGB(0, 0, 255);

TEST(DeviceTest, DrawsOntoAPdfWriterAtItsResolution) {
  test::App();
  test::TempDir dir;
  const QString path = QString::fromStdString((dir.path() / "sheet.pdf").string());
  {
    QPdfWriter pdf(path);
    pdf.setResolution(300);
    TCanvas canvas(&pdf);
    ASSERT_TRUE(canvas.IsActive());
    EXPECT_EQ(canvas.PixelsPerInch(), 300);
    const TPatternBrush pattern({0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF});
    canvas.SetBrushPattern(&pattern);
    canvas.SetTextColor(kRed);
    const TPoint area[] = {{100, 100}, {800, 120}, {500, 700}};
    canvas.Polygon(area, 3);
    canvas.SetPenMode(pmNotXor);  // not supported by the device: draws in copy mode
    canvas.SetPenWidth(15);
    canvas.SetBrushStyle(bsClear);
    canvas.Rectangle(50, 50, 1000, 1000);
    canvas.SetPenMode(pmCopy);
    canvas.SetFontName("TIMES NEW ROMAN CYR");
    canvas.SetFontSize(8);
    canvas.SetEscapement(900);
    canvas.TextOut(300, 300, std::string("\xCF\xF0\xE8\xEC\xE5\xF0"));  // "Пример"
    canvas.SetPixel(5, 5, clBlack);
    EXPECT_EQ(canvas.GetPixel(5, 5), clWhite);  // no pixels to read back from a printer
    canvas.End();
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(5).startsWith("%PDF"));
  EXPECT_GT(file.size(), 500);
}

TEST(DeviceTest, UnboundCanvasIgnoresDrawing) {
  TCanvas canvas;
  EXPECT_FALSE(canvas.IsActive());
  const TPoint line[] = {{0, 0}, {10, 10}};
  canvas.Polyline(line, 2);
  canvas.TextOut(0, 0, std::string("x"));
  canvas.SetPixel(0, 0, kRed);
  EXPECT_EQ(canvas.ClipBox(), TRect{});
  EXPECT_EQ(canvas.PixelsPerInch(), 96);
}

// The pixels of window where a paint of the whole and a clipped paint differ; adds to
// drawn those the whole paint did not leave white.
int DifferInside(const QImage& whole, const QImage& clipped, const TRect& window, int& drawn) {
  int differ = 0;
  for (int y = window.Top; y < window.Bottom; ++y)
    for (int x = window.Left; x < window.Right; ++x) {
      differ += whole.pixel(x, y) != clipped.pixel(x, y);
      drawn += whole.pixel(x, y) != qRgb(255, 255, 255);
    }
  return differ;
}

// A wide solid line is stroked only near the clip; inside the clip its pixels must be
// those of the whole line, whatever it does far away: turns back, runs round, repeats a
// point, or closes on itself inside.
TEST(CanvasClipTest, WideRoundLinesDrawTheWholeLinesPixelsInsideTheClip) {
  test::App();
  constexpr int kSize = 400;
  const TRect window{100, 100, 164, 164};
  struct Case {
    const char* what;
    std::vector<TPoint> points;
  };
  std::vector<Case> cases = {
      {"a zigzag through the window",
       {{0, 60}, {40, 200}, {80, 60}, {120, 200}, {160, 60}, {200, 200}, {240, 60}, {280, 200}, {390, 60}}},
      {"a hairpin whose tip is far", {{110, 130}, {390, 131}, {110, 133}, {112, 390}}},
      {"a ring round the window", {{30, 30}, {370, 30}, {370, 370}, {30, 370}, {30, 30}}},
      {"a ring closing in the window", {{130, 130}, {390, 135}, {390, 390}, {250, 390}, {130, 130}}},
      {"a ring closing far away", {{390, 390}, {130, 130}, {390, 135}, {390, 390}}},
      {"repeated points where it is cut",
       {{10, 300}, {60, 300}, {60, 300}, {60, 20}, {60, 20}, {132, 132}, {300, 20}, {300, 20}, {390, 390}}},
      {"sharp turns just outside the reach",
       {{132, 10}, {132, 80}, {136, 10}, {180, 84}, {60, 86}, {200, 120}, {150, 186}, {148, 390}}},
      {"one segment inside", {{120, 120}, {140, 150}}},
  };
  std::mt19937 random(18);
  std::uniform_int_distribution<int> coord(0, kSize - 1), length(3, 40), repeat(0, 7);
  for (int k = 0; k < 40; ++k) {
    Case c{"a random line", {}};
    const int n = length(random);
    for (int i = 0; i < n; ++i) {
      c.points.push_back({int16_t(coord(random)), int16_t(coord(random))});
      if (repeat(random) == 0) c.points.push_back(c.points.back());
    }
    if (k % 5 == 0) c.points.push_back(c.points.front());
    cases.push_back(std::move(c));
  }
  int drawn = 0;
  for (const double scale : {1.0, 1.5}) {
    for (const int width : {2, 3, 5, 8, 13}) {
      for (const TPenStyle style : {psSolid, psInsideFrame}) {
        for (const Case& c : cases) {
          SCOPED_TRACE(std::string(c.what) + ", width " + std::to_string(width) + ", scale " +
                       std::to_string(scale));
          auto draw = [&](QImage& image, bool clipped) {
            image.fill(Qt::white);
            TCanvas canvas(&image);
            canvas.SetDeviceScale(scale);
            canvas.SetOrigin(7, -5);
            if (clipped)
              canvas.SetClipRect(TRect{window.Left - 7, window.Top + 5, window.Right - 7, window.Bottom + 5});
            canvas.SetPenColor(clBlack);
            canvas.SetPenStyle(style);
            canvas.SetPenWidth(width);
            canvas.Polyline(c.points.data(), int(c.points.size()));
          };
          // The whole line: every point well inside a larger image.
          QImage whole(kSize + 200, kSize + 200, QImage::Format_RGB32), clipped = whole;
          draw(whole, false);
          draw(clipped, true);
          EXPECT_EQ(DifferInside(whole, clipped, window, drawn), 0);
        }
      }
    }
  }
  EXPECT_GT(drawn, 0);
}

// A large filled area inside the clip has the pixels of the whole area, however much of
// its outline lies above or below the clip's rows: wandering far up and back, crossing
// itself, running along just outside the rows, with solid, hatched and opaque fills.
TEST(CanvasClipTest, LargeAreasFillTheWholeAreasPixelsInsideTheClip) {
  test::App();
  constexpr int kSize = 400;
  const TRect window{60, 150, 340, 190};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coord(0, kSize - 1), count(64, 300), band(140, 200), side(0, 2);
  std::vector<std::vector<TPoint>> areas;
  for (int k = 0; k < 30; ++k) {
    std::vector<TPoint> area;
    const int n = count(random);
    for (int i = 0; i < n; ++i) {
      // Mostly far above or below, now and then near or inside the rows.
      const int s = side(random);
      const int y = s == 0 ? coord(random) % 140 : s == 1 ? 200 + coord(random) % 200 : band(random);
      area.push_back({int16_t(coord(random)), int16_t(y)});
    }
    areas.push_back(std::move(area));
  }
  // A comb whose teeth reach into the rows from above, and a ring just outside them.
  std::vector<TPoint> comb{{20, 10}};
  for (int x = 30; x < 380; x += 10) {
    comb.push_back({int16_t(x), 10});
    comb.push_back({int16_t(x), int16_t(x % 30 == 0 ? 170 : 147)});
    comb.push_back({int16_t(x + 5), int16_t(x % 30 == 0 ? 170 : 147)});
    comb.push_back({int16_t(x + 5), 10});
  }
  areas.push_back(comb);
  int drawn = 0;
  for (const TBrushStyle brush : {bsSolid, bsFDiagonal, bsCross}) {
    for (std::size_t k = 0; k < areas.size(); ++k) {
      SCOPED_TRACE("area " + std::to_string(k) + ", brush " + std::to_string(int(brush)));
      auto draw = [&](QImage& image, bool clipped) {
        image.fill(Qt::white);
        TCanvas canvas(&image);
        canvas.SetOrigin(7, -5);
        if (clipped)
          canvas.SetClipRect(TRect{window.Left - 7, window.Top + 5, window.Right - 7, window.Bottom + 5});
        canvas.SetPenStyle(psClear);
        canvas.SetBrushColor(kBlue);
        canvas.SetBrushStyle(brush);
        canvas.Polygon(areas[k].data(), int(areas[k].size()));
      };
      QImage whole(kSize + 200, kSize + 200, QImage::Format_RGB32), clipped = whole;
      draw(whole, false);
      draw(clipped, true);
      EXPECT_EQ(DifferInside(whole, clipped, window, drawn), 0);
    }
  }
  EXPECT_GT(drawn, 0);
}

}  // namespace
}  // namespace qx
