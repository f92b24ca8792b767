/*
 * Turns canvas drawing calls into commands grouped in batches that other threads can replay. The
 * record target works out which device pixels a primitive may touch and passes it to the recorder,
 * which appends a command, and whatever points, text or image it needs, to the current batch. A
 * full batch is linked to its successor and published. Start must come before the first primitive
 * meant for the drawing threads, and Finish after the last, since a partly filled batch stays
 * unpublished until then.
 */
#include "platform/paint_record.h"

#include "platform/font_faces.h"

#include <algorithm>

namespace qx {

namespace {
// A batch is handed to the drawing threads once it holds this much, so that they start
// early while their wake-ups stay few.
constexpr std::size_t kBatchCommands = 384;
// A threshold checked after each primitive, not a cap: a polyline is never split, so one long one
// can take a batch well past it.
constexpr std::size_t kBatchPoints = 24 * 1024;
}  // namespace

void TPaintBatch::Clear() {
  commands.clear();
  states.clear();
  points.clear();
  texts.clear();
  images.clear();
  next = nullptr;
  last = false;
  published.store(0, std::memory_order_relaxed);
}

TPaintRecorder::TPaintRecorder() = default;
TPaintRecorder::~TPaintRecorder() = default;

TPaintBatch* TPaintRecorder::Start() {
  // Batches past used_ were cleared by an earlier Start or never filled, so clearing the used ones
  // leaves them all empty and unpublished.
  for (std::size_t i = 0; i < used_; ++i) batches_[i]->Clear();
  used_ = 0;
  late_.Clear();
  finished_ = false;
  if (batches_.empty()) batches_.push_back(std::make_unique<TPaintBatch>());
  current_ = batches_[used_++].get();
  return current_;
}

// Before the first Start, finished_ is true and current_ is null, so primitives go to late_, which
// Start then empties.
TPaintBatch& TPaintRecorder::Target() { return finished_ ? late_ : *current_; }

// Compares with the newest state only, so states A, A, B, A are stored as A, B, A and indexed 0,
// 0, 1, 2. The index holds for this batch alone; a new batch has no states, so its first command
// takes a snapshot.
std::uint32_t TPaintRecorder::StateIndex(TPaintBatch& batch, const TCanvas& canvas) {
  // Most primitives in a row share their state: keep one copy per run.
  if (batch.states.empty() || !canvas.SameState(batch.states.back()))
    batch.states.push_back(canvas.Snapshot());
  return std::uint32_t(batch.states.size() - 1);
}

void TPaintRecorder::Add(TPaintOp op, const TCanvas& canvas, int a, int b, int c, int d,
                         const TRect& bounds) {
  TPaintBatch& batch = Target();
  TPaintCommand cmd;
  cmd.op = op;
  cmd.state = StateIndex(batch, canvas);
  cmd.a = a, cmd.b = b, cmd.c = c, cmd.d = d;
  cmd.bounds = bounds;
  batch.commands.push_back(cmd);
  // This comes last because it may publish the batch and move current_ on; `batch` must not be
  // written after it.
  PublishIfFull();
}

void TPaintRecorder::AddPoints(TPaintOp op, const TCanvas& canvas, const TPoint* points, int count,
                               const TRect& bounds) {
  TPaintBatch& batch = Target();
  TPaintCommand cmd;
  cmd.op = op;
  cmd.state = StateIndex(batch, canvas);
  // Taken before the points are appended: with 10 points stored and 3 added, first is 10 and the
  // command owns points 10 to 12.
  cmd.first = std::uint32_t(batch.points.size());
  cmd.count = std::uint32_t(count);
  cmd.bounds = bounds;
  batch.points.insert(batch.points.end(), points, points + count);
  batch.commands.push_back(cmd);
  PublishIfFull();
}

void TPaintRecorder::AddText(const TCanvas& canvas, int x, int y, const QString& text, const TRect& bounds,
                             int radius) {
  TPaintBatch& batch = Target();
  TPaintCommand cmd;
  cmd.op = radius > 0 ? TPaintOp::HaloText : TPaintOp::TextOut;
  cmd.state = StateIndex(batch, canvas);
  cmd.a = x, cmd.b = y, cmd.c = radius;
  cmd.first = std::uint32_t(batch.texts.size());
  cmd.bounds = bounds;
  batch.texts.push_back(text);
  batch.commands.push_back(cmd);
  PublishIfFull();
}

void TPaintRecorder::AddImage(TPaintOp op, const TCanvas& canvas, int a, int b, int c, int d,
                              const QImage& image, const TRect& bounds) {
  TPaintBatch& batch = Target();
  TPaintCommand cmd;
  cmd.op = op;
  cmd.state = StateIndex(batch, canvas);
  cmd.a = a, cmd.b = b, cmd.c = c, cmd.d = d;
  cmd.first = std::uint32_t(batch.images.size());
  cmd.bounds = bounds;
  // QImage shares its pixels until one holder writes to them, so storing it here copies no pixels.
  batch.images.push_back(image);
  batch.commands.push_back(cmd);
  PublishIfFull();
}

void TPaintRecorder::PublishIfFull() {
  // After Finish, current_ still points to the last batch; going on could publish it again with a
  // successor.
  if (finished_) return;
  if (current_->commands.size() >= kBatchCommands || current_->points.size() >= kBatchPoints) Publish(false);
}

void TPaintRecorder::Publish(bool last) {
  TPaintBatch* batch = current_;
  if (!last) {
    // The vector holds pointers, so its growth moves no batch and the addresses drawing threads
    // hold stay valid.
    if (used_ == batches_.size()) batches_.push_back(std::make_unique<TPaintBatch>());
    current_ = batches_[used_++].get();
    // Linked before the store below, so a thread that sees the batch published can follow next at
    // once.
    batch->next = current_;
  }
  batch->last = last;
  // Everything written into the batch becomes visible to a thread that sees it published.
  {
    std::lock_guard<std::mutex> lock(publishing_);
    batch->published.store(1, std::memory_order_release);
  }
  published_.notify_all();
}

void TPaintRecorder::WaitFor(const TPaintBatch& batch) {
  if (batch.published.load(std::memory_order_acquire)) return;
  std::unique_lock<std::mutex> lock(publishing_);
  // The check is repeated on each wake-up, since a notification may be for another batch or
  // spurious.
  published_.wait(lock, [&] { return batch.published.load(std::memory_order_acquire) != 0; });
}

void TPaintRecorder::Finish() {
  if (finished_) return;
  // Published even when empty, as after exactly 384 commands, because replay needs a batch marked
  // last to end on.
  Publish(true);
  finished_ = true;
}

// ---- record target

TRect TRecordTarget::Around(int left, int top, int right, int bottom, int margin) const {
  const QPoint o = canvas_.Origin();
  // The added 1 makes right and bottom exclusive: pixels 10 to 12 with origin 5 and margin 2 give
  // 13 to 20, covering 13 to 19.
  return TRect{left + o.x() - margin, top + o.y() - margin, right + o.x() + margin + 1,
               bottom + o.y() + margin + 1};
}

TRect TRecordTarget::AroundCorners(int x1, int y1, int x2, int y2, int margin) const {
  return Around(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), margin);
}

void TRecordTarget::SetPixel(int x, int y, TColor c) {
  recorder_->Add(TPaintOp::SetPixel, canvas_, x, y, int(c), 0, Around(x, y, x, y, 0));
}

namespace {
// The logical pixels the vertices span.
TRect VertexSpan(const TPoint* points, int count) {
  // Reads the first vertex unconditionally, so count must be at least 1.
  int left = points[0].x, right = left, top = points[0].y, bottom = top;
  for (int i = 1; i < count; ++i) {
    left = std::min<int>(left, points[i].x);
    right = std::max<int>(right, points[i].x);
    top = std::min<int>(top, points[i].y);
    bottom = std::max<int>(bottom, points[i].y);
  }
  return TRect{left, top, right, bottom};
}
}  // namespace

void TRecordTarget::Polyline(const TPoint* points, int count) {
  const TRect v = VertexSpan(points, count);
  recorder_->AddPoints(TPaintOp::Polyline, canvas_, points, count,
                       Around(v.Left, v.Top, v.Right, v.Bottom, PenReach()));
}

void TRecordTarget::Polygon(const TPoint* points, int count) {
  const TRect v = VertexSpan(points, count);
  // A clear pen strokes no outline, so only the rounding slack is needed around the fill.
  const int reach = canvas_.PenStyle() == psClear ? kSlack : PenReach();
  recorder_->AddPoints(TPaintOp::Polygon, canvas_, points, count,
                       Around(v.Left, v.Top, v.Right, v.Bottom, reach));
}

void TRecordTarget::Rectangle(int x1, int y1, int x2, int y2) {
  recorder_->Add(TPaintOp::Rectangle, canvas_, x1, y1, x2, y2, AroundCorners(x1, y1, x2, y2, PenReach()));
}

void TRecordTarget::Ellipse(int x1, int y1, int x2, int y2) {
  recorder_->Add(TPaintOp::Ellipse, canvas_, x1, y1, x2, y2, AroundCorners(x1, y1, x2, y2, PenReach()));
}

void TRecordTarget::FillRect(const TRect& r) {
  recorder_->Add(TPaintOp::FillRect, canvas_, r.Left, r.Top, r.Right, r.Bottom,
                 Around(r.Left, r.Top, r.Right, r.Bottom, kSlack));
}

void TRecordTarget::Line(QPoint from, QPoint to) {
  recorder_->Add(TPaintOp::LineTo, canvas_, from.x(), from.y(), to.x(), to.y(),
                 AroundCorners(from.x(), from.y(), to.x(), to.y(), PenReach()));
}

TRect TRecordTarget::TextBounds(int x, int y, const QString& text, int spread) const {
  const QFontMetrics& metrics = canvas_.FontMetrics();
  const QFont font = canvas_.CurrentFont();
  const QPaintDevice* device = canvas_.Device();
  // Whatever the alignment and the turn, the text stays within its length of the
  // reference point; underline and strike-out lie inside the line height. The widest
  // character stands for each, which needs no layout of the text.
  const int height = TFontFaces::Height(font, metrics, device);
  // Ten characters at most 8 wide, height 16 and no spread give 10 * 8 + 16 + 4 = 100 pixels.
  const int reach = int(text.size()) * TFontFaces::MaxWidth(font, metrics, device) + height + 4 + spread;
  const TCanvas::State& s = canvas_.Snapshot();
  // Escapement is in tenths of a degree, so whole turns count as unturned.
  if (s.font.escapement % 3600 != 0) return Around(x, y, x, y, reach);
  // Unturned, it keeps to the rows of its line, so that it is drawn only in the bands it
  // crosses: a line height more above and below holds marks that rise past the ascent.
  int top = y;
  switch (s.font.align & 24) {
    case TA_BASELINE: top = y - TFontFaces::Ascent(font, metrics, device); break;
    case TA_BOTTOM: top = y - height; break;
    default: break;
  }
  const QPoint o = canvas_.Origin();
  // With top 100, height 16, origin 0 and no spread, the rows run from 82 up to, but not
  // including, 135.
  return TRect{x + o.x() - reach, top + o.y() - height - 2 - spread, x + o.x() + reach + 1,
               top + o.y() + 2 * height + 3 + spread};
}

void TRecordTarget::Text(int x, int y, const QString& text) {
  recorder_->AddText(canvas_, x, y, text, TextBounds(x, y, text, 0));
}

void TRecordTarget::HaloText(int x, int y, const QString& text, int radius) {
  // The radius also widens the bounds, as the halo reaches that far beyond the letters. A radius
  // of 0 is recorded as plain text.
  recorder_->AddText(canvas_, x, y, text, TextBounds(x, y, text, radius), radius);
}

void TRecordTarget::CopyRect(const TRect& dest, const QImage& src, const TRect& srcRect) {
  // The part copied is taken now: the source may change before the copy is drawn.
  recorder_->AddImage(TPaintOp::CopyRect, canvas_, dest.Left, dest.Top, dest.Right, dest.Bottom,
                      src.copy(srcRect.ToQRect()),
                      Around(dest.Left, dest.Top, dest.Right, dest.Bottom, kSlack));
}

void TRecordTarget::DrawImage(int x, int y, const QImage& image) {
  // Drawn unscaled, so no slack is needed: an image 16 wide at x = 20 ends at pixel 35.
  recorder_->AddImage(TPaintOp::DrawImage, canvas_, x, y, 0, 0, image,
                      Around(x, y, x + image.width() - 1, y + image.height() - 1, 0));
}

void TRecordTarget::StretchImage(const TRect& dest, const QImage& image) {
  // Right and bottom of dest are exclusive, while Around takes the last pixel covered, hence the 1
  // subtracted.
  recorder_->AddImage(TPaintOp::StretchImage, canvas_, dest.Left, dest.Top, dest.Right, dest.Bottom, image,
                      Around(dest.Left, dest.Top, dest.Right - 1, dest.Bottom - 1, kSlack));
}

}  // namespace qx
