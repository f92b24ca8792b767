#include "platform/round_stroke.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <vector>

namespace qx {
namespace {

constexpr QRgb kPaper = 0xffffffff;

QImage Paper(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(kPaper);
  return image;
}

// Qt's own stroke of the line.
QImage Stroked(QSize size, const std::vector<QPoint>& line, int width, QPoint origin) {
  QImage image = Paper(size);
  QPainter p(&image);
  p.translate(origin);
  p.setPen(QPen(QColor(200, 30, 40), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(line.data(), int(line.size()));
  return image;
}

// The outline filled as the painter target fills it; null when the line is not taken.
QImage Filled(TRoundStroke& stroke, QSize size, const std::vector<QPoint>& line, int width, QPoint origin) {
  std::vector<QPointF> outline;
  if (!stroke.Outline(line.data(), int(line.size()), width, origin, size, outline)) return QImage();
  QImage image = Paper(size);
  QPainter p(&image);
  p.translate(origin);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 30, 40));
  p.drawPolygon(outline.data(), int(outline.size()), Qt::WindingFill);
  return image;
}

int DifferentPixels(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    const QRgb* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const QRgb* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) n += ra[x] != rb[x];
  }
  return n;
}

struct Case {
  const char* name;
  std::vector<QPoint> line;
  QPoint origin;
};

TEST(RoundStroke, FillsTheSamePixelsAsQtsStroke) {
  const QSize size(64, 48);
  const std::vector<Case> cases = {
      {"one segment", {{10, 10}, {50, 30}}, {0, 0}},
      {"axis steps", {{5, 5}, {40, 5}, {40, 40}, {10, 40}}, {0, 0}},
      {"zigzag", {{4, 30}, {10, 10}, {16, 30}, {22, 10}, {28, 30}, {34, 11}}, {0, 0}},
      {"straight run of collinear points", {{5, 5}, {15, 10}, {25, 15}, {45, 25}}, {0, 0}},
      {"turns back on itself", {{10, 20}, {40, 20}, {12, 21}}, {0, 0}},
      {"repeated points", {{10, 10}, {10, 10}, {30, 12}, {30, 12}, {31, 30}}, {0, 0}},
      {"segments shorter than the pen", {{20, 20}, {21, 20}, {21, 21}, {22, 23}, {20, 24}}, {0, 0}},
      {"a single short step", {{30, 30}, {31, 31}}, {0, 0}},
      {"over the device's edges", {{-3, 10}, {20, -2}, {66, 20}, {30, 49}, {-1, 47}}, {0, 0}},
      {"moved by the origin", {{100, 100}, {130, 90}, {140, 120}}, {-90, -80}},
      {"mostly off the device", {{-40, -40}, {-1, 3}, {70, -20}}, {0, 0}},
  };
  for (int width : {2, 3, 4, 5, 8, 15}) {
    TRoundStroke stroke;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", width " << width);
      const QImage filled = Filled(stroke, size, c.line, width, c.origin);
      ASSERT_FALSE(filled.isNull());
      EXPECT_EQ(DifferentPixels(filled, Stroked(size, c.line, width, c.origin)), 0);
    }
  }
}

// Random walks of short steps, as lines come out of a map of whole pixels, anywhere on
// or off a small device: every outline equals Qt's stroke, also when its joins come from
// the shapes kept for earlier lines.
TEST(RoundStroke, RandomLinesMatchQtsStroke) {
  const QSize size(96, 64);
  std::mt19937 random(18);
  std::uniform_int_distribution<int> step(-6, 6), start(-20, 110), points(2, 12);
  const int widths[] = {2, 3, 3, 4, 6, 9, 14};
  TRoundStroke stroke;
  int taken = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<QPoint> line{QPoint(start(random), start(random))};
    const int n = points(random);
    QPoint d;
    while (int(line.size()) < n) {
      // Now and then straight on, so that sides meet without a join and the next join
      // follows a run of several segments.
      if (line.size() < 2 || random() % 3 != 0) d = QPoint(step(random), step(random));
      line.push_back(line.back() + d);
    }
    const int width = widths[random() % std::size(widths)];
    const QPoint origin(step(random), step(random));
    const QImage filled = Filled(stroke, size, line, width, origin);
    if (filled.isNull()) continue;
    ++taken;
    const int diff = DifferentPixels(filled, Stroked(size, line, width, origin));
    ASSERT_EQ(diff, 0) << "round " << round << " width " << width;
  }
  EXPECT_GT(taken, 3000);
}

TEST(RoundStroke, LeavesToQtWhatItDoesNotTake) {
  TRoundStroke stroke;
  std::vector<QPointF> out;
  const QSize size(100, 100);
  const std::vector<QPoint> ring{{10, 10}, {50, 10}, {50, 50}, {10, 10}};
  const std::vector<QPoint> dot{{10, 10}, {10, 10}};
  const std::vector<QPoint> far{{10, 10}, {20000, 10}};
  const std::vector<QPoint> line{{10, 10}, {50, 10}};
  EXPECT_FALSE(stroke.Outline(ring.data(), int(ring.size()), 3, {}, size, out));
  EXPECT_FALSE(stroke.Outline(dot.data(), int(dot.size()), 3, {}, size, out));
  EXPECT_FALSE(stroke.Outline(far.data(), int(far.size()), 3, {}, size, out));
  EXPECT_FALSE(stroke.Outline(line.data(), int(line.size()), 1, {}, size, out));
  EXPECT_TRUE(stroke.Outline(line.data(), int(line.size()), 3, {}, size, out));
}

TEST(RoundStroke, FlattensAQuarterCircleWithinAQuarterPixel) {
  // A quarter of a circle of radius 10 as a cubic: the points lie on it to within the
  // flatness, and the last is the curve's end.
  const double k = 0.5522847498 * 10;
  std::vector<QPointF> out;
  TRoundStroke::Flatten({10, 0}, {10, k}, {k, 10}, {0, 10}, out);
  ASSERT_GT(out.size(), 2u);
  EXPECT_EQ(out.back(), QPointF(0, 10));
  for (const QPointF& p : out) EXPECT_NEAR(std::hypot(p.x(), p.y()), 10, 0.25);
}

}  // namespace
}  // namespace qx
