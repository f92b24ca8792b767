// The outline of a wide line: it covers what lies within half the width of the line
// (less the arcs' tolerance) and nothing beyond it, at bends, hairpins, repeated points,
// rings and coordinates far off the device; a clip changes nothing inside it.
#include "platform/round_stroke.h"

#include "qt_app.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace qx {
namespace {

constexpr QSize kDevice(160, 120);
constexpr QRgb kInk = 0xff1040c0;

QRectF DeviceRect() { return QRectF(0, 0, kDevice.width(), kDevice.height()); }

QImage Fill(const QPainterPath& path, const QRect& clip = QRect(QPoint(0, 0), kDevice)) {
  QImage image(kDevice, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setClipRect(clip);
  p.fillPath(path, QColor(kInk));
  return image;
}

QPainterPath Outline(TRoundStroke& stroke, const std::vector<QPointF>& line, double width,
                     TRoundStroke::Ends ends, const QRectF& clip = DeviceRect()) {
  QPainterPath path;
  stroke.Begin(width, DeviceRect(), clip, path);
  stroke.Add(line.data(), int(line.size()), ends);
  return path;
}

double DistanceToSegment(QPointF p, QPointF a, QPointF b, double* along = nullptr) {
  const QPointF d = b - a;
  const double length2 = d.x() * d.x() + d.y() * d.y();
  double t = length2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / length2 : 0;
  if (along) *along = t;
  t = std::clamp(t, 0.0, 1.0);
  const QPointF q = a + d * t - p;
  return std::hypot(q.x(), q.y());
}

double DistanceToLine(QPointF p, const std::vector<QPointF>& line) {
  double best = std::hypot(p.x() - line[0].x(), p.y() - line[0].y());
  for (std::size_t k = 1; k < line.size(); ++k)
    best = std::min(best, DistanceToSegment(p, line[k - 1], line[k]));
  return best;
}

// Pixels whose centre lies within half the width less the tolerance (with a little to
// spare for where a centre falls on an edge) that are left white, and pixels beyond
// half the width that are painted.
struct Faults {
  int holes = 0, spills = 0;
};
Faults CheckRoundCoverage(const QImage& image, const std::vector<QPointF>& line, double width) {
  Faults f;
  const double r = width / 2;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const double d = DistanceToLine(QPointF(x + 0.5, y + 0.5), line);
      const bool painted = image.pixel(x, y) == kInk;
      f.holes += !painted && d < r - TRoundStroke::kTolerance - 0.02;
      f.spills += painted && d > r + 0.02;
    }
  return f;
}

struct Case {
  const char* what;
  std::vector<QPointF> line;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"two points", {{20, 30}, {130, 70}}},
      {"level and upright", {{10, 20}, {150, 20}, {150, 100}}},
      {"a zigzag of sharp bends", {{10, 10}, {40, 100}, {50, 12}, {80, 105}, {84, 10}, {150, 60}}},
      {"a hairpin", {{20, 40}, {140, 40}, {20, 40}}},
      {"a hairpin slightly off", {{20, 60}, {140, 61}, {20, 62}}},
      {"repeated and zero-length steps",
       {{30, 30}, {30, 30}, {60, 50}, {60, 50}, {60, 50}, {90, 30}, {90, 30}}},
      {"short steps of a pixel",
       {{50, 50}, {51, 50}, {52, 51}, {52, 52}, {51, 53}, {50, 53}, {49, 52}, {70, 90}}},
      {"a closed ring", {{30, 20}, {130, 20}, {130, 100}, {30, 100}, {30, 20}}},
      {"a ring of a triangle", {{80, 10}, {150, 110}, {10, 110}, {80, 10}}},
      {"far off the device across it", {{-3000000, -2000000}, {80, 60}, {5000000, 700000}}},
      {"a dot", {{70, 70}}},
      {"a dot of repeated points", {{70, 70}, {70, 70}, {70, 70}}},
  };
  return cases;
}

TEST(RoundStroke, CoversEveryPixelWithinHalfTheWidthAndNoneBeyond) {
  test::App();
  TRoundStroke stroke;
  for (const Case& c : Cases())
    for (int width = 2; width <= 14; ++width) {
      const QImage image = Fill(Outline(stroke, c.line, width, TRoundStroke::Ends::Round));
      const Faults f = CheckRoundCoverage(image, c.line, width);
      EXPECT_EQ(f.holes, 0) << c.what << ", width " << width;
      EXPECT_EQ(f.spills, 0) << c.what << ", width " << width;
    }
}

TEST(RoundStroke, RandomWalksCoverTheirReach) {
  test::App();
  std::mt19937 random(11);
  std::uniform_int_distribution<int> x(-40, 200), y(-40, 160), step(-6, 6), length(2, 60), width(2, 14);
  TRoundStroke stroke;
  for (int round = 0; round < 60; ++round) {
    std::vector<QPointF> line{QPointF(x(random), y(random))};
    const int n = length(random);
    while (int(line.size()) < n) line.push_back(line.back() + QPointF(step(random), step(random)));
    const int w = width(random);
    const Faults f = CheckRoundCoverage(Fill(Outline(stroke, line, w, TRoundStroke::Ends::Round)), line, w);
    EXPECT_EQ(f.holes + f.spills, 0) << "round " << round << ", width " << w;
  }
}

// Flat ends stop square at the end points: nothing past them, the whole width up to
// them, and bends in between are joined round.
TEST(RoundStroke, FlatEndsStopAtTheEndPoints) {
  test::App();
  TRoundStroke stroke;
  const std::vector<QPointF> line{{30.5, 60}, {100, 60}, {100, 20}};
  for (int width = 2; width <= 14; width += 3) {
    const QImage image = Fill(Outline(stroke, line, width, TRoundStroke::Ends::Flat));
    const double r = width / 2.0;
    int holes = 0, spills = 0;
    for (int py = 0; py < image.height(); ++py)
      for (int px = 0; px < image.width(); ++px) {
        const QPointF p(px + 0.5, py + 0.5);
        double first = 0, last = 0;
        const double d1 = DistanceToSegment(p, line[0], line[1], &first);
        const double d2 = DistanceToSegment(p, line[1], line[2], &last);
        const bool painted = image.pixel(px, py) == kInk;
        // Before the first end, past the last, or beyond half the width.
        const bool outside =
            (first < -0.01 && d2 > r) || (last > 1.01 && d1 > r) || std::min(d1, d2) > r + 0.02;
        const bool inside = (first > 0.01 && first < 1 && d1 < r - 0.02) ||
                            (last > 0 && last < 0.99 && d2 < r - 0.02) ||
                            std::hypot(p.x() - 100, p.y() - 60) < r - TRoundStroke::kTolerance - 0.02;
        spills += painted && outside;
        holes += !painted && inside;
      }
    EXPECT_EQ(holes, 0) << "width " << width;
    EXPECT_EQ(spills, 0) << "width " << width;
  }
  // A flat dot is nothing; a ring with flat ends is joined where its ends meet.
  EXPECT_TRUE(Outline(stroke, {{50, 50}, {50, 50}}, 6, TRoundStroke::Ends::Flat).isEmpty());
  const std::vector<QPointF> ring{{30, 20}, {130, 20}, {130, 100}, {30, 100}, {30, 20}};
  const Faults f = CheckRoundCoverage(Fill(Outline(stroke, ring, 9, TRoundStroke::Ends::Flat)), ring, 9);
  EXPECT_EQ(f.holes + f.spills, 0);
}

// Every piece is either wholly drawn or left out, and pieces out of the clip's reach are
// left out: an outline made for a band, filled in that band, equals the whole outline
// filled there.
TEST(RoundStroke, AClippedOutlineFillsTheClipAsTheWholeOutline) {
  test::App();
  std::mt19937 random(5);
  std::uniform_int_distribution<int> x(-300, 460), y(-300, 420), step(-30, 30), width(2, 14);
  TRoundStroke stroke;
  for (int round = 0; round < 40; ++round) {
    std::vector<QPointF> line{QPointF(x(random), y(random))};
    for (int k = 0; k < 40; ++k) line.push_back(line.back() + QPointF(step(random), step(random)));
    if (round % 4 == 0) line.push_back(line.front());
    const int w = width(random);
    const auto ends = round % 2 ? TRoundStroke::Ends::Flat : TRoundStroke::Ends::Round;
    const QImage whole = Fill(Outline(stroke, line, w, ends));
    for (int top = 0; top < kDevice.height(); top += 24) {
      const QRect band(0, top, kDevice.width(), 24);
      const QPainterPath part = Outline(stroke, line, w, ends, QRectF(band));
      EXPECT_LE(part.elementCount(), Outline(stroke, line, w, ends).elementCount());
      const QImage banded = Fill(part, band);
      for (int py = band.top(); py <= band.bottom(); ++py)
        for (int px = 0; px < kDevice.width(); ++px)
          ASSERT_EQ(banded.pixel(px, py), whole.pixel(px, py))
              << "round " << round << " at " << px << "," << py;
    }
  }
}

// The arcs run on the circle's polygon: no corner outside the circle, no chord further
// inside it than the tolerance.
TEST(RoundStroke, ArcsKeepWithinTheToleranceOfTheCircle) {
  test::App();
  TRoundStroke stroke;
  for (double width : {2.0, 3.0, 7.0, 14.0, 40.0}) {
    const QPainterPath dot = Outline(stroke, {{80, 60}}, width, TRoundStroke::Ends::Round);
    ASSERT_GE(dot.elementCount(), 8);
    const double r = width / 2;
    for (int k = 0; k < dot.elementCount(); ++k) {
      const QPointF p = dot.elementAt(k), q = dot.elementAt((k + 1) % dot.elementCount());
      EXPECT_NEAR(std::hypot(p.x() - 80, p.y() - 60), r, 1e-9);
      const QPointF middle = (p + q) / 2;
      EXPECT_GE(std::hypot(middle.x() - 80, middle.y() - 60), r - TRoundStroke::kTolerance) << width;
    }
  }
}

// Coordinates far off the device are cut a little outside it, so that what is filled
// stays near the device however far the line runs.
TEST(RoundStroke, FarCoordinatesAreCutNearTheDevice) {
  test::App();
  TRoundStroke stroke;
  const std::vector<QPointF> line{{-2e9, 50}, {80, 50}, {80, 3e9}, {-1e9, -1e9}};
  const QRectF bounds = Outline(stroke, line, 14, TRoundStroke::Ends::Round).boundingRect();
  EXPECT_TRUE(DeviceRect().adjusted(-20, -20, 20, 20).contains(bounds)) << bounds.x() << "," << bounds.y();
  // Wholly off the device: nothing at all.
  EXPECT_TRUE(Outline(stroke, {{-5000, -5000}, {-100, -4000}, {-7000, 90000}}, 10, TRoundStroke::Ends::Round)
                  .isEmpty());
}

TEST(RoundStroke, KeepsABoundedNumberOfCircles) {
  test::App();
  TRoundStroke stroke;
  QPainterPath path;
  for (int width = 1; width < 300; ++width) stroke.Begin(width * 0.5, DeviceRect(), DeviceRect(), path);
  EXPECT_EQ(stroke.CachedWidths(), TRoundStroke::kMaxCircles);
  // A width pushed out and worked out again gives the same arcs.
  const QPainterPath again = Outline(stroke, {{80, 60}}, 3, TRoundStroke::Ends::Round);
  TRoundStroke fresh;
  EXPECT_EQ(again, Outline(fresh, {{80, 60}}, 3, TRoundStroke::Ends::Round));
}

}  // namespace
}  // namespace qx
