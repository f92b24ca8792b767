#include "platform/band_paint.h"

#include <QPaintEngine>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

#if defined(__unix__)
#include <time.h>
#endif

namespace qx {

namespace {
bool BandableFormat(QImage::Format f) {
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// Band edges on multiples of this many rows, so that at a fractional device pixel ratio
// an edge still falls between two rows of the image.
constexpr int kRowStep = 8;
// How often the interface thread looks for Escape while the bands draw.
constexpr int kPollMilliseconds = 4;

// Processor time of the calling thread in milliseconds (0 where it cannot be had): a
// band's own work, without the time it waited for the drawing to be recorded.
double ThreadMilliseconds() {
#if defined(__unix__)
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
#endif
  return 0;
}

// Passes on what stopped a band; running out of memory is said with the picture's size,
// which is what a user can change.
[[noreturn]] void RethrowNamingSize(const std::exception_ptr& failure, const TCanvas& canvas) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    const QImage* image = canvas.Image();
    const std::string size =
        image ? std::to_string(image->width()) + "×" + std::to_string(image->height()) : std::string("?");
    throw std::runtime_error("не хватает памяти, чтобы нарисовать карту размером " + size + " точек");
  }
}
}  // namespace

struct TBandPainter::Band {
  QImage view;  // over the target's pixels, not owning them
  const uchar* bits = nullptr;
  TCanvas canvas;
  TRect rows;
  double cost = 0;  // milliseconds of work in the last paint
};

TBandPainter::TBandPainter() = default;

TBandPainter::~TBandPainter() = default;

int TBandPainter::BandsFor(const TCanvas& canvas) const {
  int threads = threads_ == 0 ? std::min(QThread::idealThreadCount(), kMostUsefulThreads) : threads_;
  if (threads <= 1 || canvas.Recording()) return 1;
  const QImage* image = canvas.Image();
  if (!image || image->isNull() || !BandableFormat(image->format())) return 1;
  const TRect clip = canvas.ClipBox();
  if (clip.IsEmpty()) return 1;
  return std::max(1, std::min(threads, clip.Height() / kMinBandRows));
}

void TBandPainter::PrepareBands(TCanvas& canvas, int count) {
  QImage& target = *canvas.Image();
  const uchar* bits = target.constBits();
  while (int(bands_.size()) < count) bands_.push_back(std::make_unique<Band>());
  for (int i = 0; i < count; ++i) {
    Band& band = *bands_[std::size_t(i)];
    if (band.bits != bits || band.view.size() != target.size() || band.view.format() != target.format() ||
        band.view.bytesPerLine() != target.bytesPerLine()) {
      band.canvas.End();
      band.view =
          QImage(target.bits(), target.width(), target.height(), target.bytesPerLine(), target.format());
      band.bits = bits;
    }
    band.view.setDevicePixelRatio(target.devicePixelRatio());
    band.view.setDotsPerMeterX(target.dotsPerMeterX());
    band.view.setDotsPerMeterY(target.dotsPerMeterY());
    band.canvas.SetPixelsPerInch(canvas.PixelsPerInch());
    band.canvas.SetDeviceScale(canvas.DeviceScale());
  }
  // Shares of the clip's rows, in device pixels: equal ones, or, when the last paint
  // covered the same rows with as many bands, shares of equal work by what each band
  // cost then (half way there each time, so that the edges settle instead of swinging).
  const TRect clip = canvas.ClipBox();
  const TRect device{clip.Left + canvas.Origin().x(), clip.Top + canvas.Origin().y(),
                     clip.Right + canvas.Origin().x(), clip.Bottom + canvas.Origin().y()};
  const int top = device.Top, height = device.Height();
  std::vector<int> edges(std::size_t(count) + 1);
  for (int i = 0; i <= count; ++i) edges[std::size_t(i)] = top + int((long long)height * i / count);
  if (device == lastClip_ && int(lastEdges_.size()) == count + 1) {
    double total = 0;
    for (int i = 0; i < count; ++i) total += bands_[std::size_t(i)]->cost;
    if (total > 0) {
      int band = 0;
      double before = 0;  // cost of the bands above `band`
      for (int k = 1; k < count; ++k) {
        const double want = total * k / count;
        while (band < count - 1 && before + bands_[std::size_t(band)]->cost < want)
          before += bands_[std::size_t(band++)]->cost;
        const double c = bands_[std::size_t(band)]->cost;
        const int from = lastEdges_[std::size_t(band)], to = lastEdges_[std::size_t(band) + 1];
        const double at = from + (c > 0 ? (want - before) / c : 0.5) * (to - from);
        edges[std::size_t(k)] = int((lastEdges_[std::size_t(k)] + at) / 2);
      }
    }
  }
  for (int i = 1; i < count; ++i) {
    int e = edges[std::size_t(i)] / kRowStep * kRowStep;
    e = std::max(e, edges[std::size_t(i) - 1] + 1);
    edges[std::size_t(i)] = std::min(e, top + height - (count - i));
  }
  edges[std::size_t(count)] = top + height;
  for (int i = 0; i < count; ++i)
    bands_[std::size_t(i)]->rows =
        TRect{device.Left, edges[std::size_t(i)], device.Right, edges[std::size_t(i) + 1]};
  lastClip_ = device;
  lastEdges_ = edges;
}

bool TBandPainter::Paint(TCanvas& canvas, const std::function<void()>& draw,
                         const std::function<bool()>& keepGoing) {
  // Qt's raster engine hands large fills of this thread's drawing to its pool and waits
  // for them: with no thread in the pool that would never end.
  if (ReliablePoolThreads() == 0)
    throw std::runtime_error(
        "система не даёт программе ни одного потока, чтобы рисовать карту "
        "(исчерпан предел числа процессов пользователя?)");
  const int count = BandsFor(canvas);
  if (count <= 1) {
    draw();
    return true;
  }
  PrepareBands(canvas, count);
  cancel_.store(false, std::memory_order_relaxed);
  TPaintBatch* first = recorder_.Start();
  QThreadPool* pool = QThreadPool::globalInstance();
  // The bands hold their threads until the drawing is recorded. Whatever the interface
  // thread hands to the pool meanwhile (Qt's own parallel fills when another window
  // paints during an Escape poll, a large erase) must still find a thread, or both
  // sides would wait for each other. Where the system refused the pool threads, the pool
  // keeps the ones it has, and as many of those stay free.
  const int helpers = PoolHelpersFor(count, kSpareThreads);
  if (ReliablePoolThreads() < 0 && pool->maxThreadCount() < count + kSpareThreads)
    pool->setMaxThreadCount(count + kSpareThreads);
  // Each band goes to whichever thread takes it first: a band thread replays in step with
  // the drawing, and the bands no thread came for (the system would not start one) are
  // replayed here once the drawing is recorded, still looking for Escape now and then.
  bool stopped = false;
  auto lastPoll = std::chrono::steady_clock::now();
  // What a band could not draw for (memory, mostly) stops the others and passes on.
  std::mutex failureMutex;
  std::exception_ptr failure;
  auto replayBand = [&](int index, bool here) {
    Band* band = bands_[std::size_t(index)].get();
    try {
      const double start = ThreadMilliseconds();
      band->canvas.Begin(&band->view);
      TBandReplay replay(band->canvas, band->rows);
      for (TPaintBatch* batch = first; batch;) {
        recorder_.WaitFor(*batch);
        if (cancel_.load(std::memory_order_relaxed)) break;
        const std::size_t n = batch->commands.size();
        for (std::size_t k = 0; k < n; ++k) {
          const TPaintCommand& cmd = batch->commands[k];
          if (IntersectRect(cmd.bounds, band->rows).IsEmpty()) continue;
          if ((k & 31) == 0) {
            if (here &&
                std::chrono::steady_clock::now() - lastPoll >= std::chrono::milliseconds(kPollMilliseconds)) {
              if (!keepGoing()) {
                stopped = true;
                Stop();
              }
              lastPoll = std::chrono::steady_clock::now();
            }
            if (cancel_.load(std::memory_order_relaxed)) break;
          }
          replay.Draw(*batch, cmd);
        }
        batch = batch->last ? nullptr : batch->next;
      }
      band->canvas.End();
      band->cost = ThreadMilliseconds() - start;
    } catch (...) {
      band->canvas.End();
      {
        std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
      cancel_.store(true, std::memory_order_relaxed);
    }
  };
  TWorkShare work(count, replayBand);
  // On threads of Qt's global pool: Qt's raster engine then fills spans on that thread
  // instead of handing them to the same pool, which would only make the bands queue.
  work.AskHelpers(helpers, startThread_);

  canvas.BeginRecording(&recorder_);
  try {
    draw();
  } catch (...) {
    Stop();
    work.SkipRest();
    work.WaitDone();
    for (int i = 0; i < count; ++i) bands_[std::size_t(i)]->cost = 0;
    canvas.EndRecording();
    throw;
  }
  recorder_.Finish();
  work.RunRest();
  bool finished = !stopped;
  while (finished && !work.WaitDone(kPollMilliseconds)) {
    if (!keepGoing()) {
      Stop();
      finished = false;
    }
  }
  if (!finished) {
    work.WaitDone();
    // A stopped paint says nothing of where the work lies.
    for (int i = 0; i < count; ++i) bands_[std::size_t(i)]->cost = 0;
  }
  canvas.EndRecording();
  if (failure) {
    for (int i = 0; i < count; ++i) bands_[std::size_t(i)]->cost = 0;
    RethrowNamingSize(failure, canvas);
  }
  // Whatever was drawn while the bands finished comes last, as it was drawn.
  if (finished) TBandReplay::DrawAll(canvas, recorder_.Late());
  return finished;
}

void TBandPainter::Stop() {
  cancel_.store(true, std::memory_order_relaxed);
  // Bands waiting for the next batch wake up to the last one and see the cancel.
  recorder_.Finish();
}

// ---------------------------------------------------------------- replay

void TBandReplay::Restore(const TCanvas::State& s) {
  canvas_.RestoreStyle(s);
  TRect clip = s.clipped ? s.clipDevice : TRect{0, 0, canvas_.DeviceWidth(), canvas_.DeviceHeight()};
  if (!band_.IsEmpty()) clip = IntersectRect(clip, band_);
  if (clipValid_ && clip == clip_ && s.origin == origin_) return;
  // The clip is recorded in device pixels; the canvas takes it after the origin has moved.
  canvas_.SetOrigin(s.origin.x(), s.origin.y());
  canvas_.SetClipRect(TRect{clip.Left - s.origin.x(), clip.Top - s.origin.y(), clip.Right - s.origin.x(),
                            clip.Bottom - s.origin.y()});
  origin_ = s.origin;
  clip_ = clip;
  clipValid_ = true;
}

void TBandReplay::DrawAll(TCanvas& canvas, const TPaintBatch& batch) {
  if (batch.commands.empty() || !canvas.IsActive() || canvas.Recording()) return;
  const TCanvas::State saved = canvas.Snapshot();
  TBandReplay replay(canvas, TRect{});
  for (const TPaintCommand& c : batch.commands) replay.Draw(batch, c);
  canvas.RestoreStyle(saved);
  canvas.SetOrigin(saved.origin.x(), saved.origin.y());
  if (saved.clipped) {
    canvas.SetClipRect(
        TRect{saved.clipDevice.Left - saved.origin.x(), saved.clipDevice.Top - saved.origin.y(),
              saved.clipDevice.Right - saved.origin.x(), saved.clipDevice.Bottom - saved.origin.y()});
  } else {
    canvas.ResetClip();
  }
  canvas.InvalidateState();
}

void TBandReplay::Draw(const TPaintBatch& batch, const TPaintCommand& c) {
  if (!canvas_.IsActive() || canvas_.Recording()) return;
  const TCanvas::State& s = batch.states[c.state];
  if (state_ != &s) {
    Restore(s);
    state_ = &s;
  }
  switch (c.op) {
    case TPaintOp::SetPixel: canvas_.SetPixel(c.a, c.b, TColor(c.c)); break;
    case TPaintOp::Polyline: canvas_.Polyline(batch.points.data() + c.first, int(c.count)); break;
    case TPaintOp::Polygon: canvas_.Polygon(batch.points.data() + c.first, int(c.count)); break;
    case TPaintOp::Rectangle: canvas_.Rectangle(c.a, c.b, c.c, c.d); break;
    case TPaintOp::Ellipse: canvas_.Ellipse(c.a, c.b, c.c, c.d); break;
    case TPaintOp::FillRect: canvas_.FillRect(TRect{c.a, c.b, c.c, c.d}); break;
    case TPaintOp::LineTo:
      canvas_.MoveTo(c.a, c.b);
      canvas_.LineTo(c.c, c.d);
      break;
    case TPaintOp::TextOut: canvas_.TextOut(c.a, c.b, batch.texts[c.first]); break;
    case TPaintOp::CopyRect: {
      const QImage& image = batch.images[c.first];
      canvas_.CopyRect(TRect{c.a, c.b, c.c, c.d}, image, TRect{0, 0, image.width(), image.height()});
      break;
    }
    case TPaintOp::DrawImage: canvas_.DrawImage(c.a, c.b, batch.images[c.first]); break;
    case TPaintOp::StretchImage: canvas_.DrawImage(TRect{c.a, c.b, c.c, c.d}, batch.images[c.first]); break;
    case TPaintOp::HaloText: canvas_.HaloTextOut(c.a, c.b, batch.texts[c.first], c.c); break;
  }
  // Drawing a text changes the canvas behind the recorded state (the text colour, the
  // painter's pen): a later command of the same state restores it afresh.
  if (c.op == TPaintOp::TextOut || c.op == TPaintOp::HaloText) state_ = nullptr;
}

}  // namespace qx
