#include "platform/dashes.h"
#include "platform/canvas.h"

#include "qt_app.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qx {
namespace {

constexpr QSize kDevice(240, 180);
constexpr TColor kInk = RGB(20, 60, 200);

QImage Paper() {
  QImage image(kDevice, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// The pattern of each broken style in pen widths, as the canvas gives it to Qt.
QList<qreal> Pattern(TPenStyle style) {
  switch (style) {
    case psDash: return {3, 1};
    case psDot: return {1, 1};
    case psDashDot: return {3, 1, 1, 1};
    default: return {3, 1, 1, 1, 1, 1};
  }
}

// The device's rows but the first: a clip that leaves the canvas its own dashes to cut
// (a clip of every row is left to Qt), with nearly the whole line in it.
constexpr TRect kAllButTheFirstRow{0, 1, kDevice.width(), kDevice.height()};

// Qt dashing and stroking the whole line itself, left open as after a solid polyline,
// within `clip` (device pixels).
QImage QtDashed(const std::vector<TPoint>& line, TPenStyle style, int width, QPoint origin,
                const TRect& clip = kAllButTheFirstRow) {
  QImage image = Paper();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setClipRect(clip.ToQRect());
  p.translate(origin);
  const QPoint far(-64 - origin.x(), -64 - origin.y());
  const QPoint settle[3] = {far, far + QPoint(4, 0), far + QPoint(0, 4)};
  p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  p.drawPolyline(settle, 3);
  QPen pen(QColor(20, 60, 200), width);
  pen.setDashPattern(Pattern(style));
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  std::vector<QPoint> points;
  for (const TPoint& t : line) points.emplace_back(t.x, t.y);
  p.drawPolyline(points.data(), int(points.size()));
  return image;
}

// The canvas's stroke of the line within `clip` (device pixels).
QImage CanvasDashed(const std::vector<TPoint>& line, TPenStyle style, int width, QPoint origin,
                    const TRect& clip = kAllButTheFirstRow) {
  QImage image = Paper();
  TCanvas c(&image);
  c.SetOrigin(origin.x(), origin.y());
  c.SetClipRect(TRect{clip.Left - origin.x(), clip.Top - origin.y(), clip.Right - origin.x(),
                      clip.Bottom - origin.y()});
  c.SetPenColor(kInk);
  c.SetPenStyle(style);
  c.SetPenWidth(width);
  c.SetBrushStyle(bsClear);
  c.Polyline(line.data(), int(line.size()));
  c.End();
  return image;
}

QImage Rows(const QImage& image, int top, int bottom) {
  return image.copy(0, top, image.width(), bottom - top);
}

struct LineCase {
  const char* what;
  std::vector<TPoint> line;
  QPoint origin;
};

// Lines whose dashes fall where a slip in the walk would show: on and off the device (Qt
// skips the pattern over segments it cannot see in its own way), through sharp turns,
// along the device's edges, and lines of one segment (which Qt would rasterize as lines
// if nothing else was in the path).
const std::vector<LineCase>& Cases() {
  static const std::vector<LineCase> cases = {
      {"one segment", {{10, 20}, {230, 160}}, {0, 0}},
      {"zigzag across the device", {{5, 5}, {230, 40}, {8, 90}, {235, 120}, {12, 170}}, {0, 0}},
      {"out of the device and back",
       {{20, 90}, {-300, 100}, {-320, -400}, {600, -380}, {580, 700}, {120, 95}},
       {0, 0}},
      {"hairpins", {{30, 30}, {200, 32}, {31, 35}, {202, 40}, {29, 44}}, {0, 0}},
      {"along the edges", {{0, 0}, {239, 0}, {239, 179}, {0, 179}, {0, 1}}, {0, 0}},
      {"shifted by the origin", {{-40, -30}, {150, 60}, {-20, 120}, {180, 200}}, {37, 21}},
      {"short steps",
       {{50, 50}, {51, 52}, {53, 52}, {54, 55}, {58, 55}, {58, 60}, {63, 61}, {70, 70}},
       {0, 0}},
  };
  return cases;
}

TEST(Dashes, BrokenLinesStrokeAsQtStrokesThem) {
  test::App();
  for (const LineCase& c : Cases())
    for (TPenStyle style : {psDash, psDot, psDashDot, psDashDotDot})
      for (int width : {2, 3, 5, 8, 13})
        EXPECT_EQ(CanvasDashed(c.line, style, width, c.origin), QtDashed(c.line, style, width, c.origin))
            << c.what << ", style " << style << ", width " << width;
}

TEST(Dashes, RandomLinesStrokeAsQtStrokesThem) {
  test::App();
  std::mt19937 random(1251);
  std::uniform_int_distribution<int> coordinate(-150, 400), count(2, 12), width(2, 11),
      style(psDash, psDashDotDot);
  for (int round = 0; round < 300; ++round) {
    std::vector<TPoint> line(std::size_t(count(random)));
    for (TPoint& p : line)
      p = {std::int16_t(coordinate(random) * 240 / 400), std::int16_t(coordinate(random) * 180 / 400)};
    const TPenStyle s = TPenStyle(style(random));
    const int w = width(random);
    ASSERT_EQ(CanvasDashed(line, s, w, {0, 0}), QtDashed(line, s, w, {0, 0})) << "round " << round;
  }
}

// A band of rows draws only the dashes that reach it, and its rows come out as Qt's
// stroke of the whole line; rows outside it stay blank.
TEST(Dashes, AClipOfRowsDrawsItsRowsAsTheWholeLine) {
  test::App();
  for (const LineCase& c : Cases())
    for (int width : {2, 6})
      for (int top : {0, 13, 64, 97, 150}) {
        const int bottom = std::min(kDevice.height(), top + 29);
        const QImage whole =
            QtDashed(c.line, psDashDot, width, c.origin, TRect{0, 0, kDevice.width(), kDevice.height()});
        const QImage band =
            CanvasDashed(c.line, psDashDot, width, c.origin, TRect{0, top, kDevice.width(), bottom});
        EXPECT_EQ(Rows(band, top, bottom), Rows(whole, top, bottom))
            << c.what << ", rows " << top << "-" << bottom;
        if (top > 0) {
          EXPECT_EQ(Rows(band, 0, top), Rows(Paper(), 0, top)) << c.what;
        }
      }
}

// A dash that closes on itself (a ring as long as one dash) is a figure Qt strokes
// otherwise; such lines and patterns of nothing are left to Qt.
TEST(Dashes, LinesTheCutCannotTakeAreLeftToQt) {
  TDashes dashes;
  const QRectF device(0, 0, 240, 180);
  const QPoint ring[] = {{50, 50}, {53, 50}, {53, 53}, {50, 53}, {50, 50}, {120, 50}};
  EXPECT_FALSE(dashes.Cut(ring, 6, 4, {3, 1}, device));
  const QPoint line[] = {{10, 10}, {200, 10}};
  EXPECT_FALSE(dashes.Cut(line, 2, 4, {0, 0}, device));
  EXPECT_FALSE(dashes.Cut(line, 1, 4, {3, 1}, device));
  EXPECT_FALSE(dashes.Cut(nullptr, 2, 4, {3, 1}, device));
  ASSERT_TRUE(dashes.Cut(line, 2, 4, {3, 1}, device));
  // 190 pixels of 12-pixel dashes and 4-pixel gaps.
  EXPECT_EQ(dashes.Count(), 12);
  test::App();
  const std::vector<TPoint> ringLine = {{50, 50}, {53, 50}, {53, 53}, {50, 53}, {50, 50}, {120, 50}};
  EXPECT_EQ(CanvasDashed(ringLine, psDash, 4, {0, 0}), QtDashed(ringLine, psDash, 4, {0, 0}));
}

}  // namespace
}  // namespace qx
