// The dashes of a broken pen: laid along the line's length from its start, turning its
// corners, the same wherever the line comes from off the device, and bounded in number
// however long the line.
#include "platform/dashes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace qx {
namespace {

const QRectF kDevice(0, 0, 240, 180);

double Length(const QPointF* p, int count) {
  double length = 0;
  for (int k = 1; k < count; ++k) length += std::hypot(p[k].x() - p[k - 1].x(), p[k].y() - p[k - 1].y());
  return length;
}

// How far along `line` the point p lies, searching from `from` on (the dashes come in
// the line's order); -1 when it is not on the line.
double Along(const std::vector<QPoint>& line, QPointF p, double from) {
  double walked = 0;
  for (std::size_t k = 1; k < line.size(); ++k) {
    const QPointF a(line[k - 1]), b(line[k]);
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    if (length > 0 && walked + length >= from - 1e-6) {
      const double t =
          ((p.x() - a.x()) * (b.x() - a.x()) + (p.y() - a.y()) * (b.y() - a.y())) / (length * length);
      const QPointF q = a + (b - a) * t;
      if (t >= -1e-9 && t <= 1 + 1e-9 && std::hypot(q.x() - p.x(), q.y() - p.y()) < 1e-6 &&
          walked + t * length >= from - 1e-6)
        return walked + t * length;
    }
    walked += length;
  }
  return -1;
}

struct Dash {
  double start, length;
};

// The dashes of the line as where each starts along it and how long it is.
std::vector<Dash> Cut(TDashes& dashes, const std::vector<QPoint>& line, double width,
                      const QList<qreal>& pattern, const QRectF& device = kDevice) {
  dashes.Cut(line.data(), int(line.size()), width, pattern, device);
  std::vector<Dash> out;
  double from = 0;
  for (int i = 0; i < dashes.Count(); ++i) {
    const QPointF* p = dashes.Points() + dashes.Start(i);
    const int n = dashes.Start(i + 1) - dashes.Start(i);
    const double start = Along(line, p[0], from);
    EXPECT_GE(start, 0) << "dash " << i << " is off the line";
    out.push_back(Dash{start, Length(p, n)});
    from = start + Length(p, n);
  }
  return out;
}

// Where the dashes of `pattern` (in pixels) should be on a line `length` long.
std::vector<Dash> Expected(const std::vector<double>& pattern, double length) {
  std::vector<Dash> out;
  double at = 0;
  for (std::size_t k = 0; at < length; k = (k + 1) % pattern.size()) {
    if (k % 2 == 0 && pattern[k] > 0) out.push_back(Dash{at, std::min(pattern[k], length - at)});
    at += pattern[k];
  }
  return out;
}

void ExpectDashes(const std::vector<Dash>& got, const std::vector<Dash>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].start, want[i].start, 1e-6) << what << ", dash " << i;
    EXPECT_NEAR(got[i].length, want[i].length, 1e-6) << what << ", dash " << i;
  }
}

struct Line {
  const char* what;
  std::vector<QPoint> points;
};

const std::vector<Line>& Lines() {
  static const std::vector<Line> lines = {
      {"two points", {{10, 20}, {230, 90}}},
      {"bends of every angle", {{10, 10}, {200, 10}, {200, 170}, {20, 30}, {60, 31}, {61, 150}}},
      {"steps of a pixel", {{50, 50}, {51, 50}, {52, 51}, {53, 51}, {54, 52}, {54, 53}, {55, 54}, {90, 54}}},
      {"repeated points and zero-length steps",
       {{30, 30}, {30, 30}, {90, 60}, {90, 60}, {90, 60}, {150, 20}}},
      {"a hairpin", {{20, 100}, {200, 100}, {20, 100}}},
      {"a closed ring", {{30, 30}, {210, 30}, {210, 150}, {30, 150}, {30, 30}}},
  };
  return lines;
}

// Every pattern the painter target uses, at the widths of the map's pens: dash k starts
// where the pattern puts it along the whole line, and the phase runs on across every
// vertex (a dash that meets a corner turns it).
TEST(Dashes, LieAlongTheLineAsThePatternSays) {
  const std::vector<QList<qreal>> patterns = {{3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
  TDashes dashes;
  for (const Line& line : Lines())
    for (const QList<qreal>& pattern : patterns)
      for (double width : {2.0, 3.0, 5.0, 8.0, 14.0}) {
        std::vector<double> pixels;
        for (qreal e : pattern) pixels.push_back(e * width);
        const double length = Length(std::vector<QPointF>(line.points.begin(), line.points.end()).data(),
                                     int(line.points.size()));
        SCOPED_TRACE(testing::Message() << "width " << width << ", pattern of " << pattern.size());
        ExpectDashes(Cut(dashes, line.points, width, pattern), Expected(pixels, length), line.what);
      }
}

TEST(Dashes, ADashTurnsTheCornerItMeetsAsOnePolyline) {
  TDashes dashes;
  // Width 10, {3, 1}: the first dash of 30 pixels runs 20 along and 10 down.
  const std::vector<QPoint> corner{{20, 20}, {40, 20}, {40, 120}};
  dashes.Cut(corner.data(), 3, 10, {3, 1}, kDevice);
  ASSERT_GE(dashes.Count(), 2);
  ASSERT_EQ(dashes.Start(1) - dashes.Start(0), 3);
  EXPECT_EQ(dashes.Points()[0], QPointF(20, 20));
  EXPECT_EQ(dashes.Points()[1], QPointF(40, 20));
  EXPECT_EQ(dashes.Points()[2], QPointF(40, 30));
  EXPECT_EQ(dashes.Bounds(0), QRectF(QPointF(20, 20), QPointF(40, 30)));
  EXPECT_EQ(dashes.Points()[dashes.Start(1)], QPointF(40, 40));
}

// Parts of the line far off the device are passed over by arithmetic: where they lie
// within the pen's reach of the device, the dashes begin and end where those of the same
// line walked dash by dash do (which a device holding the whole line gives).
TEST(Dashes, TheDashesOnTheDeviceDoNotDependOnWhatLiesOffIt) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> far(-30000, 30000), near(-20, 260), kind(0, 2);
  TDashes dashes, walked;
  const QRectF everything(-40000, -40000, 80000, 80000);
  // The ends of the dashes of `d` that lie inside `reach`.
  auto ends = [](const TDashes& d, const QRectF& reach) {
    std::vector<QPointF> out;
    for (int i = 0; i < d.Count(); ++i)
      for (int k : {d.Start(i), d.Start(i + 1) - 1})
        if (reach.contains(d.Points()[k])) out.push_back(d.Points()[k]);
    return out;
  };
  int compared = 0;
  for (int round = 0; round < 60; ++round) {
    std::vector<QPoint> line;
    for (int k = 0; k < 12; ++k)
      line.push_back(kind(random) == 0 ? QPoint(far(random), far(random))
                                       : QPoint(near(random), near(random)));
    const QList<qreal> pattern = round % 2 ? QList<qreal>{3, 1, 1, 1} : QList<qreal>{1, 1};
    const double width = 2 + round % 5;
    dashes.Cut(line.data(), int(line.size()), width, pattern, kDevice);
    walked.Cut(line.data(), int(line.size()), width, pattern, everything);
    const double r = width / 2;
    const QRectF reach = kDevice.adjusted(-r, -r, r, r);
    const std::vector<QPointF> got = ends(dashes, reach), want = ends(walked, reach);
    ASSERT_EQ(got.size(), want.size()) << "round " << round;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_NEAR(got[k].x(), want[k].x(), 1e-6) << "round " << round << ", end " << k;
      EXPECT_NEAR(got[k].y(), want[k].y(), 1e-6) << "round " << round << ", end " << k;
    }
    compared += int(got.size());
  }
  EXPECT_GT(compared, 1000);
}

TEST(Dashes, AbsurdLinesCostABoundedNumberOfDashes) {
  TDashes dashes;
  // Millions of pixels off the device on either side, crossing it.
  const std::vector<QPoint> across{{-2000000000, 90}, {2000000000, 91}};
  dashes.Cut(across.data(), 2, 2, {1, 1}, kDevice);
  EXPECT_GT(dashes.Count(), 40);
  EXPECT_LT(dashes.Count(), 80);
  for (int i = 0; i < dashes.Count(); ++i)
    EXPECT_TRUE(kDevice.adjusted(-4, -4, 4, 4).intersects(dashes.Bounds(i).adjusted(-1, -1, 1, 1)));
  // A line wholly off the device has none.
  const std::vector<QPoint> away{{-900000, -50}, {900000, -50}, {900000, 400000}};
  dashes.Cut(away.data(), 3, 6, {3, 1}, kDevice);
  EXPECT_EQ(dashes.Count(), 0);
  // A pattern far finer than a pixel stops at the limit instead of running on.
  const std::vector<QPoint> visible{{0, 0}, {240, 180}, {0, 180}, {240, 0}};
  dashes.Cut(visible.data(), 4, 2, {1e-6, 1e-6}, kDevice);
  EXPECT_LE(dashes.Count(), TDashes::kMaxDashes);
  dashes.Cut(visible.data(), 4, 2, {0, 1e-7}, kDevice);
  EXPECT_EQ(dashes.Count(), 0);
}

TEST(Dashes, DegenerateInput) {
  TDashes dashes;
  const std::vector<QPoint> line{{10, 10}, {100, 10}};
  // No points, one point, a line of one repeated point.
  dashes.Cut(nullptr, 0, 4, {3, 1}, kDevice);
  EXPECT_EQ(dashes.Count(), 0);
  dashes.Cut(line.data(), 1, 4, {3, 1}, kDevice);
  EXPECT_EQ(dashes.Count(), 0);
  const std::vector<QPoint> same{{50, 50}, {50, 50}, {50, 50}};
  dashes.Cut(same.data(), 3, 4, {3, 1}, kDevice);
  EXPECT_EQ(dashes.Count(), 0);
  // A pattern of nothing draws solid: the line is one dash.
  for (const QList<qreal>& nothing : {QList<qreal>{}, QList<qreal>{0, 0}, QList<qreal>{-1, 2}}) {
    dashes.Cut(line.data(), 2, 4, nothing, kDevice);
    if (nothing.size() == 2 && nothing[1] > 0) {
      EXPECT_EQ(dashes.Count(), 0);  // dashes of no length between gaps
      continue;
    }
    ASSERT_EQ(dashes.Count(), 1);
    EXPECT_EQ(dashes.Start(1), 2);
  }
  // An odd pattern runs twice over: dash, gap, dash / gap, dash, gap.
  TDashes odd;
  ExpectDashes(Cut(odd, line, 2, {3, 1, 2}), Expected({6, 2, 4, 6, 2, 4}, 90), "an odd pattern");
}

}  // namespace
}  // namespace qx
