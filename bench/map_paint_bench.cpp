// The main view's repaint of the full demo country, in wall time, against:
//  - Baseline: raw QPainter drawing the same picture from the same vertex stream on one
//    thread: it walks the same class runs of the map, reads every object's points from
//    the store, converts them to pixels inside the timed loop (dropping repeated pixels
//    and the stretches of solid lines out of sight, as the view does), and draws them
//    with the same pens, brushes, patterns, hatches, dashes, symbols, texts and captions.
//    Its setup checks that it paints the view's picture pixel for pixel (diff_px).
//  - Floor: a plain loop that reads the same vertices from the store, erases the
//    picture and fills the spans of the finished picture; no renderer can do less.
//  - Window: the same repaint of a view shown in a window (its own views on the same
//    data), timed to the end of the window's paint, which shows the view's picture: set
//    against Repaint of the same size and threads, the cost of showing it. Present: that
//    window's paint alone, the finished picture shown again without a repaint.
// Repaint, Window and Baseline count the CPU milliseconds of the whole process (every
// thread) per repetition, cpu_ms: what two cores cannot hide.
// Sizes 1280x800 and 3840x2160, the whole country and a view of a sixteenth of its area,
// and the view's paint threads 1, 2, 4, 8 and all cores. Run with repetitions on a
// shared machine and read the medians.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <time.h>

#include "app/startup.h"
#include "classifier/classify.h"
#include "mapdata/fast_model.h"
#include "mapdata/map_layer.h"
#include "platform/text.h"
#include "render/palette.h"
#include "render/product_map.h"
#include "render/styles.h"
#include "render/text_rules.h"
#include "tools/demo/generator.h"
#include "view/map_view.h"

namespace {

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{1280, 800}, {3840, 2160}};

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
    main.SetSize(kSizes[0].w, kSizes[0].h);
    overview.SetSize(128, 101);
    startup->Run(main, overview);
    n0 = main.FullNorthMin, e0 = main.FullEastMin, n1 = main.FullNorthMax, e1 = main.FullEastMax;
  }
  ~Demo() {
    startup.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Size and area of one case; the view is painted once on one thread.
  void Show(int size, bool zoomed) {
    main.SetSize(kSizes[size].w, kSizes[size].h);
    if (zoomed) {
      const double nc = (n0 + n1) / 2, ec = (e0 + e1) / 2;
      const double hn = (n1 - n0) / 8, he = (e1 - e0) / 8;
      main.SetArea(nc - hn, ec - he, nc + hn, ec + he);
    } else {
      main.SetArea(n0, e0, n1, e1);
    }
    main.SetPaintThreads(1);
    main.Redraw();
  }
};

// Made on first use inside main's QApplication and freed before it.
std::unique_ptr<Demo> g_demo;

Demo& TheDemo() {
  if (!g_demo) g_demo = std::make_unique<Demo>();
  return *g_demo;
}

// ---------------------------------------------------------------- raw QPainter

// What the baseline draws a class with, made once.
struct ClassStyle {
  bool pen = false;  // false: no outline / no line
  bool solid = false;
  QPen linePen, areaPen;  // a line's in the class colour, an area's outline
  bool gaps = false;      // a broken outline over a brush paints its gaps in the brush colour
  QPen gapPen;
  QBrush brush;
  QColor color;  // of the pen, the symbol and texts
  QImage symbol;
  int anchorX = 0, anchorY = 0;
};

QPen PenOf(qx::TPenStyle style, int width, QColor color) {
  const bool thin = width <= 1;
  if (thin && (style == qx::psSolid || style == qx::psInsideFrame)) {
    QPen p(color, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setCosmetic(true);
    return p;
  }
  QPen p(color, thin ? 1 : width);
  p.setCosmetic(thin);
  if (style == qx::psSolid || style == qx::psInsideFrame) {
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
  }
  QList<qreal> dashes;
  switch (style) {
    case qx::psDash: dashes = thin ? QList<qreal>{18, 6} : QList<qreal>{3, 1}; break;
    case qx::psDot: dashes = thin ? QList<qreal>{3, 3} : QList<qreal>{1, 1}; break;
    case qx::psDashDot: dashes = thin ? QList<qreal>{9, 6, 3, 6} : QList<qreal>{3, 1, 1, 1}; break;
    default: dashes = thin ? QList<qreal>{9, 3, 3, 3, 3, 3} : QList<qreal>{3, 1, 1, 1, 1, 1}; break;
  }
  p.setDashPattern(dashes);
  p.setCapStyle(Qt::FlatCap);
  p.setJoinStyle(thin ? Qt::MiterJoin : Qt::RoundJoin);
  return p;
}

QBrush BrushOf(int fill, QColor color) {
  fill = qx::ClampFill(fill);
  if (fill >= qx::kFirstPatternFill)
    return qx::PatternBrushes()[std::size_t(fill - qx::kFirstPatternFill)].BrushFor(qx::FromQColor(color));
  switch (qx::BrushStyles[std::size_t(fill)]) {
    case qx::bsClear: return Qt::NoBrush;
    case qx::bsHorizontal: return QBrush(color, Qt::HorPattern);
    case qx::bsVertical: return QBrush(color, Qt::VerPattern);
    case qx::bsFDiagonal: return QBrush(color, Qt::FDiagPattern);
    case qx::bsBDiagonal: return QBrush(color, Qt::BDiagPattern);
    case qx::bsCross: return QBrush(color, Qt::CrossPattern);
    case qx::bsDiagCross: return QBrush(color, Qt::DiagCrossPattern);
    default: return QBrush(color, Qt::SolidPattern);
  }
}

class RawPainter {
public:
  explicit RawPainter(Demo& d) : d_(d), map_(*d.startup->MainMap()) {
    const qx::TClassify& cls = *map_.Classify;
    for (int c = 0; c < cls.ClassCount; ++c) {
      qx::TClassRecord rec;
      ClassStyle s;
      if (!cls.GetClass(c, rec)) {
        styles_.push_back(s);
        continue;
      }
      const int width = qx::ClassPenWidth(rec, d.main.ScaleNumber);
      s.color = qx::ToQColor(qx::MapColor(rec.Color));
      const qx::TPenStyle style = qx::PenStyleAt(rec.PenStyle);
      s.pen = style != qx::psClear;
      s.solid = style == qx::psSolid || style == qx::psInsideFrame;
      if (s.pen) {
        s.linePen = PenOf(style, width, s.color);
        s.areaPen = PenOf(style, width, qx::ToQColor(qx::MapColor(rec.OutlineColor)));
      }
      s.brush = BrushOf(rec.Fill, s.color);
      const bool broken =
          style == qx::psDash || style == qx::psDot || style == qx::psDashDot || style == qx::psDashDotDot;
      const int fill = qx::ClampFill(rec.Fill);
      const bool clearBrush =
          fill < qx::kFirstPatternFill && qx::BrushStyles[std::size_t(fill)] == qx::bsClear;
      if (broken && !clearBrush) {
        s.gaps = true;
        // A pattern brush's colour is white.
        const QColor gapColor = fill >= qx::kFirstPatternFill ? QColor(Qt::white) : s.color;
        s.gapPen = QPen(gapColor, width <= 1 ? 1 : width, Qt::SolidLine, Qt::FlatCap,
                        width <= 1 ? Qt::MiterJoin : Qt::RoundJoin);
        s.gapPen.setCosmetic(width <= 1);
      }
      qx::TSymbolRecord sym;
      if (qx::SymbolToDraw(cls, rec.Symbol, sym)) {
        s.symbol = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
        s.symbol.fill(Qt::transparent);
        for (int i = 0; i < 16; ++i)
          for (int j = 0; j < 16; ++j)
            if ((sym.Rows[std::size_t(i)] >> j) & 1) s.symbol.setPixel(j, i, s.color.rgb());
        s.anchorX = sym.AnchorX;
        s.anchorY = sym.AnchorY;
      }
      styles_.push_back(s);
    }
    points_.resize(1 << 16);
  }

  // One repaint of the view's current area into image; answers the vertices read.
  long Paint(QImage& image) {
    if (d_.main.SelectMap(0) < 0) return 0;
    auto* model = map_.FastModel();
    const qx::TClassify& cls = *map_.Classify;
    const qx::TViewGeometry& g = d_.main;
    cs_ = g.Grid.ColumnScale, co_ = g.Grid.ColumnOffset, rs_ = g.Grid.RowScale, ro_ = g.Grid.RowOffset;
    w_ = image.width(), h_ = image.height();
    scale_ = d_.main.ScaleNumber;
    const std::int16_t gl = Col2Grid(0), gr = Col2Grid(w_), gt = Row2Grid(0), gb = Row2Grid(h_);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setClipRect(QRect(0, 0, w_, h_));
    long vertices = 0;
    const int classes = std::min<int>(cls.ClassTableCount(), 256);
    for (int i = 0; i < classes; ++i) {
      const qx::TClassRange& run = model->Header().ClassTable[i];
      qx::TClassRecord rec;
      if (!cls.Shown(run.ClassIndex) || !cls.GetClass(run.ClassIndex, rec)) continue;
      if (scale_ < rec.MinScale || scale_ > rec.MaxScale) continue;
      const ClassStyle& s = styles_[run.ClassIndex];
      const int last = std::min<int>(run.Last, model->EntryCount() - 1);
      for (int k = run.First; k <= last; ++k) {
        qx::TObjectInfo o;
        if (!model->GetObjectInfo(k, o)) continue;
        if (o.XMax < gl || o.YMax < gb || o.YMin > gt || o.XMin > gr) continue;
        if (o.Kind == 1) {
          if (!s.symbol.isNull())
            p.drawImage(QPoint(Col(o.XMin) - s.anchorX, Row(o.YMin) - s.anchorY), s.symbol);
        } else if (o.Kind == 2 || o.Kind == 3) {
          const qx::TGridPoint* pts = nullptr;
          const int n = model->ReadGeometry(pts);
          vertices += n;
          if (n > 0) {
            const int m = Convert(pts, n);
            if (o.Kind == 2) {
              if (s.pen) {
                p.setPen(s.linePen);
                if (s.solid)
                  VisibleRuns(p, m);
                else if (m >= 2)
                  p.drawPolyline(points_.data(), m);
              }
            } else if (m >= 2) {
              p.setBrush(s.brush);
              if (s.gaps) {
                p.setPen(s.gapPen);
                p.drawPolygon(points_.data(), m, Qt::OddEvenFill);
                p.setBrush(Qt::NoBrush);
              }
              p.setPen(s.pen ? s.areaPen : QPen(Qt::NoPen));
              p.drawPolygon(points_.data(), m, Qt::OddEvenFill);
            }
          }
        } else if (o.Kind == 4) {
          vertices += Text(p, model, rec, s);
        }
        Captions(p, model, run.ClassIndex, rec, o);
      }
    }
    return vertices;
  }

private:
  static std::int16_t R16(double v) {
    if (v >= 32767.0) return 32767;
    if (v <= -32768.0) return -32768;
    return std::int16_t(std::lrint(v));
  }
  std::int16_t Col(double x) const { return R16(x * cs_ + co_); }
  std::int16_t Row(double y) const { return R16(ro_ - y * rs_); }
  std::int16_t Col2Grid(double c) const { return R16((c - co_) / cs_); }
  std::int16_t Row2Grid(double r) const { return R16((ro_ - r) / rs_); }

  int Convert(const qx::TGridPoint* pts, int n) {
    QPoint lastPoint(Col(pts[0].x), Row(pts[0].y));
    points_[0] = lastPoint;
    int m = 1;
    for (int i = 1; i < n; ++i) {
      const QPoint q(Col(pts[i].x), Row(pts[i].y));
      if (q == lastPoint) continue;
      points_[std::size_t(m++)] = q;
      lastPoint = q;
    }
    return m;
  }

  void VisibleRuns(QPainter& p, int count) {
    const int margin = p.pen().width() + 2;
    const int left = -margin, top = -margin, right = w_ + margin, bottom = h_ + margin;
    auto outcode = [&](const QPoint& q) {
      return (q.x() < left ? 1 : 0) | (q.x() > right ? 2 : 0) | (q.y() < top ? 4 : 0) |
             (q.y() > bottom ? 8 : 0);
    };
    int start = 0;
    int previous = outcode(points_[0]);
    for (int i = 1; i < count; ++i) {
      const int code = outcode(points_[std::size_t(i)]);
      if (previous & code) {
        if (i - 1 > start) p.drawPolyline(points_.data() + start, i - start);
        start = i;
      }
      previous = code;
    }
    if (count - start >= 2) p.drawPolyline(points_.data() + start, count - start);
  }

  struct FontEntry {
    QFont font;
    QFontMetrics metrics;
  };
  const FontEntry& Font(const QString& family, int points, qx::TFontStyles style, QPaintDevice* device) {
    const int px = std::max(1, int(std::lround(points * 96 / 72.0)));
    const auto key = std::make_tuple(family, px, style);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    QFont f(family);
    f.setPixelSize(px);
    f.setBold(style & qx::fsBold);
    f.setItalic(style & qx::fsItalic);
    f.setUnderline(style & qx::fsUnderline);
    f.setStrikeOut(style & qx::fsStrikeOut);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    f.setKerning(false);
    return fonts_.emplace(key, FontEntry{f, QFontMetrics(f, device)}).first->second;
  }

  // Draws text with its reference point at (x, y): bottom-left, or top-centre.
  void DrawText(QPainter& p, const FontEntry& f, QColor color, int x, int y, bool topCentre, int escapement,
                const QString& text) {
    const int width = f.metrics.horizontalAdvance(text);
    const int dx = topCentre ? -width / 2 : 0;
    const int baseline = topCentre ? f.metrics.ascent() : -f.metrics.descent();
    const int turn = ((escapement % 3600) + 3600) % 3600;
    p.setFont(f.font);
    p.setPen(color);
    if (turn == 0) {
      p.drawText(QPoint(x + dx, y + baseline), text);
      return;
    }
    p.save();
    p.translate(x, y);
    p.rotate(-turn / 10.0);
    p.drawText(QPoint(dx, baseline), text);
    p.restore();
  }

  int Text(QPainter& p, qx::TFastModel* model, const qx::TClassRecord& rec, const ClassStyle& s) {
    const qx::TGridPoint* pts = nullptr;
    const int n = model->ReadGeometry(pts);
    if (n < 1 || model->GetObjectName(name_) != 0) return n;
    if (name_.size() > 255) name_.resize(255);
    const auto size = qx::TextPointSize(rec.FontSize, scale_);
    if (!size) return n;
    const int x0 = Col(pts[0].x), y0 = Row(pts[0].y);
    const int esc = n >= 2 ? qx::BaselineAngle(Row(pts[1].y) - y0, Col(pts[1].x) - x0) : 0;
    qx::FromCp1251(name_, text_);
    DrawText(p, Font(QStringLiteral("Liberation Sans"), *size, qx::FontStylesOf(rec.FontStyle), p.device()),
             s.color, x0, y0, false, esc, text_);
    return n;
  }

  void Caption(QPainter& p, const qx::TObjectInfo& o, std::string text, const QString& family, int points,
               qx::TFontStyles style, QColor color) {
    if (text.size() > 30) text.resize(30);
    if (text.empty()) return;
    qx::FromCp1251(text, text_);
    const int mx = (int(o.XMin) + int(o.XMax)) >> 1, my = (int(o.YMin) + int(o.YMax)) >> 1;
    DrawText(p, Font(family, points, style, p.device()), color, Col(mx), Row(my), true, 0, text_);
  }

  void Captions(QPainter& p, qx::TFastModel* model, int classIndex, const qx::TClassRecord& rec,
                const qx::TObjectInfo& o) {
    const qx::TProductClasses& pc = map_.ProductClasses;
    const int scale = std::max<int>(scale_, 1);
    const QString serif = QStringLiteral("Liberation Serif");
    if (classIndex == pc.SelfNamed[0] || classIndex == pc.SelfNamed[1]) {
      if (scale_ > rec.ThinScale || model->GetObjectName(name_) != 0) return;
      Caption(p, o, name_, serif, int(std::nearbyint(6000.0 / scale)), qx::fsItalic | qx::fsUnderline,
              QColor(192, 192, 192));
      return;
    }
    if (scale_ > rec.ThinScale) return;
    const int n = int(std::nearbyint(5000.0 / scale));
    for (int j = 0; j < 5; ++j) {
      if (pc.Settlements[std::size_t(j)] != classIndex) continue;
      const std::string city = map_.CityIndex ? map_.CityIndex->NameOf(o.Index) : std::string();
      if (j == 0)
        Caption(p, o, city, serif, n + 10, qx::fsBold | qx::fsUnderline, Qt::black);
      else if (j == 1)
        Caption(p, o, city, serif, n + 4, qx::fsBold | qx::fsUnderline, Qt::black);
      else
        Caption(p, o, city, serif, n, qx::fsBold, Qt::black);
    }
  }

  Demo& d_;
  qx::TQXMap& map_;
  std::vector<ClassStyle> styles_;
  std::vector<QPoint> points_;
  std::map<std::tuple<QString, int, qx::TFontStyles>, FontEntry> fonts_;
  std::string name_;
  QString text_;
  double cs_ = 1, co_ = 0, rs_ = 1, ro_ = 0;
  int w_ = 0, h_ = 0;
  std::uint16_t scale_ = 0;
};

long DifferingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  long n = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) n += (la[x] & 0xFFFFFF) != (lb[x] & 0xFFFFFF);
  }
  return n;
}

// ---------------------------------------------------------------- cases

// CPU milliseconds of every thread of this process so far.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Counts the process's CPU over a benchmark's timed loop, per iteration.
struct CpuCounter {
  benchmark::State& state;
  double start = ProcessCpuMs();
  explicit CpuCounter(benchmark::State& s) : state(s) {}
  ~CpuCounter() {
    if (state.iterations() > 0)
      state.counters["cpu_ms"] = (ProcessCpuMs() - start) / double(state.iterations());
  }
};

void Repaint(benchmark::State& state, int size, bool zoomed, int threads) {
  Demo& d = TheDemo();
  d.Show(size, zoomed);
  const QImage reference = d.main.Surface().Image().copy();
  d.main.SetPaintThreads(threads);
  d.main.Redraw();
  const long diff = DifferingPixels(reference, d.main.Surface().Image());
  {
    CpuCounter cpu(state);
    for (auto _ : state) d.main.Redraw();
  }
  state.counters["diff_px"] = double(diff);
  state.counters["threads"] =
      threads == 0 ? std::min(QThread::idealThreadCount(), qx::TBandPainter::kMostUsefulThreads) : threads;
}

// A main view in a top-level window of the demo country's size.
struct Window {
  qx::TStartup startup;
  qx::TMapView main, overview;
  QWidget top;
  qx::TSurfaceWidget* shown = nullptr;
  Window(const Demo& d, int size) : startup(qx::TStartupOptions{d.dir.string() + "/", false}) {
    top.resize(kSizes[size].w, kSizes[size].h);
    shown = main.CreateWidget(&top);
    main.SetSize(kSizes[size].w, kSizes[size].h);
    overview.SetSize(128, 101);
    startup.Run(main, overview);
    top.show();
    QCoreApplication::processEvents();
    main.SetArea(d.n0, d.e0, d.n1, d.e1);
  }
};

void WindowRepaint(benchmark::State& state, int size) {
  Demo& d = TheDemo();
  d.Show(size, false);
  const QImage reference = d.main.Surface().Image().copy();
  Window w(d, size);
  w.main.Redraw();
  w.shown->repaint();
  const long diff = DifferingPixels(reference, w.main.Surface().Image());
  {
    CpuCounter cpu(state);
    for (auto _ : state) {
      w.main.Redraw();
      w.shown->repaint();
    }
  }
  state.counters["diff_px"] = double(diff);
}

// The window's paint of a finished picture: what showing it costs beyond painting it.
void WindowPresent(benchmark::State& state, int size) {
  Demo& d = TheDemo();
  Window w(d, size);
  w.main.Redraw();
  w.shown->repaint();
  {
    CpuCounter cpu(state);
    for (auto _ : state) w.shown->repaint();
  }
}

void Baseline(benchmark::State& state, int size, bool zoomed) {
  Demo& d = TheDemo();
  d.Show(size, zoomed);
  const QImage reference = d.main.Surface().Image().copy();
  RawPainter raw(d);
  QImage image(reference.size(), QImage::Format_RGB32);
  long vertices = raw.Paint(image);
  const long diff = DifferingPixels(reference, image);
  {
    CpuCounter cpu(state);
    for (auto _ : state) {
      vertices = raw.Paint(image);
      benchmark::DoNotOptimize(image.constBits());
    }
  }
  state.counters["diff_px"] = double(diff);
  state.counters["vertices"] = double(vertices);
}

void Floor(benchmark::State& state, int size, bool zoomed) {
  Demo& d = TheDemo();
  d.Show(size, zoomed);
  const QImage reference = d.main.Surface().Image().copy();
  // The finished picture's spans: runs of one colour other than the white ground.
  struct Span {
    int y, x0, x1;
    QRgb color;
  };
  std::vector<Span> spans;
  for (int y = 0; y < reference.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
    for (int x = 0; x < reference.width();) {
      int e = x + 1;
      while (e < reference.width() && line[e] == line[x]) ++e;
      if ((line[x] & 0xFFFFFF) != 0xFFFFFF) spans.push_back(Span{y, x, e, line[x]});
      x = e;
    }
  }
  qx::TQXMap& map = *d.startup->MainMap();
  d.main.SelectMap(0);
  auto* model = map.FastModel();
  const qx::TClassify& cls = *map.Classify;
  const std::int16_t gl = d.main.ColumnToGridX(0), gr = d.main.ColumnToGridX(reference.width());
  const std::int16_t gt = d.main.RowToGridY(0), gb = d.main.RowToGridY(reference.height());
  QImage image(reference.size(), QImage::Format_RGB32);
  long vertices = 0;
  for (auto _ : state) {
    image.fill(Qt::white);
    long sum = 0;
    vertices = 0;
    const int classes = std::min<int>(cls.ClassTableCount(), 256);
    for (int i = 0; i < classes; ++i) {
      const qx::TClassRange& run = model->Header().ClassTable[i];
      qx::TClassRecord rec;
      if (!cls.Shown(run.ClassIndex) || !cls.GetClass(run.ClassIndex, rec)) continue;
      if (d.main.ScaleNumber < rec.MinScale || d.main.ScaleNumber > rec.MaxScale) continue;
      const int last = std::min<int>(run.Last, model->EntryCount() - 1);
      for (int k = run.First; k <= last; ++k) {
        qx::TObjectInfo o;
        if (!model->GetObjectInfo(k, o)) continue;
        if (o.XMax < gl || o.YMax < gb || o.YMin > gt || o.XMin > gr || o.Kind == 1) continue;
        const qx::TGridPoint* pts = nullptr;
        const int n = model->ReadGeometry(pts);
        for (int p = 0; p < n; ++p) sum += pts[p].x + pts[p].y;
        vertices += n;
      }
    }
    for (const Span& s : spans) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(s.y));
      std::fill(line + s.x0, line + s.x1, s.color);
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["vertices"] = double(vertices);
  state.counters["spans"] = double(spans.size());
}

// A quarter-view pan east and back: each step scrolls the picture and repaints the
// uncovered strip of a quarter of the width.
void QuarterPanStrip(benchmark::State& state, int size, int threads) {
  Demo& d = TheDemo();
  d.Show(size, false);
  d.main.SetPaintThreads(threads);
  d.main.Redraw();
  const double step = (d.main.EastMax - d.main.EastMin) / 4;
  bool east = true;
  for (auto _ : state) {
    d.main.MoveArea(d.main.NorthMin, d.main.EastMin + (east ? step : -step));
    d.main.Update();
    east = !east;
  }
}

// On a machine others share, the quickest repetition is the one least disturbed.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void RegisterAll() {
  // The view's default (0) takes at most 8; "all" asks for every core by number.
  const int all = QThread::idealThreadCount();
  std::vector<int> sweep = {1, 2, 4, 8};
  if (all > 8) sweep.push_back(all);
  sweep.push_back(0);
  for (int size = 0; size < 2; ++size) {
    const std::string px = std::to_string(kSizes[size].w) + "x" + std::to_string(kSizes[size].h);
    for (bool zoomed : {false, true}) {
      const std::string name = px + (zoomed ? "/zoomed" : "/full");
      for (int t : sweep) {
        const std::string threads = t == 0 ? "default" : t == all && all > 8 ? "all" : std::to_string(t);
        benchmark::RegisterBenchmark(("Repaint/" + name + "/threads:" + threads).c_str(),
                                     [=](benchmark::State& s) { Repaint(s, size, zoomed, t); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ComputeStatistics("min", Fastest);
      }
      benchmark::RegisterBenchmark(("Baseline/" + name).c_str(),
                                   [=](benchmark::State& s) { Baseline(s, size, zoomed); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->ComputeStatistics("min", Fastest);
      benchmark::RegisterBenchmark(("Floor/" + name).c_str(),
                                   [=](benchmark::State& s) { Floor(s, size, zoomed); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->ComputeStatistics("min", Fastest);
    }
    benchmark::RegisterBenchmark(("Window/" + px + "/full/threads:default").c_str(),
                                 [=](benchmark::State& s) { WindowRepaint(s, size); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ComputeStatistics("min", Fastest);
    benchmark::RegisterBenchmark(("Present/" + px + "/full").c_str(),
                                 [=](benchmark::State& s) { WindowPresent(s, size); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ComputeStatistics("min", Fastest);
    for (int t : {1, 0})
      benchmark::RegisterBenchmark(
          ("QuarterPanStrip/" + px + "/threads:" + (t == 0 ? "default" : "1")).c_str(),
          [=](benchmark::State& s) { QuarterPanStrip(s, size, t); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->ComputeStatistics("min", Fastest);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_demo.reset();
  return 0;
}
