// The main view drawn by several threads, each its own band of rows, paints the very
// picture the interface thread paints alone: over random views and window sizes of the
// demo country, with the maps in memory and read on demand, with a highlighted object
// and with the measuring figure on the map. A longer run by hand, on a data set given by
// path (the full demo country from `qxgen DIR --seed 3` reaches dashed-line cases the small
// demo does not):
//   QX_STRESS_DIR=DIR [QX_STRESS_ROUNDS=300] [QX_STRESS_SEED=1] [QX_STRESS_ON_DEMAND=1]
//   app_tests --gtest_filter='PaintIdentityStress.*'
// also repaints every view on one thread before the bands; it is skipped without a path.
#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

#include "app/main_window.h"
#include "control/map_control.h"
#include "control/status_output.h"
#include "form_fixture.h"
#include "mapdata/map_layer.h"
#include "platform/font_faces.h"
#include "qt_app.h"
#include "small_demo.h"
#include "view/map_view.h"

namespace qx {
namespace {

const std::filesystem::path& DemoDir() { return test::SmallDemo(3); }

// Where two pictures differ: the count of pixels and the first of them.
std::string Differences(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "sizes differ";
  long count = 0;
  int fx = -1, fy = -1;
  for (int y = 0; y < a.height(); ++y) {
    const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      if ((la[x] & 0xFFFFFF) != (lb[x] & 0xFFFFFF)) {
        if (count++ == 0) fx = x, fy = y;
      }
  }
  if (count == 0) return {};
  std::ostringstream s;
  s << count << " pixels differ, the first at " << fx << "," << fy;
  return s.str();
}

struct TRandomViews {
  int rounds = 50;
  unsigned seed = 1;
  int maxWidth = 1100, maxHeight = 900;
  // Also paint each view a second time on one thread and compare it with the first.
  bool repaint = false;
};

// Paints random views and window sizes, the first paint of each on one thread as the
// reference (a paint must not depend on what the painter drew before it), and compares
// the same view painted by bands.
void CheckRandomViews(TQXForm& form, const TRandomViews& run) {
  test::ShowLoaded(form, 640, 480);
  TMapView& view = form.MainMapView();
  TMapControl& control = form.MainMapControl();
  const double n0 = view.FullNorthMin, e0 = view.FullEastMin;
  const double dn = view.FullNorthMax - n0, de = view.FullEastMax - e0;
  ASSERT_GT(dn, 0);
  ASSERT_GT(de, 0);
  ASSERT_GE(view.SelectMap(0), 0);
  const int objects = view.CurrentMap->Info.ObjectCount;

  std::mt19937 rng(run.seed);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < run.rounds; ++round) {
    // Sizes from a few bands' worth of rows to a large window, odd ones included.
    const int w = pick(40, run.maxWidth), h = pick(40, run.maxHeight);
    const bool highlight = round % 2 == 1;
    view.HighlightMapIndex = highlight ? 0 : -1;
    view.HighlightObjectIndex = highlight ? std::int16_t(pick(0, objects - 1)) : std::int16_t(-1);
    view.SetPaintThreads(1);
    form.SetMainViewSize(w, h, true);
    // From the whole country to a view of a few hundred metres.
    const double zoom = std::pow(2.0, uniform(0, 9));
    const double cn = n0 + uniform(0, 1) * dn, ce = e0 + uniform(0, 1) * de;
    view.SetArea(cn - dn / zoom / 2, ce - de / zoom / 2, cn + dn / zoom / 2, ce + de / zoom / 2);
    control.ViewChanged();

    const bool measuring = round % 3 == 0;
    TMapControlOutput& output = *form.MapControlOutput1();
    if (measuring) {
      output.ToggleMeasure();
      for (int k = 0; k < 3; ++k) {
        const int x = pick(0, w - 1), y = pick(0, h - 1);
        control.ViewMouseMove(0, x, y);
        control.ViewMouseDown(mbLeft, ssLeft, x, y);
        control.ViewMouseUp(mbLeft, 0, x, y);
      }
      control.ViewMouseMove(0, pick(0, w - 1), pick(0, h - 1));
      // The first paint with the figure on the map.
      view.Redraw();
    }
    const QImage reference = view.Surface().Image().copy();
    const int threads = std::array{0, 2, 3, 4, 7, 8, 15}[std::size_t(pick(0, 6))];
    std::ostringstream where;
    where << "round " << round << ": " << w << "x" << h << ", zoom " << zoom << ", threads " << threads
          << (highlight ? ", highlight" : "") << (measuring ? ", measuring" : "");
    if (run.repaint) {
      view.Redraw();
      EXPECT_EQ(Differences(reference, view.Surface().Image()), "")
          << where.str() << ", first paint and repaint";
    }
    view.SetPaintThreads(threads);
    view.Redraw();
    EXPECT_EQ(Differences(reference, view.Surface().Image()), "") << where.str();
    if (measuring) output.ToggleMeasure();
  }
}

class BandedPaint : public ::testing::TestWithParam<bool> {};

TEST_P(BandedPaint, SamePictureAsOneThreadOverRandomViews) {
  test::App();
  const bool fileMode = GetParam();
  TQXForm form(TStartupOptions{DemoDir().string() + "/", fileMode});
  CheckRandomViews(form, {50, fileMode ? 1201u : 1202u});
}

INSTANTIATE_TEST_SUITE_P(MemoryAndOnDemand, BandedPaint, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OnDemand" : "InMemory"; });

// Faces switched off for a scope: every text size is matched by the system as a new QFont.
struct TSystemFonts {
  TSystemFonts() { TFontFaces::SetEnabled(false); }
  ~TSystemFonts() { TFontFaces::SetEnabled(true); }
  TSystemFonts(const TSystemFonts&) = delete;
  TSystemFonts& operator=(const TSystemFonts&) = delete;
};

// The zoom commands in to the closest view and out again: each step's first paint, by
// bands at a scale none of them has drawn before, is the picture of a repaint on one
// thread with every caption's font matched by the system for its size.
TEST(ColdScalePaint, EachZoomStepsFirstPaintEqualsARepaintInSystemFonts) {
  test::App();
  TQXForm form(TStartupOptions{DemoDir().string() + "/", false});
  test::ShowLoaded(form, 900, 700);
  TMapView& view = form.MainMapView();
  TMapControl& control = form.MainMapControl();
  // Small steps, so that the small demo passes through many caption sizes.
  control.ZoomStep = 0.05;
  auto check = [&](const std::string& step) {
    const QImage first = view.Surface().Image().copy();
    TSystemFonts system;
    view.SetPaintThreads(1);
    view.Redraw();
    EXPECT_EQ(Differences(first, view.Surface().Image()), "") << step << ", scale " << view.ScaleNumber;
    view.SetPaintThreads(0);
  };
  view.SetPaintThreads(0);
  int in = 0;
  for (; in < 40 && view.NorthExtent > view.ViewLimit && view.EastExtent > view.ViewLimit; ++in) {
    control.ZoomIn();
    check("zoom in " + std::to_string(in + 1));
  }
  EXPECT_GT(in, 10);
  for (int out = 0; out < in; ++out) {
    control.ZoomOut();
    check("zoom out " + std::to_string(out + 1));
  }
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : fallback;
}

TEST(PaintIdentityStress, FirstPaintRepaintAndBandsAgreeOverRandomViews) {
  const char* dir = std::getenv("QX_STRESS_DIR");
  if (!dir) GTEST_SKIP() << "QX_STRESS_DIR names no data set";
  test::App();
  TQXForm form(TStartupOptions{std::string(dir) + "/", EnvInt("QX_STRESS_ON_DEMAND", 0) != 0});
  CheckRandomViews(
      form, {EnvInt("QX_STRESS_ROUNDS", 300), unsigned(EnvInt("QX_STRESS_SEED", 1)), 2600, 1700, true});
}

}  // namespace
}  // namespace qx
