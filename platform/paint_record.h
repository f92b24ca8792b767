// A picture's primitives recorded on the interface thread and replayed by drawing
// threads, each on its own rows of the same image.
//
// The recorder fills batches in drawing order and publishes each batch when it is full;
// once published a batch is never changed again, so drawing threads may replay it while
// the recorder fills the next one. A batch's successor is known when it is published.
#pragma once

#include <QImage>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace qx {

enum class TPaintOp : std::uint8_t {
  SetPixel,      // a, b: position; c: colour
  Polyline,      // points
  Polygon,       // points
  Rectangle,     // a, b, c, d: corners
  Ellipse,       // a, b, c, d: corners
  FillRect,      // a, b, c, d: left, top, right, bottom
  LineTo,        // a, b: from; c, d: to
  TextOut,       // a, b: reference point; text
  CopyRect,      // a, b, c, d: destination; image, whole
  DrawImage,     // a, b: top-left corner; image
  StretchImage,  // a, b, c, d: destination, the image's pixels repeated to fill it; image
  HaloText,      // a, b: reference point; c: radius; text
};

struct TPaintCommand {
  TPaintOp op = TPaintOp::SetPixel;
  std::uint32_t state = 0;  // index into the batch's states
  int a = 0, b = 0, c = 0, d = 0;
  std::uint32_t first = 0;  // first point, text or image
  std::uint32_t count = 0;  // number of points
  TRect bounds;             // device pixels the primitive can touch
};

struct TPaintBatch {
  std::vector<TPaintCommand> commands;
  std::vector<TCanvas::State> states;
  std::vector<TPoint> points;
  std::vector<QString> texts;
  std::vector<QImage> images;

  // Set by the recorder before it publishes the batch.
  TPaintBatch* next = nullptr;
  bool last = false;
  std::atomic<int> published{0};

  void Clear();
};

class TPaintRecorder {
public:
  TPaintRecorder();
  ~TPaintRecorder();
  TPaintRecorder(const TPaintRecorder&) = delete;
  TPaintRecorder& operator=(const TPaintRecorder&) = delete;

  // Starts a new recording (the old batches are reused) and answers its first batch.
  // Only while no thread replays the previous recording.
  TPaintBatch* Start();
  // Called by the recording canvas, with itself as it stands for the primitive.
  void Add(TPaintOp op, const TCanvas& canvas, int a, int b, int c, int d, const TRect& bounds);
  void AddPoints(TPaintOp op, const TCanvas& canvas, const TPoint* points, int count, const TRect& bounds);
  // A TextOut, or with radius > 0 a HaloText.
  void AddText(const TCanvas& canvas, int x, int y, const QString& text, const TRect& bounds, int radius = 0);
  void AddImage(TPaintOp op, const TCanvas& canvas, int a, int b, int c, int d, const QImage& image,
                const TRect& bounds);
  // Publishes the batch being filled as the last one; what is recorded afterwards is kept
  // for Late() and replayed by no drawing thread.
  void Finish();
  bool Finished() const { return finished_; }
  // Blocks until `batch`, one of this recording's, is published.
  void WaitFor(const TPaintBatch& batch);
  // Primitives recorded after Finish, to be drawn on the interface thread.
  const TPaintBatch& Late() const { return late_; }

private:
  TPaintBatch& Target();
  std::uint32_t StateIndex(TPaintBatch& batch, const TCanvas& canvas);
  void PublishIfFull();
  void Publish(bool last);

  std::vector<std::unique_ptr<TPaintBatch>> batches_;  // owned; reused between recordings
  std::size_t used_ = 0;
  TPaintBatch* current_ = nullptr;
  TPaintBatch late_;
  bool finished_ = true;
  // A batch is published and waited for under this lock, so that no drawing thread can
  // miss the wake-up of a batch published between its look and its sleep.
  std::mutex publishing_;
  std::condition_variable published_;
};

// The target of a recording canvas: hands each primitive to a recorder with the canvas's
// state and the device pixels the primitive can touch, which the bands test it against.
class TRecordTarget final : public TCanvasTarget {
public:
  explicit TRecordTarget(TCanvas& canvas) : canvas_(canvas) {}
  void SetRecorder(TPaintRecorder* recorder) { recorder_ = recorder; }

  void SetPixel(int x, int y, TColor c) override;
  void Polyline(const TPoint* points, int count) override;
  void Polygon(const TPoint* points, int count) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void FillRect(const TRect& r) override;
  void Line(QPoint from, QPoint to) override;
  void Text(int x, int y, const QString& text) override;
  void HaloText(int x, int y, const QString& text, int radius) override;
  void CopyRect(const TRect& dest, const QImage& src, const TRect& srcRect) override;
  void DrawImage(int x, int y, const QImage& image) override;
  void StretchImage(const TRect& dest, const QImage& image) override;

private:
  // The device pixels within `margin` of the logical pixels left..right, top..bottom
  // (both inclusive): the one rule every primitive's bounds come from.
  TRect Around(int left, int top, int right, int bottom, int margin) const;
  // The same around a figure with these corners in any order.
  TRect AroundCorners(int x1, int y1, int x2, int y2, int margin) const;
  // The device pixels a text at (x, y) can touch, and `spread` pixels more around them.
  TRect TextBounds(int x, int y, const QString& text, int spread) const;
  // How far beyond its geometry the current pen can reach.
  int PenReach() const { return canvas_.Scaled(canvas_.PenWidth()) + kSlack; }
  // Pixels beyond what a primitive covers that rounding may still touch.
  static constexpr int kSlack = 2;

  TCanvas& canvas_;
  TPaintRecorder* recorder_ = nullptr;
};

}  // namespace qx
