// What a user of the viewer waits for, in wall time, each against a baseline doing the
// same work:
//  - PngEncode: writing the demo country's picture as PNG, the viewer's encoder against
//    Qt's (libpng and zlib at the level the viewer used with Qt) and plain libpng on one
//    thread at the viewer's zlib level, with no row filters and with libpng's own choice.
//    All encode the same image to memory; bytes and the ratios of the sizes are counters.
//  - ColdZoom: the control's zoom commands from the whole country to the closest view
//    and back in a 1280x800 and a 3840x2160 view, each step's paint the first at its scale. Every
//    repetition runs in a fresh process, so that no font, glyph or pattern of a scale is
//    left from before; the baseline side is the same viewer with every caption size's
//    font matched by the system (fontconfig) as Qt does for a new QFont. Reports the
//    median step and the worst step (median and worst over the repetitions).
//  - StartToPaint: a fresh process, prepared as qxview's main() prepares Qt and started
//    as qxview starts with its window on the demo (offscreen platform, the main view
//    1280x800), from the process start to the map on screen: the first present of a
//    finished paint of the main view, as the view itself records it (FirstShown);
//    the floor beside it: the same process showing and painting an empty window of the
//    same size instead.
//  - HeadlessRender: `qxview --size WxH --render` less the same run at 8x8, the part a
//    picture costs beyond start-up. QXVIEW_BEFORE may name another build of qxview,
//    whose runs are interleaved with these.
// The machine may be shared: run with repetitions and read the medians. For the two-core
// figures run under `taskset -c 0,1`. USER_WAIT_BEFORE may name this benchmark built from an
// earlier state of the program: its zoom sequences and starts run interleaved with these.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/app_icon.h"
#include "app/command_line.h"
#include "app/main_window.h"
#if __has_include("app/png_writer.h")
#include "app/png_writer.h"
#define QX_HAS_PNG_WRITER 1
#endif
#include "app/startup.h"
#include "app/viewer.h"
#include "control/map_control.h"
#include "platform/canvas.h"
#if __has_include("platform/font_faces.h")
#include "platform/font_faces.h"
#define QX_HAS_FONT_FACES 1
#endif
#include "platform/surface.h"
#include "tools/demo/generator.h"
#include "view/map_view.h"

#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#ifdef QX_HAS_LIBPNG
#include <png.h>
#endif
#include <time.h>

namespace {

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{1280, 800}, {3840, 2160}};

std::string SizeName(int size) {
  return std::to_string(kSizes[size].w) + "x" + std::to_string(kSizes[size].h);
}

// The demo country in a temporary folder, generated once.
struct DemoFolder {
  std::filesystem::path dir;
  DemoFolder() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("qx-wait-bench-" + std::to_string(rd()));
    qx::gen::Generate(dir.string(), {});
  }
  ~DemoFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};
std::unique_ptr<DemoFolder> g_folder;
const std::filesystem::path& Folder() {
  if (!g_folder) g_folder = std::make_unique<DemoFolder>();
  return g_folder->dir;
}

// The whole country painted at one of the sizes, as the main view paints it.
const QImage& Picture(int size) {
  static QImage pictures[2];
  QImage& p = pictures[size];
  if (p.isNull()) {
    auto startup = std::make_unique<qx::TStartup>(qx::TStartupOptions{Folder().string() + "/", false});
    qx::TMapView main, overview;
    main.ViewLimit = 7500;
    main.SetSize(kSizes[size].w, kSizes[size].h);
    overview.SetSize(128, 101);
    startup->Run(main, overview);
    main.Redraw();
    p = main.Surface().Image().copy();
  }
  return p;
}

// A real extract imported by qximport, when QX_EXTRACT names its OpenStreetMap file
// (/work/shared/osm/liechtenstein-2013-08-03.osm.pbf, say); empty without one.
std::string ExtractFolder() {
  static std::string folder = [] {
    const QString source = qEnvironmentVariable("QX_EXTRACT");
    if (source.isEmpty()) return std::string();
    const std::filesystem::path out = Folder().parent_path() / (Folder().filename().string() + "-extract");
    QProcess p;
    p.start(QStringLiteral(QXIMPORT_BINARY), {"-o", QString::fromStdString(out.string()), source});
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
      std::fprintf(stderr, "qximport failed: %s\n", p.readAllStandardError().constData());
      return std::string();
    }
    return out.string();
  }();
  return folder;
}

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// ---------------------------------------------------------------- PNG

// What the viewer asked of Qt before: zlib's fastest level.
constexpr int kQtQuality = 80;

QByteArray QtPng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "PNG");
  writer.setQuality(kQtQuality);
  writer.write(image);
  return bytes;
}

void PngQt(benchmark::State& state, int size) {
  const QImage& image = Picture(size);
  std::size_t bytes = 0;
  for (auto _ : state) bytes = std::size_t(QtPng(image).size());
  state.counters["bytes"] = double(bytes);
}

#ifdef QX_HAS_LIBPNG
// libpng on one thread, RGB rows at zlib `level`; `filters` as png_set_filter takes them,
// or negative for libpng's own choice.
std::size_t LibPng(const QImage& source, int level, int filters) {
  const QImage image = source.convertToFormat(QImage::Format_RGB888);
  std::vector<unsigned char> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + n);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, level);
  if (filters >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
  png_write_info(png, info);
  for (int y = 0; y < image.height(); ++y) png_write_row(png, image.constScanLine(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out.size();
}

void PngLib(benchmark::State& state, int size, int filters) {
  const QImage& image = Picture(size);
  std::size_t bytes = 0;
  for (auto _ : state) bytes = LibPng(image, qx::TPngOptions{}.Level, filters);
  state.counters["bytes"] = double(bytes);
}
#endif

#ifdef QX_HAS_PNG_WRITER
void PngOurs(benchmark::State& state, int size, int threads) {
  const QImage& image = Picture(size);
  const double qtBytes = double(QtPng(image).size());
  qx::TPngOptions options;
  options.Threads = threads;
  std::size_t bytes = 0;
  bool same = false;
  {
    const std::vector<unsigned char> png = qx::EncodePng(image, options);
    QImage back;
    same = back.loadFromData(png.data(), int(png.size()), "PNG") &&
           back.convertToFormat(QImage::Format_RGB32) == image.convertToFormat(QImage::Format_RGB32);
  }
  for (auto _ : state) bytes = qx::EncodePng(image, options).size();
  state.counters["bytes"] = double(bytes);
  state.counters["size_vs_qt"] = double(bytes) / qtBytes;
#ifdef QX_HAS_LIBPNG
  state.counters["size_vs_libpng_unfiltered"] =
      double(bytes) / double(LibPng(image, options.Level, PNG_FILTER_NONE));
  state.counters["size_vs_libpng_own_filters"] = double(bytes) / double(LibPng(image, options.Level, -1));
#endif
  state.counters["same_pixels"] = same ? 1 : 0;
}

#endif

// ---------------------------------------------------------------- child processes

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Wall milliseconds of one run of `program` with `args`; negative when it failed.
double TimedRun(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                QByteArray* out = nullptr) {
  QProcess p;
  p.setProcessEnvironment(env);
  QElapsedTimer t;
  t.start();
  p.start(program, args);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return -1;
  }
  const double ms = double(t.nsecsElapsed()) / 1e6;
  if (out) *out = p.readAllStandardOutput();
  return ms;
}

QProcessEnvironment Offscreen() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

// `qxview --render` at a size less the same at 8x8, runs of the two interleaved. With
// QXVIEW_BEFORE naming another build of qxview, that build's runs are interleaved with
// them too and reported beside them (before and after a change, in one run).
void HeadlessRender(benchmark::State& state, int size) {
  const QString viewer = QStringLiteral(QXVIEW_BINARY);
  const QString before = qEnvironmentVariable("QXVIEW_BEFORE");
  const QString data = QString::fromStdString(Folder().string());
  const QString out = QString::fromStdString((Folder() / "render.png").string());
  const QProcessEnvironment env = Offscreen();
  auto run = [&](const QString& program, const QString& px) {
    return TimedRun(program, {"--data", data, "--size", px, "--render", out}, env);
  };
  const QString px = QString::fromStdString(SizeName(size));
  run(viewer, px);  // the files in the page cache
  std::vector<double> beyond, small, whole, beyondBefore, smallBefore;
  for (auto _ : state) {
    const double tiny = run(viewer, QStringLiteral("8x8"));
    const double full = run(viewer, px);
    if (tiny < 0 || full < 0) {
      state.SkipWithError("qxview --render failed");
      return;
    }
    small.push_back(tiny);
    whole.push_back(full);
    beyond.push_back(full - tiny);
    if (!before.isEmpty()) {
      const double t0 = run(before, QStringLiteral("8x8"));
      const double t1 = run(before, px);
      if (t0 >= 0 && t1 >= 0) {
        beyondBefore.push_back(t1 - t0);
        smallBefore.push_back(t0);
      }
    }
    state.SetIterationTime((full - tiny) / 1e3);
  }
  state.counters["run_8x8_ms"] = Median(small);
  state.counters["run_ms"] = Median(whole);
  state.counters["beyond_ms"] = Median(beyond);
  if (!beyondBefore.empty()) {
    state.counters["before_beyond_ms"] = Median(beyondBefore);
    state.counters["after_vs_before"] = Median(beyond) / Median(beyondBefore);
    state.counters["before_run_8x8_ms"] = Median(smallBefore);
  }
}

// ---------------------------------------------------------------- cold zoom

double MonotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// In a fresh process: the demo at 1280x800, then the zoom commands in to the closest view
// and out again; prints each step's milliseconds on one line.
int ColdZoomChild(const std::string& folder, bool faces, int threads, int size) {
#ifdef QX_HAS_FONT_FACES
  qx::TFontFaces::SetEnabled(faces);
#else
  (void)faces;
#endif
  qx::TStartup startup(qx::TStartupOptions{folder + "/", false});
  qx::TMapView main, overview;
  main.ViewLimit = 7500;
  main.SetSize(kSizes[size].w, kSizes[size].h);
  overview.SetSize(128, 101);
  main.SetPaintThreads(threads);
  startup.Run(main, overview);
  main.Redraw();  // the start-up's paint of the whole country
  qx::TMapControl control;
  control.SetMapView(&main);
  std::vector<double> steps;
  constexpr int kMostSteps = 60;
  int in = 0;
  while (in < kMostSteps && main.NorthExtent > main.ViewLimit && main.EastExtent > main.ViewLimit) {
    const double t = MonotonicMs();
    control.ZoomIn();
    steps.push_back(MonotonicMs() - t);
    ++in;
  }
  for (int i = 0; i < in; ++i) {
    const double t = MonotonicMs();
    control.ZoomOut();
    steps.push_back(MonotonicMs() - t);
  }
  for (double ms : steps) std::printf("%.3f ", ms);
  std::printf("\n");
  return 0;
}

void ColdZoom(benchmark::State& state, bool extract, bool faces, int threads, int size) {
  const QString self = QCoreApplication::applicationFilePath();
  const std::string folder = extract ? ExtractFolder() : Folder().string();
  if (folder.empty()) {
    state.SkipWithError("no extract");
    return;
  }
  QStringList args = {"--child-cold-zoom", QString::fromStdString(folder), faces ? "faces" : "match",
                      QString::number(threads)};
  // A build of before 4K sequences knows only the 1280x800 one: it is not asked for 4K.
  if (size != 0) args.append(QString::number(size));
  // The same sequence by another build of this benchmark, interleaved (before a change).
  const QString before = qEnvironmentVariable("USER_WAIT_BEFORE");
  auto sequence = [&](const QString& program, std::vector<double>& medians, std::vector<double>& worst) {
    QByteArray out;
    if (TimedRun(program, args, Offscreen(), &out) < 0) return 0;
    std::vector<double> times;
    for (const QByteArray& field : out.simplified().split(' '))
      if (!field.isEmpty()) times.push_back(field.toDouble());
    if (times.empty()) return 0;
    medians.push_back(Median(times));
    worst.push_back(*std::max_element(times.begin(), times.end()));
    return int(times.size());
  };
  std::vector<double> medians, worst, beforeMedians, beforeWorst;
  int steps = 0;
  for (auto _ : state) {
    steps = sequence(self, medians, worst);
    if (steps == 0) {
      state.SkipWithError("the zoom sequence failed");
      return;
    }
    if (!before.isEmpty() && size == 0) sequence(before, beforeMedians, beforeWorst);
    state.SetIterationTime(medians.back() / 1e3);
  }
  state.counters["median_step_ms"] = Median(medians);
  state.counters["worst_step_ms"] = Median(worst);
  state.counters["worst_step_of_all_ms"] = *std::max_element(worst.begin(), worst.end());
  state.counters["steps"] = steps;
  if (!beforeMedians.empty()) {
    state.counters["before_median_step_ms"] = Median(beforeMedians);
    state.counters["before_worst_step_ms"] = Median(beforeWorst);
  }
}

// ---------------------------------------------------------------- start to first paint

// In a fresh process, as qxview starts on the demo with its window: prints the monotonic
// milliseconds at which the main view's first paint has reached the window. With
// `bare`, only Qt's start and one paint of an empty window of the same size, and then
// the milliseconds of one paint of the map at the main view's size.
int StartChild(const std::string& folder, bool bare) {
  // As the viewer's main() prepares Qt.
  QCoreApplication::setOrganizationName(QStringLiteral("qxview"));
  QCoreApplication::setApplicationName(QStringLiteral("qxview"));
  QApplication::setWindowIcon(qx::AppIcon());
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&qtTexts);
  QApplication::setFont(QFont(qx::ResolveFontFamily("MS Sans Serif"), 8));
  if (bare) {
    QWidget w;
    w.resize(1280 + 129, 800);
    w.show();
    while (!w.isVisible()) QCoreApplication::processEvents();
    w.repaint();
    std::printf("%.3f\n", MonotonicMs());
    // Then, in the same process, one paint of the loaded map at the main view's size:
    // the floor of a start to the map is this window's start and that paint.
    qx::TStartup startup(qx::TStartupOptions{folder + "/", false});
    qx::TMapView main, overview;
    main.ViewLimit = 7500;
    main.SetSize(kSizes[0].w, kSizes[0].h);
    overview.SetSize(128, 101);
    startup.Run(main, overview);
    const double t = MonotonicMs();
    main.Redraw();
    std::printf("%.3f\n", MonotonicMs() - t);
    return 0;
  }
  qx::TCommandLine line;
  line.DataDir = folder;
  line.Size = qx::TViewSize{kSizes[0].w, kSizes[0].h};
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* form = qobject_cast<qx::TQXForm*>(w);
      if (!form || !form->isVisible()) continue;
      qx::TSurfaceWidget* view = form->MainMapView().Widget();
      // The window's own moment: the first present of a finished paint of the map.
      if (!view || !view->FirstShown()) continue;
      const double shown =
          std::chrono::duration<double, std::milli>(view->FirstShown()->time_since_epoch()).count();
      std::printf("%.3f\n", shown);
      if (getenv("QX_FIRST_PNG")) view->Surface().Image().save(getenv("QX_FIRST_PNG"));
      std::fflush(stdout);
      std::_Exit(0);
    }
  });
  poll.start();
  return qx::RunViewer(line, "qxview");
}

void StartToPaint(benchmark::State& state, bool bare) {
  const QString self = QCoreApplication::applicationFilePath();
  const QStringList args = {"--child-start", QString::fromStdString(Folder().string()),
                            bare ? "bare" : "viewer"};
  // What the window remembers goes to a folder of its own, not the user's.
  QProcessEnvironment env = Offscreen();
  const QString home = QString::fromStdString((Folder() / "home").string());
  env.insert("XDG_CONFIG_HOME", home);
  env.insert("HOME", home);
  const QString before = qEnvironmentVariable("USER_WAIT_BEFORE");
  // The milliseconds to the window's moment; `paint` takes the one paint a bare child
  // times after it.
  auto start = [&](const QString& program, double* paint) {
    QByteArray out;
    const double started = MonotonicMs();
    if (TimedRun(program, args, env, &out) < 0) return -1.0;
    const QList<QByteArray> lines = out.trimmed().split('\n');
    if (paint && lines.size() > 1) *paint = lines[1].toDouble();
    return lines[0].toDouble() - started;
  };
  std::vector<double> times, beforeTimes, paints;
  for (auto _ : state) {
    double paint = -1;
    const double ms = start(self, &paint);
    if (ms < 0) {
      state.SkipWithError("the start failed");
      return;
    }
    times.push_back(ms);
    if (paint >= 0) paints.push_back(ms + paint);
    if (!before.isEmpty())
      if (const double b = start(before, nullptr); b >= 0) beforeTimes.push_back(b);
    state.SetIterationTime(ms / 1e3);
  }
  state.counters["median_ms"] = Median(times);
  state.counters["worst_ms"] = *std::max_element(times.begin(), times.end());
  if (!paints.empty()) state.counters["window_and_one_map_paint_ms"] = Median(paints);
  if (!beforeTimes.empty()) state.counters["before_median_ms"] = Median(beforeTimes);
}

void RegisterAll() {
  const int all = QThread::idealThreadCount();
  for (int size = 0; size < 2; ++size) {
    const std::string px = SizeName(size);
    benchmark::RegisterBenchmark(("PngEncode/" + px + "/qt").c_str(),
                                 [=](benchmark::State& s) { PngQt(s, size); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ComputeStatistics("min", Fastest);
#ifdef QX_HAS_LIBPNG
    for (int filters : {PNG_FILTER_NONE, -1})
      benchmark::RegisterBenchmark(
          ("PngEncode/" + px + "/libpng/" + (filters < 0 ? "own_filters" : "unfiltered")).c_str(),
          [=](benchmark::State& s) { PngLib(s, size, filters); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->ComputeStatistics("min", Fastest);
#endif
    std::vector<int> sweep = {1, 2};
    if (all > 2) sweep.push_back(0);
#ifdef QX_HAS_PNG_WRITER
    for (int t : sweep)
      benchmark::RegisterBenchmark(
          ("PngEncode/" + px + "/ours/threads:" + (t == 0 ? "all" : std::to_string(t))).c_str(),
          [=](benchmark::State& s) { PngOurs(s, size, t); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->ComputeStatistics("min", Fastest);
#endif
    benchmark::RegisterBenchmark(("HeadlessRender/" + px).c_str(),
                                 [=](benchmark::State& s) { HeadlessRender(s, size); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(9);
  }
  for (bool extract : {false, true}) {
    if (extract && qEnvironmentVariable("QX_EXTRACT").isEmpty()) continue;
    for (int size = 0; size < 2; ++size)
      for (int t : {0, 1})
        for (bool faces : {true, false}) {
          // At 4K only the viewer as it runs (its faces, its threads).
          if (size == 1 && (t == 1 || !faces)) continue;
          benchmark::RegisterBenchmark(
              ("ColdZoom/" + std::string(extract ? "extract" : "demo") + "/" + SizeName(size) + "/" +
               (faces ? "faces" : "match_every_size") + "/threads:" + (t == 0 ? "default" : "1"))
                  .c_str(),
              [=](benchmark::State& s) { ColdZoom(s, extract, faces, t, size); })
              ->Unit(benchmark::kMillisecond)
              ->UseManualTime()
              ->Iterations(5);
        }
  }
  for (bool bare : {false, true})
    benchmark::RegisterBenchmark(
        (std::string("StartToPaint/") + (bare ? "qt_window_only" : "viewer")).c_str(),
        [=](benchmark::State& s) { StartToPaint(s, bare); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(7);
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--child-cold-zoom" && (argc == 5 || argc == 6)) {
    QApplication app(argc, argv);
    const int size = argc == 6 ? std::clamp(std::atoi(argv[5]), 0, 1) : 0;
    return ColdZoomChild(argv[2], std::string(argv[3]) == "faces", std::atoi(argv[4]), size);
  }
  if (mode == "--child-start" && argc == 4) {
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    return StartChild(argv[2], std::string(argv[3]) == "bare");
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (const std::string extract = ExtractFolder(); !extract.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(extract, ec);
  }
  g_folder.reset();
  return 0;
}
