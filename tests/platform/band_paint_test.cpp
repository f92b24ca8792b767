// Drawing shared out among threads by bands of rows: the same picture as drawing alone,
// and a stopped or failing drawing leaves no band behind.
#include "platform/band_paint.h"

#include "band_scene.h"
#include "qt_app.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <vector>

namespace qx {
namespace {

using test::DrawScene;

QImage Paint(int threads, int figures, const std::function<bool()>& keepGoing, bool* finished = nullptr) {
  QImage image(333, 517, QImage::Format_RGB32);
  image.fill(Qt::white);
  TCanvas canvas(&image);
  canvas.SetClipRect(TRect{3, 5, 330, 512});
  TBandPainter bands;
  bands.SetThreads(threads);
  const bool done = bands.Paint(
      canvas, [&] { DrawScene(canvas, 333, 517, figures); }, keepGoing);
  if (finished) *finished = done;
  EXPECT_FALSE(canvas.Recording());
  canvas.End();
  return image;
}

TEST(BandPaint, SamePictureOnAnyNumberOfThreads) {
  test::App();
  const QImage alone = Paint(1, 300, [] { return true; });
  for (int threads : {2, 5, 16}) {
    bool finished = false;
    EXPECT_EQ(Paint(
                  threads, 300, [] { return true; }, &finished),
              alone)
        << threads << " threads";
    EXPECT_TRUE(finished);
  }
}

// Long wide broken lines winding up and down through every band, some coming in from far
// outside the image in many short steps (where Qt moves the dash pattern along in its own
// way): every band must show the dashes where the whole line has them, with the same joins
// at the bends.
void DrawLongBrokenLines(TCanvas& c) {
  for (int line = 0; line < 8; ++line) {
    std::vector<TPoint> pts;
    if (line % 2)
      for (int i = 0; i < 200; ++i)
        pts.push_back(TPoint{std::int16_t(-2000 + 5 * i), std::int16_t(-3000 + 12 * i + line)});
    for (int i = 0; i < 160; ++i) {
      const int x = 10 + (i * (7 + line)) % 310;
      const int y = 260 + int(240 * std::sin(i * (0.05 + 0.013 * line) + line)) + (i * 13 % 7);
      pts.push_back(TPoint{std::int16_t(x), std::int16_t(y)});
    }
    c.SetPenStyle(TPenStyle(psDash + line % 4));
    c.SetPenWidth(2 + line % 3);
    c.SetPenColor(RGB(std::uint8_t(30 * line), 20, std::uint8_t(200 - 20 * line)));
    c.SetBrushStyle(bsClear);
    c.Polyline(pts.data(), int(pts.size()));
  }
}

// Draws `draw` on a 333 x 517 image alone and on each of threadCounts threads: the bands must
// give the picture drawn alone.
void ExpectSameBanded(const std::function<void(TCanvas&)>& draw, const char* what,
                      std::initializer_list<int> threadCounts = {3, 16}) {
  auto paint = [&](int threads) {
    QImage image(333, 517, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    canvas.SetClipRect(TRect{3, 5, 330, 512});
    TBandPainter bands;
    bands.SetThreads(threads);
    EXPECT_TRUE(bands.Paint(
        canvas, [&] { draw(canvas); }, [] { return true; }));
    canvas.End();
    return image;
  };
  const QImage alone = paint(1);
  for (int threads : threadCounts) EXPECT_EQ(paint(threads), alone) << what << ", " << threads << " threads";
}

TEST(BandPaint, LongBrokenLinesDashAsAWhole) {
  test::App();
  ExpectSameBanded([](TCanvas& canvas) { DrawLongBrokenLines(canvas); }, "long broken lines", {2, 7, 16});
}

// Every pen style at every width of the map's pens (the thin ones Qt's cosmetic pen,
// whose dashes must not depend on the band either), over a clear brush and over one that
// paints the gaps, along lines that bend on band edges, turn back, repeat points, close
// on themselves and come in from far off the image.
TEST(BandPaint, EveryLineDrawsTheSameInBands) {
  test::App();
  struct Line {
    const char* what;
    std::vector<TPoint> points;
  };
  const std::vector<Line> lines = {
      {"a zigzag over the band edges", {{10, 20}, {300, 60}, {20, 140}, {310, 200}, {40, 300}, {320, 480}}},
      {"a hairpin across an edge", {{50, 40}, {60, 400}, {70, 40}}},
      {"repeated points", {{100, 100}, {100, 100}, {200, 170}, {200, 170}, {120, 330}}},
      {"a ring", {{30, 30}, {300, 30}, {300, 490}, {30, 490}, {30, 30}}},
      {"from far off the image", {{-30000, -29000}, {-5, 200}, {150, 210}, {32000, 31000}}},
      {"steps of a pixel", {{160, 60}, {161, 61}, {161, 62}, {162, 63}, {162, 64}, {163, 65}, {170, 300}}},
  };
  for (const Line& line : lines)
    ExpectSameBanded(
        [&](TCanvas& c) {
          for (int width = 0; width <= 14; ++width)
            for (TPenStyle style : {psSolid, psDash, psDot, psDashDot, psDashDotDot}) {
              c.SetPenStyle(style);
              c.SetPenWidth(width);
              c.SetPenColor(RGB(std::uint8_t(17 * width), std::uint8_t(40 * style), 90));
              if (width % 3 == 0)
                c.SetBrushColor(RGB(250, 240, std::uint8_t(10 * width)));
              else
                c.SetBrushStyle(bsClear);
              std::vector<TPoint> shifted = line.points;
              for (TPoint& p : shifted) p.x = std::int16_t(p.x + width + 3 * style);
              c.Polyline(shifted.data(), int(shifted.size()));
            }
        },
        line.what);
}

// Random wide and thin lines of every style; the thin ones are Qt's cosmetic pen, whose
// dashes must not depend on the band either.
TEST(BandPaint, RandomLinesDrawTheSameInBands) {
  test::App();
  ExpectSameBanded(
      [](TCanvas& c) {
        std::mt19937 random(9);
        std::uniform_int_distribution<int> x(-400, 730), y(-400, 900), step(-60, 60), width(0, 14),
            style(0, 4), far(-32000, 32000);
        for (int line = 0; line < 120; ++line) {
          std::vector<TPoint> points{{std::int16_t(x(random)), std::int16_t(y(random))}};
          if (line % 5 == 0) points[0] = TPoint{std::int16_t(far(random)), std::int16_t(far(random))};
          for (int k = 0; k < 30; ++k) {
            const TPoint& last = points.back();
            points.push_back(TPoint{std::int16_t(std::clamp(last.x + step(random), -32000, 32000)),
                                    std::int16_t(std::clamp(last.y + step(random), -32000, 32000))});
          }
          c.SetPenStyle(TPenStyle(style(random)));
          c.SetPenWidth(width(random));
          c.SetPenColor(RGB(std::uint8_t(line * 2), 30, std::uint8_t(250 - line)));
          c.SetBrushStyle(bsClear);
          c.Polyline(points.data(), int(points.size()));
        }
      },
      "random lines");
}

// Lettering laid out by measuring its words as it is recorded (as the map places its
// captions, each where the ones before it leave room): the measures are those of the
// canvas drawing alone, so the bands draw every word where one thread does.
TEST(BandPaint, TextLaidOutByItsMeasuresWhileRecordingLandsAsAlone) {
  test::App();
  auto paint = [](int threads) {
    QImage image(333, 517, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    TBandPainter bands;
    bands.SetThreads(threads);
    std::vector<int> widths;
    EXPECT_TRUE(bands.Paint(
        canvas,
        [&] {
          int x = 0, y = 0, line = 0;
          for (int i = 0; i < 120; ++i) {
            canvas.SetFontName(i % 2 ? "TIMES NEW ROMAN CYR" : "Arial CYR");
            canvas.SetFontSize(7 + i % 13);
            canvas.SetFontStyle(i % 3 ? fsBold : fsItalic);
            canvas.SetTextAlign(TA_LEFT | TA_TOP);
            canvas.SetBrushStyle(bsClear);
            const std::string word = "\xD1\xEB\xEE\xE2\xEE" + std::to_string(i);
            const QSize extent = canvas.TextExtent(word);
            widths.push_back(extent.width());
            if (x + extent.width() > 333) {
              x = 0;
              y += line;
              line = 0;
            }
            canvas.TextOut(x, y, word);
            x += extent.width() + 1;
            line = std::max(line, extent.height());
          }
        },
        [] { return true; }));
    canvas.End();
    return std::pair{image, widths};
  };
  const auto alone = paint(1);
  for (int threads : {3, 8}) {
    const auto banded = paint(threads);
    EXPECT_EQ(banded.second, alone.second) << threads << " threads";
    EXPECT_EQ(banded.first, alone.first) << threads << " threads";
  }
}

// Later paints of the same rows move the band edges towards equal work; the picture
// stays the same.
TEST(BandPaint, RepeatedPaintsWithMovedBandEdgesKeepThePicture) {
  test::App();
  QImage image(333, 517, QImage::Format_RGB32);
  TCanvas canvas(&image);
  canvas.SetClipRect(TRect{3, 5, 330, 512});
  TBandPainter bands;
  bands.SetThreads(5);
  for (int paint = 0; paint < 4; ++paint) {
    image.fill(Qt::white);
    // Crowded at the top: the work is far from even over the rows.
    EXPECT_TRUE(bands.Paint(
        canvas,
        [&] {
          DrawScene(canvas, 333, 517, 300);
          DrawScene(canvas, 333, 60, 600);
        },
        [] { return true; }));
    QImage expected(333, 517, QImage::Format_RGB32);
    expected.fill(Qt::white);
    TCanvas direct(&expected);
    direct.SetClipRect(TRect{3, 5, 330, 512});
    DrawScene(direct, 333, 517, 300);
    DrawScene(direct, 333, 60, 600);
    direct.End();
    EXPECT_EQ(image, expected) << "paint " << paint;
  }
  canvas.End();
}

TEST(BandPaint, TooFewRowsOrNoImageDrawStraightOntoTheCanvas) {
  test::App();
  TBandPainter bands;
  bands.SetThreads(8);
  QImage image(200, 40, QImage::Format_RGB32);
  TCanvas canvas(&image);
  EXPECT_EQ(bands.BandsFor(canvas), 1);  // 40 rows: one band's worth
  canvas.SetClipRect(TRect{0, 0, 200, 20});
  EXPECT_EQ(bands.BandsFor(canvas), 1);
  canvas.End();
  QImage tall(200, 400, QImage::Format_RGB32);
  canvas.Begin(&tall);
  EXPECT_EQ(bands.BandsFor(canvas), 8);
  canvas.End();
  TCanvas unbound;
  EXPECT_EQ(bands.BandsFor(unbound), 1);
}

TEST(BandPaint, StoppingEndsEveryBandAndTheNextPaintIsWhole) {
  test::App();
  TBandPainter bands;
  bands.SetThreads(4);
  QImage image(333, 517, QImage::Format_RGB32);
  image.fill(Qt::white);
  TCanvas canvas(&image);
  // Asked to stop at once: whether or not the bands were quicker, none is left drawing.
  bands.Paint(
      canvas, [&] { DrawScene(canvas, 333, 517, 4000); }, [] { return false; });
  EXPECT_FALSE(canvas.Recording());
  image.fill(Qt::white);
  EXPECT_TRUE(bands.Paint(
      canvas, [&] { DrawScene(canvas, 333, 517, 300); }, [] { return true; }));
  canvas.End();
  QImage alone(333, 517, QImage::Format_RGB32);
  alone.fill(Qt::white);
  canvas.Begin(&alone);
  DrawScene(canvas, 333, 517, 300);
  canvas.End();
  EXPECT_EQ(image, alone);
}

// While the bands wait for the drawing, the interface thread may need Qt's pool itself
// (Qt's raster engine fills large figures of another window's picture there): as many
// bands as the pool has threads must not leave it without one.
TEST(BandPaint, ThePoolStillServesTheInterfaceThreadWhileEveryThreadIsABand) {
  test::App();
  QThreadPool* pool = QThreadPool::globalInstance();
  TBandPainter bands;
  bands.SetThreads(pool->maxThreadCount());
  QImage image(300, 32 * pool->maxThreadCount(), QImage::Format_RGB32);
  TCanvas canvas(&image);
  bool ran = false;
  EXPECT_TRUE(bands.Paint(
      canvas,
      [&] {
        DrawScene(canvas, 300, image.height(), 50);
        QSemaphore done;
        pool->start([&] {
          ran = true;
          done.release();
        });
        done.acquire();
        DrawScene(canvas, 300, image.height(), 50);
      },
      [] { return true; }));
  EXPECT_TRUE(ran);
  canvas.End();
}

TEST(BandPaint, AFailingDrawingStopsTheBandsAndPassesOn) {
  test::App();
  TBandPainter bands;
  bands.SetThreads(4);
  QImage image(300, 400, QImage::Format_RGB32);
  TCanvas canvas(&image);
  EXPECT_THROW(bands.Paint(
                   canvas,
                   [&] {
                     DrawScene(canvas, 300, 400, 500);
                     throw std::runtime_error("map file vanished");
                   },
                   [] { return true; }),
               std::runtime_error);
  EXPECT_FALSE(canvas.Recording());
  // The canvas draws straight on again.
  canvas.SetPixel(1, 1, RGB(1, 2, 3));
  EXPECT_EQ(canvas.GetPixel(1, 1), RGB(1, 2, 3));
}

}  // namespace
}  // namespace qx
