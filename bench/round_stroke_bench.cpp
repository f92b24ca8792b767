// Wide lines of whole-pixel points, as a map view gives them, drawn onto a 1280x800
// image, solid with round ends and broken with flat ends:
//  - Qt: QPainter::drawPolyline with the pen (Qt's own dasher and stroker, then its fill).
//  - Ours/warm: our dashes (TDashes) and outline (TRoundStroke, its circles kept from the
//    last round), filled with the winding rule: what the painter target does on a repaint.
//  - Ours/cold: the same with a new stroker every round (a first paint).
// `points` counts the lines' points; `differ` is the share (per mille) of the pixels
// either side drew that the other did not.
#include "platform/dashes.h"
#include "platform/round_stroke.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using qx::TDashes;
using qx::TRoundStroke;

const QSize kSize(1280, 800);

struct Line {
  std::vector<QPoint> points;
  int width;
};

// Roads and rivers at a country view: winding lines of steps of a few pixels.
const std::vector<Line>& Lines() {
  static const std::vector<Line> lines = [] {
    std::vector<Line> v;
    std::mt19937 random(4);
    std::uniform_real_distribution<double> turn(-0.6, 0.6), heading(0, 6.283), stepLength(2, 8);
    std::uniform_int_distribution<int> x(0, kSize.width()), y(0, kSize.height()), length(2, 400);
    for (int i = 0; i < 400; ++i) {
      Line line{{QPoint(x(random), y(random))}, 2 + i % 13};
      double a = heading(random), px = line.points[0].x(), py = line.points[0].y();
      const int n = length(random);
      while (int(line.points.size()) < n) {
        a += turn(random);
        const double r = stepLength(random);
        px += r * std::cos(a);
        py += r * std::sin(a);
        const QPoint p(int(std::lround(px)), int(std::lround(py)));
        if (p != line.points.back()) line.points.push_back(p);
      }
      v.push_back(std::move(line));
    }
    return v;
  }();
  return lines;
}

long long PointCount() {
  long long n = 0;
  for (const Line& l : Lines()) n += (long long)l.points.size();
  return n;
}

const QColor kInk(30, 60, 160);
const QList<qreal> kPattern{3, 1, 1, 1};  // the dash-dot pen, in pen widths

void DrawQt(QImage& image, bool broken) {
  QPainter p(&image);
  for (const Line& l : Lines()) {
    QPen pen(kInk, l.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (broken) {
      pen.setDashPattern(kPattern);
      pen.setCapStyle(Qt::FlatCap);
    }
    p.setPen(pen);
    p.drawPolyline(l.points.data(), int(l.points.size()));
  }
}

struct Ours {
  TRoundStroke stroke;
  TDashes dashes;
  std::vector<QPointF> points;
  QPainterPath outline;
};

void DrawOurs(QImage& image, Ours& ours, bool broken) {
  QPainter p(&image);
  const QRectF device(QPointF(0, 0), QSizeF(kSize));
  const QBrush ink(kInk);
  for (const Line& l : Lines()) {
    const int n = int(l.points.size());
    ours.stroke.Begin(l.width, device, device, ours.outline);
    if (broken) {
      ours.dashes.Cut(l.points.data(), n, l.width, kPattern, device);
      for (int i = 0; i < ours.dashes.Count(); ++i)
        ours.stroke.Add(ours.dashes.Points() + ours.dashes.Start(i),
                        ours.dashes.Start(i + 1) - ours.dashes.Start(i), TRoundStroke::Ends::Flat);
    } else {
      ours.points.assign(l.points.begin(), l.points.end());
      ours.stroke.Add(ours.points.data(), n, TRoundStroke::Ends::Round);
    }
    p.fillPath(ours.outline, ink);
  }
}

// Per mille of the drawn pixels where our picture and Qt's differ.
double Differ(bool broken) {
  QImage a(kSize, QImage::Format_RGB32), b(kSize, QImage::Format_RGB32);
  a.fill(Qt::white);
  b.fill(Qt::white);
  DrawQt(a, broken);
  Ours ours;
  DrawOurs(b, ours, broken);
  long long drawn = 0, differ = 0;
  for (int y = 0; y < kSize.height(); ++y)
    for (int x = 0; x < kSize.width(); ++x) {
      const bool inA = a.pixel(x, y) != 0xffffffff, inB = b.pixel(x, y) != 0xffffffff;
      drawn += inA || inB;
      differ += inA != inB;
    }
  return drawn ? 1000.0 * double(differ) / double(drawn) : 0;
}

void BM_Qt(benchmark::State& state) {
  const bool broken = state.range(0) != 0;
  QImage image(kSize, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    DrawQt(image, broken);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["points"] = double(PointCount());
}

void BM_Ours(benchmark::State& state) {
  const bool broken = state.range(0) != 0, cold = state.range(1) != 0;
  QImage image(kSize, QImage::Format_RGB32);
  auto ours = std::make_unique<Ours>();
  for (auto _ : state) {
    if (cold) ours = std::make_unique<Ours>();
    image.fill(Qt::white);
    DrawOurs(image, *ours, broken);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["points"] = double(PointCount());
  state.counters["differ"] = Differ(broken);
}

BENCHMARK(BM_Qt)->Name("Qt/solid")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours)->Name("Ours/solid/warm")->Args({0, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours)->Name("Ours/solid/cold")->Args({0, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Qt)->Name("Qt/broken")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours)->Name("Ours/broken/warm")->Args({1, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours)->Name("Ours/broken/cold")->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
