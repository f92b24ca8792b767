// A longer run of the paint-identity check, by hand, on a data set given by path (the full
// demo country from `qxgen DIR --seed 3` shows rare dashed-line differences that the small
// demo of the everyday test does not reach):
//   QX_STRESS_DIR=DIR [QX_STRESS_ROUNDS=300] [QX_STRESS_SEED=1] [QX_STRESS_ON_DEMAND=1]
//   app_tests --gtest_filter='PaintIdentityStress.*'
// Every round paints a random view and window size on one thread, repaints it on one
// thread, and then with bands; all three must be the same picture. Skipped without a path.
#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "app/main_window.h"
#include "control/map_control.h"
#include "control/status_output.h"
#include "mapdata/map_layer.h"
#include "qt_app.h"
#include "view/map_view.h"

namespace qx {
namespace {

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : fallback;
}

// The pixels that differ and the first of them, as "count (x,y)"; empty when none do.
std::string Differences(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "sizes differ";
  long count = 0;
  int fx = -1, fy = -1;
  for (int y = 0; y < a.height(); ++y) {
    const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      if ((la[x] & 0xFFFFFF) != (lb[x] & 0xFFFFFF) && count++ == 0) fx = x, fy = y;
  }
  if (count == 0) return {};
  return std::to_string(count) + " (" + std::to_string(fx) + "," + std::to_string(fy) + ")";
}

TEST(PaintIdentityStress, FirstPaintRepaintAndBandsAgreeOverRandomViews) {
  const char* dir = std::getenv("QX_STRESS_DIR");
  if (!dir) GTEST_SKIP() << "QX_STRESS_DIR names no data set";
  const int rounds = EnvInt("QX_STRESS_ROUNDS", 300);
  test::App();
  TQXForm form(TStartupOptions{std::string(dir) + "/", EnvInt("QX_STRESS_ON_DEMAND", 0) != 0});
  form.show();
  form.SetMainViewSize(640, 480, true);
  form.FormCreate(false);
  TMapView& view = form.MainMapView();
  TMapControl& control = form.MainMapControl();
  TMapControlOutput& output = *form.MapControlOutput1();
  const double n0 = view.FullNorthMin, e0 = view.FullEastMin;
  const double dn = view.FullNorthMax - n0, de = view.FullEastMax - e0;
  ASSERT_GT(dn, 0);
  ASSERT_GT(de, 0);
  ASSERT_GE(view.SelectMap(0), 0);
  const int objects = view.CurrentMap->Info.ObjectCount;

  std::mt19937 rng(unsigned(EnvInt("QX_STRESS_SEED", 1)));
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < rounds; ++round) {
    const int w = pick(40, 2600), h = pick(40, 1700);
    const bool highlight = round % 2 == 1;
    view.HighlightMapIndex = highlight ? 0 : -1;
    view.HighlightObjectIndex = highlight ? std::int16_t(pick(0, objects - 1)) : std::int16_t(-1);
    view.SetPaintThreads(1);
    form.SetMainViewSize(w, h, true);
    const double zoom = std::pow(2.0, uniform(0, 9));
    const double cn = n0 + uniform(0, 1) * dn, ce = e0 + uniform(0, 1) * de;
    view.SetArea(cn - dn / zoom / 2, ce - de / zoom / 2, cn + dn / zoom / 2, ce + de / zoom / 2);
    control.ViewChanged();
    const bool measuring = round % 3 == 0;
    if (measuring) {
      output.ToggleMeasure();
      for (int k = 0; k < 3; ++k) {
        const int x = pick(0, w - 1), y = pick(0, h - 1);
        control.ViewMouseMove(0, x, y);
        control.ViewMouseDown(mbLeft, ssLeft, x, y);
        control.ViewMouseUp(mbLeft, 0, x, y);
      }
      control.ViewMouseMove(0, pick(0, w - 1), pick(0, h - 1));
    }
    // With the measuring figure on, the first paint was made before the figure was drawn
    // over it: only the repaint and the bands are compared then.
    const QImage first = view.Surface().Image().copy();
    view.Redraw();
    const QImage again = view.Surface().Image().copy();
    const int threads = std::array{0, 2, 3, 4, 7, 8, 15}[std::size_t(pick(0, 6))];
    view.SetPaintThreads(threads);
    view.Redraw();
    const QImage banded = view.Surface().Image().copy();
    const std::string where = "round " + std::to_string(round) + ": " + std::to_string(w) + "x" +
                              std::to_string(h) + ", zoom " + std::to_string(zoom) + ", threads " +
                              std::to_string(threads) + (highlight ? ", highlight" : "") +
                              (measuring ? ", measuring" : "");
    if (!measuring) {
      EXPECT_EQ(Differences(first, again), "") << where << ", first paint and repaint";
    }
    EXPECT_EQ(Differences(again, banded), "") << where << ", one thread and bands";
    if (measuring) output.ToggleMeasure();
  }
}

}  // namespace
}  // namespace qx
