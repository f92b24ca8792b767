#include "platform/paint_record.h"

namespace qx {

namespace {
// A batch is handed to the drawing threads once it holds this much, so that they start
// early while their wake-ups stay few.
constexpr std::size_t kBatchCommands = 384;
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
  for (std::size_t i = 0; i < used_; ++i) batches_[i]->Clear();
  used_ = 0;
  late_.Clear();
  finished_ = false;
  if (batches_.empty()) batches_.push_back(std::make_unique<TPaintBatch>());
  current_ = batches_[used_++].get();
  return current_;
}

TPaintBatch& TPaintRecorder::Target() { return finished_ ? late_ : *current_; }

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
  PublishIfFull();
}

void TPaintRecorder::AddPoints(TPaintOp op, const TCanvas& canvas, const TPoint* points, int count,
                               const TRect& bounds) {
  TPaintBatch& batch = Target();
  TPaintCommand cmd;
  cmd.op = op;
  cmd.state = StateIndex(batch, canvas);
  cmd.first = std::uint32_t(batch.points.size());
  cmd.count = std::uint32_t(count);
  cmd.bounds = bounds;
  batch.points.insert(batch.points.end(), points, points + count);
  batch.commands.push_back(cmd);
  PublishIfFull();
}

void TPaintRecorder::AddText(const TCanvas& canvas, int x, int y, const QString& text, const TRect& bounds) {
  TPaintBatch& batch = Target();
  TPaintCommand cmd;
  cmd.op = TPaintOp::TextOut;
  cmd.state = StateIndex(batch, canvas);
  cmd.a = x, cmd.b = y;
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
  batch.images.push_back(image);
  batch.commands.push_back(cmd);
  PublishIfFull();
}

void TPaintRecorder::PublishIfFull() {
  if (finished_) return;
  if (current_->commands.size() >= kBatchCommands || current_->points.size() >= kBatchPoints) Publish(false);
}

void TPaintRecorder::Publish(bool last) {
  TPaintBatch* batch = current_;
  if (!last) {
    if (used_ == batches_.size()) batches_.push_back(std::make_unique<TPaintBatch>());
    current_ = batches_[used_++].get();
    batch->next = current_;
  }
  batch->last = last;
  // Everything written into the batch becomes visible to a thread that sees it published.
  batch->published.store(1, std::memory_order_release);
  batch->published.notify_all();
}

void TPaintRecorder::Finish() {
  if (finished_) return;
  Publish(true);
  finished_ = true;
}

}  // namespace qx
