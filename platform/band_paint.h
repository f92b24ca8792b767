// Drawing one picture on several threads: the interface thread runs the drawing code
// against a recording canvas, and drawing threads replay what it records, each with a
// painter of its own on a view of the same image clipped to its horizontal band of rows.
// The bands' rows are disjoint, so no two threads write the same pixel, and the picture
// is the one the drawing code would have painted by itself.
//
// The interface thread stays free to poll for Escape while the bands draw; a cancel stops
// every band at its next primitive.
#pragma once

#include <QImage>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/canvas.h"
#include "platform/paint_record.h"
#include "platform/work_share.h"

namespace qx {

// Draws recorded primitives onto a canvas with the state each was recorded with, every
// recorded clip cut to a band of device pixels (an empty band: the whole device). The
// canvas is the replay's alone while it runs: the replay keeps what it last gave it.
class TBandReplay {
public:
  TBandReplay(TCanvas& canvas, const TRect& band) : canvas_(canvas), band_(band) {}
  void Draw(const TPaintBatch& batch, const TPaintCommand& command);
  // Replays a whole batch onto `canvas` and then gives it back its own state.
  static void DrawAll(TCanvas& canvas, const TPaintBatch& batch);

private:
  void Restore(const TCanvas::State& s);

  TCanvas& canvas_;
  TRect band_;              // device pixels; empty: none
  bool clipValid_ = false;  // the canvas holds origin_ and clip_
  QPoint origin_;
  TRect clip_;                             // the recorded clip cut to the band
  const TCanvas::State* state_ = nullptr;  // the state last restored
};

class TBandPainter {
public:
  TBandPainter();
  ~TBandPainter();
  TBandPainter(const TBandPainter&) = delete;
  TBandPainter& operator=(const TBandPainter&) = delete;

  // Drawing threads per paint: 0 takes every core up to kMostUsefulThreads, 1 draws on
  // the calling thread alone, more takes that many.
  void SetThreads(int threads) { threads_ = threads < 0 ? 0 : threads; }
  int Threads() const { return threads_; }
  // How the drawing threads are started (Qt's pool unless a test says otherwise).
  void SetThreadStarter(TThreadStarter start) { startThread_ = std::move(start); }
  // The threads a paint of `canvas` would use now: 1 when it is not worth banding (a
  // device that is not a 32-bit image, or a clip too low to share out).
  int BandsFor(const TCanvas& canvas) const;

  // Runs `draw` with `canvas` recording, while the bands replay onto canvas's image.
  // `keepGoing` is asked every few milliseconds while the bands finish; false stops them.
  // Answers false when the bands were stopped. An exception from `draw` stops the bands
  // and passes on once they have ended. Falls back to drawing straight onto the canvas
  // when BandsFor is 1.
  bool Paint(TCanvas& canvas, const std::function<void()>& draw, const std::function<bool()>& keepGoing);

  // Band rows below this are not worth a thread.
  static constexpr int kMinBandRows = 32;
  // Past this many bands the work every band repeats (it strokes each line that crosses
  // it from end to end, and finds its own share of every figure) outgrows what one more
  // band takes off the others: on a 15-core machine 8 bands repaint the demo country
  // faster than 15 at 1280x800 and at 3840x2160.
  static constexpr int kMostUsefulThreads = 8;
  // Threads of Qt's pool kept free of bands while they draw.
  static constexpr int kSpareThreads = 2;

private:
  struct Band;
  void PrepareBands(TCanvas& canvas, int count);
  void Stop();

  int threads_ = 0;
  TThreadStarter startThread_ = PoolThreadStarter();
  std::vector<std::unique_ptr<Band>> bands_;
  TPaintRecorder recorder_;
  std::atomic<bool> cancel_{false};
  // The rows and band edges of the last paint, whose bands' costs shape the next one's.
  TRect lastClip_;
  std::vector<int> lastEdges_;
};

}  // namespace qx
