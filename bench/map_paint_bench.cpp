// The main view's repaint of the full demo map against raw QPainter drawing of the
// same vertex arrays: a full repaint, a repaint zoomed in to a sixteenth of the
// area, and the strip repainted after a quarter-view pan. The baseline draws every
// line and area the view draws, converted to the same pixels, with plain
// drawPolyline / drawPolygon calls, the same pen widths and no antialiasing; symbols,
// patterns, hatches, texts and captions are what the real drawing adds on top.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "app/startup.h"
#include "classifier/classify.h"
#include "mapdata/fast_model.h"
#include "mapdata/map_layer.h"
#include "mapdata/model_buffers.h"
#include "platform/surface.h"
#include "render/palette.h"
#include "render/styles.h"
#include "tools/generator.h"
#include "view/map_view.h"

namespace {

constexpr int kWidth = 1280, kHeight = 800;

struct Shape {
  bool area;
  QPolygon points;
  QPen pen;
  QBrush brush;
};

// The demo country, loaded once as the viewer loads it.
struct Demo {
  std::filesystem::path dir;
  std::unique_ptr<qx::TStartup> startup;
  qx::TMapView main, overview;
  double n0 = 0, e0 = 0, n1 = 0, e1 = 0;  // the full extent

  Demo() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("qx-paint-bench-" + std::to_string(rd()));
    qx::gen::Generate(dir.string(), {});
    startup = std::make_unique<qx::TStartup>(qx::TStartupOptions{dir.string() + "/", false});
    main.SetSize(kWidth, kHeight);
    overview.SetSize(128, 101);
    startup->Run(main, overview);
    n0 = main.NorthMin, e0 = main.EastMin, n1 = main.NorthMax, e1 = main.EastMax;
  }
  ~Demo() {
    startup.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // The lines and areas the view draws at its current area, in drawing order.
  std::vector<Shape> VisibleShapes() {
    std::vector<Shape> shapes;
    if (main.SelectMap(0) < 0) return shapes;
    auto& map = static_cast<qx::TFastMap&>(*main.CurrentMap);
    auto* model = map.FastModel();
    const qx::TClassify& cls = *map.Classify;
    const std::int16_t gl = main.ColumnToGridX(0), gr = main.ColumnToGridX(kWidth);
    const std::int16_t gt = main.RowToGridY(0), gb = main.RowToGridY(kHeight);
    const int classes = std::min<int>(cls.ClassTableCount(), 256);
    for (int i = 0; i < classes; ++i) {
      const qx::TClassRange& run = model->Header().ClassTable[i];
      qx::TClassRecord rec;
      if (!cls.Shown(run.ClassIndex) || !cls.GetClass(run.ClassIndex, rec)) continue;
      if (main.ScaleNumber < rec.MinScale || main.ScaleNumber > rec.MaxScale) continue;
      if (rec.Kind != 2 && rec.Kind != 3) continue;
      const int last = std::min<int>(run.Last, model->EntryCount() - 1);
      for (int k = run.First; k <= last; ++k) {
        qx::TObjectInfo info;
        if (!model->GetObjectInfo(k, info)) continue;
        if (info.XMax < gl || info.XMin > gr || info.YMax < gb || info.YMin > gt) continue;
        const qx::TGridPoint* pts = nullptr;
        const int n = model->ReadGeometry(pts);
        Shape s;
        s.area = rec.Kind == 3;
        s.points.resize(n);
        for (int p = 0; p < n; ++p)
          s.points[p] = QPoint(main.GridXToColumn(pts[p].x), main.GridYToRow(pts[p].y));
        s.pen = QPen(qx::ToQColor(qx::MapColor(s.area ? rec.OutlineColor : rec.Color)),
                     std::max(1, qx::ClassPenWidth(rec, main.ScaleNumber)));
        if (s.pen.width() <= 1) s.pen.setWidth(0);
        s.brush = QBrush(qx::ToQColor(qx::MapColor(rec.Color)));
        shapes.push_back(std::move(s));
      }
    }
    return shapes;
  }
};

// Made on first use inside main's QApplication and freed before it.
std::unique_ptr<Demo> g_demo;

Demo& TheDemo() {
  if (!g_demo) g_demo = std::make_unique<Demo>();
  return *g_demo;
}

void Baseline(benchmark::State& state, const std::vector<Shape>& shapes) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  long vertices = 0;
  for (const Shape& s : shapes) vertices += s.points.size();
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const Shape& s : shapes) {
      p.setPen(s.pen);
      if (s.area) {
        p.setBrush(s.brush);
        p.drawPolygon(s.points, Qt::OddEvenFill);
      } else {
        p.drawPolyline(s.points);
      }
    }
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["shapes"] = double(shapes.size());
  state.counters["vertices"] = double(vertices);
}

void SetFull(Demo& d) { d.main.SetArea(d.n0, d.e0, d.n1, d.e1); }
void SetSixteenth(Demo& d) {
  const double nc = (d.n0 + d.n1) / 2, ec = (d.e0 + d.e1) / 2;
  const double hn = (d.n1 - d.n0) / 8, he = (d.e1 - d.e0) / 8;
  d.main.SetArea(nc - hn, ec - he, nc + hn, ec + he);
}

void BM_FullRepaint(benchmark::State& state) {
  Demo& d = TheDemo();
  SetFull(d);
  for (auto _ : state) d.main.Redraw();
}
void BM_FullBaseline(benchmark::State& state) {
  Demo& d = TheDemo();
  SetFull(d);
  Baseline(state, d.VisibleShapes());
}
void BM_ZoomedRepaint(benchmark::State& state) {
  Demo& d = TheDemo();
  SetSixteenth(d);
  for (auto _ : state) d.main.Redraw();
}
void BM_ZoomedBaseline(benchmark::State& state) {
  Demo& d = TheDemo();
  SetSixteenth(d);
  Baseline(state, d.VisibleShapes());
}
// A quarter-view pan east and back: each step scrolls the picture and repaints the
// uncovered strip of a quarter of the width.
void BM_QuarterPanStrip(benchmark::State& state) {
  Demo& d = TheDemo();
  SetFull(d);
  d.main.Redraw();
  const double step = (d.main.EastMax - d.main.EastMin) / 4;
  bool east = true;
  for (auto _ : state) {
    d.main.MoveArea(d.main.NorthMin, d.main.EastMin + (east ? step : -step));
    d.main.Update();
    east = !east;
  }
}

BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomedRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomedBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarterPanStrip)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_demo.reset();
  return 0;
}
