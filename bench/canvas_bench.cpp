// The canvas against raw QPainter calls for the same figures: the layer should add
// little over drawPolyline/drawPolygon, also when every object sets its pen and brush.
#include "platform/canvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "canvas_bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return *app;
}

// Objects of 2..40 vertices within a 1024 x 768 view.
struct Figures {
  std::vector<qx::TPoint> points;
  std::vector<int> counts;
  explicit Figures(int objects) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> len(2, 40), x(0, 1023), y(0, 767), step(-12, 12);
    for (int i = 0; i < objects; ++i) {
      const int n = len(rng);
      int px = x(rng), py = y(rng);
      for (int k = 0; k < n; ++k) {
        points.push_back({std::int16_t(px), std::int16_t(py)});
        px += step(rng);
        py += step(rng);
      }
      counts.push_back(n);
    }
  }
};

const Figures& Data() {
  static const Figures figures(5000);
  return figures;
}

constexpr qx::TColor kColors[2] = {qx::RGB(128, 0, 0), qx::RGB(0, 0, 128)};

void BM_RawPolylines(benchmark::State& state) {
  App();
  QImage image(1024, 768, QImage::Format_RGB32);
  const Figures& f = Data();
  std::vector<QPoint> buffer;
  for (auto _ : state) {
    QPainter p(&image);
    std::size_t at = 0;
    for (std::size_t i = 0; i < f.counts.size(); ++i) {
      p.setPen(QPen(qx::ToQColor(kColors[i / 500 % 2]), 0));
      buffer.resize(std::size_t(f.counts[i]));
      for (int k = 0; k < f.counts[i]; ++k)
        buffer[std::size_t(k)] = QPoint(f.points[at + k].x, f.points[at + k].y);
      p.drawPolyline(buffer.data(), f.counts[i]);
      at += std::size_t(f.counts[i]);
    }
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(f.counts.size()));
}
BENCHMARK(BM_RawPolylines);

void BM_CanvasPolylines(benchmark::State& state) {
  App();
  QImage image(1024, 768, QImage::Format_RGB32);
  const Figures& f = Data();
  for (auto _ : state) {
    qx::TCanvas canvas(&image);
    std::size_t at = 0;
    for (std::size_t i = 0; i < f.counts.size(); ++i) {
      // Set for every object as the map drawing does; the painter changes every 500.
      canvas.SetPenMode(qx::pmCopy);
      canvas.SetPenStyle(qx::psSolid);
      canvas.SetPenWidth(0);
      canvas.SetPenColor(kColors[i / 500 % 2]);
      canvas.SetBrushStyle(qx::bsClear);
      canvas.Polyline(&f.points[at], f.counts[i]);
      at += std::size_t(f.counts[i]);
    }
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(f.counts.size()));
}
BENCHMARK(BM_CanvasPolylines);

void BM_RawPatternPolygons(benchmark::State& state) {
  App();
  QImage image(1024, 768, QImage::Format_RGB32);
  const Figures& f = Data();
  QImage tile(8, 8, QImage::Format_RGB32);
  tile.fill(Qt::white);
  for (int i = 0; i < 8; ++i) tile.setPixel(i, i, qRgb(0, 128, 0));
  const QBrush brush(tile);
  std::vector<QPoint> buffer;
  for (auto _ : state) {
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(brush);
    std::size_t at = 0;
    for (std::size_t i = 0; i < f.counts.size(); ++i) {
      buffer.resize(std::size_t(f.counts[i]));
      for (int k = 0; k < f.counts[i]; ++k)
        buffer[std::size_t(k)] = QPoint(f.points[at + k].x, f.points[at + k].y);
      p.drawPolygon(buffer.data(), f.counts[i], Qt::OddEvenFill);
      at += std::size_t(f.counts[i]);
    }
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(f.counts.size()));
}
BENCHMARK(BM_RawPatternPolygons);

void BM_CanvasPatternPolygons(benchmark::State& state) {
  App();
  QImage image(1024, 768, QImage::Format_RGB32);
  const Figures& f = Data();
  const qx::TPatternBrush pattern({0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE});
  for (auto _ : state) {
    qx::TCanvas canvas(&image);
    std::size_t at = 0;
    for (std::size_t i = 0; i < f.counts.size(); ++i) {
      canvas.SetPenColor(qx::clBlack);
      canvas.SetPenWidth(0);
      canvas.SetBrushPattern(&pattern);
      canvas.SetTextColor(qx::RGB(0, 128, 0));
      canvas.Polygon(&f.points[at], f.counts[i]);
      at += std::size_t(f.counts[i]);
    }
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(f.counts.size()));
}
BENCHMARK(BM_CanvasPatternPolygons);

}  // namespace

BENCHMARK_MAIN();
