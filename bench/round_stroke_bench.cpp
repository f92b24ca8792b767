// Wide round lines of whole-pixel points, as a map view gives them, drawn onto a
// 1280x800 image:
//  - Qt: QPainter::drawPolyline with a round pen (Qt's stroker, then its fill).
//  - Ours/warm: the outline from TRoundStroke with its joins and caps kept from the last
//    round, filled with the winding rule (what the painter target does on a repaint).
//  - Ours/cold: the same with nothing kept, every join and cap worked out anew (a first
//    paint).
// Every side draws the same lines onto the same image; `points` counts them. The
// pictures are equal (checked once before timing).
#include "platform/round_stroke.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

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
      Line line{{QPoint(x(random), y(random))}, i % 3 == 0 ? 2 : 3};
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

void DrawQt(QImage& image) {
  QPainter p(&image);
  for (const Line& l : Lines()) {
    p.setPen(QPen(kInk, l.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(l.points.data(), int(l.points.size()));
  }
}

void DrawOurs(QImage& image, TRoundStroke& stroke, std::vector<QPointF>& outline) {
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  for (const Line& l : Lines()) {
    if (stroke.Outline(l.points.data(), int(l.points.size()), l.width, QPoint(), kSize, outline))
      p.drawPolygon(outline.data(), int(outline.size()), Qt::WindingFill);
  }
}

void Check(benchmark::State& state) {
  static const bool same = [] {
    QImage a(kSize, QImage::Format_RGB32), b(kSize, QImage::Format_RGB32);
    a.fill(Qt::white);
    b.fill(Qt::white);
    DrawQt(a);
    TRoundStroke stroke;
    std::vector<QPointF> outline;
    DrawOurs(b, stroke, outline);
    return a == b;
  }();
  if (!same) state.SkipWithError("the outlines do not cover what Qt's stroke covers");
}

void BM_Qt(benchmark::State& state) {
  Check(state);
  QImage image(kSize, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    DrawQt(image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["points"] = double(PointCount());
}

void BM_Ours(benchmark::State& state) {
  Check(state);
  const bool cold = state.range(0) != 0;
  QImage image(kSize, QImage::Format_RGB32);
  auto stroke = std::make_unique<TRoundStroke>();
  std::vector<QPointF> outline;
  for (auto _ : state) {
    if (cold) stroke = std::make_unique<TRoundStroke>();
    image.fill(Qt::white);
    DrawOurs(image, *stroke, outline);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["points"] = double(PointCount());
  state.counters["shapes"] = double(stroke->CachedShapes());
}

BENCHMARK(BM_Qt)->Name("Qt")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours)->Name("Ours/warm")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours)->Name("Ours/cold")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
