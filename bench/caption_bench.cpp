// What deciding which captions fit costs: a crowd of captions over a 1280 x 800 picture,
// drawn after placement (every caption measured, the ones that fit drawn) against the
// same captions all drawn at their own points without a decision.
#include "render/caption_list.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "caption_bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return *app;
}

// Settlement names and other names of a few sizes at random points of the picture.
qx::TCaptionList Crowd(qx::TCanvas& canvas, int count) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> x(0, 1279), y(0, 799), size(8, 24), kind(0, 3);
  qx::TCaptionList list;
  for (int i = 0; i < count; ++i) {
    const bool settlement = kind(rng) == 0;
    canvas.SetFontName(settlement ? "TIMES NEW ROMAN CYR" : "Arial CYR");
    canvas.SetFontSize(size(rng));
    canvas.SetFontStyle(settlement ? qx::fsBold : qx::fsItalic);
    canvas.SetTextAlign(qx::TA_CENTER | qx::TA_TOP);
    qx::TCaption& c =
        list.Add(canvas, x(rng), y(rng), "\xCD\xE0\xE7\xE2\xE0\xED\xE8\xE5 " + std::to_string(i));
    c.Tier = settlement ? 0 : 1;
    c.Rank = i % 5;
    c.Movable = settlement;
  }
  return list;
}

void Placed(benchmark::State& state) {
  App();
  QImage image(1280, 800, QImage::Format_RGB32);
  qx::TCanvas canvas(&image);
  const qx::TCaptionList list = Crowd(canvas, int(state.range(0)));
  for (auto _ : state) list.DrawAll(canvas);
  state.counters["drawn"] = double(list.Place(canvas).size());
}

void AllAtTheirPoints(benchmark::State& state) {
  App();
  QImage image(1280, 800, QImage::Format_RGB32);
  qx::TCanvas canvas(&image);
  const qx::TCaptionList list = Crowd(canvas, int(state.range(0)));
  for (auto _ : state)
    for (const qx::TCaption& c : list.Captions()) qx::TCaptionList::Draw(canvas, c);
}

}  // namespace

BENCHMARK(Placed)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AllAtTheirPoints)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
