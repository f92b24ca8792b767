// The band around names' letters (TCanvas::HaloTextOut) against the text drawn again at
// every offset of the band, for 200 names on a 3840 x 2160 picture: upright, turned
// along their lines, and letter by letter as names bent along a line are drawn. Each
// case draws the halos and the names over them, on one thread.
#include "platform/canvas.h"
#include "platform/halo_band.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "halo_bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return *app;
}

struct Name {
  int x, y, size, turn;
  QString text;
};

enum Shape { kUpright, kTurned, kLetters };

std::vector<Name> Names(Shape shape) {
  std::mt19937 rng(7);
  // A few sizes and turns, as many as the faces a drawing thread keeps turned: the
  // glyphs of each are loaded once, in the first iteration.
  std::uniform_int_distribution<int> x(0, 3839), y(0, 2159), size(9, 11), turn(0, 59);
  const QString words[] = {QString::fromUtf8("Ландштрассе"), QString::fromUtf8("Äulestrasse"),
                           QString::fromUtf8("Boulevard des Moulins"), QString::fromUtf8("Рейн"),
                           QString::fromUtf8("Avenue de la Costa")};
  std::vector<Name> names;
  for (int i = 0; i < 200; ++i) {
    const QString& w = words[i % 5];
    const Name n{x(rng), y(rng), size(rng), shape == kUpright ? 0 : 60 * turn(rng), w};
    if (shape != kLetters) {
      names.push_back(n);
      continue;
    }
    for (int k = 0; k < w.size(); ++k)
      names.push_back(
          Name{n.x + 7 * k, n.y + k * (i % 3 - 1), n.size, (n.turn + 60 * k) % 3600, w.mid(k, 1)});
  }
  return names;
}

void Paint(benchmark::State& state, bool spread) {
  App();
  const Shape shape = Shape(state.range(0));
  const int radius = int(state.range(1));
  const std::vector<Name> names = Names(shape);
  QImage image(3840, 2160, QImage::Format_RGB32);
  image.fill(QColor(230, 225, 215));
  qx::TCanvas canvas(&image);
  canvas.SetFontName("Arial CYR");
  canvas.SetTextAlign(qx::TA_CENTER | qx::TA_BASELINE);
  canvas.SetBrushStyle(qx::bsClear);
  for (auto _ : state) {
    for (const Name& n : names) {
      canvas.SetFontSize(n.size);
      canvas.SetEscapement(n.turn);
      canvas.SetFontColor(qx::clWhite);
      if (spread)
        canvas.HaloTextOut(n.x, n.y, n.text, radius);
      else
        for (int dy = -radius; dy <= radius; ++dy)
          for (int dx = -radius; dx <= radius; ++dx)
            if ((dx || dy) && qx::WithinHalo(dx, dy, radius)) canvas.TextOut(n.x + dx, n.y + dy, n.text);
    }
    for (const Name& n : names) {
      canvas.SetFontSize(n.size);
      canvas.SetEscapement(n.turn);
      canvas.SetFontColor(qx::clBlack);
      canvas.TextOut(n.x, n.y, n.text);
    }
  }
  state.counters["texts"] = double(names.size());
}

void BM_HaloSpread(benchmark::State& state) { Paint(state, true); }
void BM_HaloByOffsets(benchmark::State& state) { Paint(state, false); }

// shape (upright, turned, letter by letter), radius
#define QX_HALO_CASES ArgsProduct({{kUpright, kTurned, kLetters}, {2, 4}})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_HaloSpread)->QX_HALO_CASES;
BENCHMARK(BM_HaloByOffsets)->QX_HALO_CASES;

}  // namespace

BENCHMARK_MAIN();
