#include "platform/dashes.h"

#include <algorithm>
#include <cmath>

#include "platform/segment_cut.h"

namespace qx {

namespace {
// Steps of the walk past which a line is cut short: patterns of lengths far below a
// pixel would otherwise take as long as they like.
constexpr long long kMaxSteps = 8LL * TDashes::kMaxDashes;
}  // namespace

void TDashes::Open(QPointF p) {
  if (open_) return;
  starts_.push_back(int(points_.size()));
  points_.push_back(p);
  open_ = true;
}

void TDashes::Extend(QPointF p) {
  if (open_ && p != points_.back()) points_.push_back(p);
}

void TDashes::Close() {
  if (!open_) return;
  open_ = false;
  const std::size_t from = std::size_t(starts_.back());
  // A dash of one point (an element of no length) strokes nothing with flat ends.
  if (points_.size() - from < 2) {
    points_.resize(from);
    starts_.pop_back();
    return;
  }
  double left = points_[from].x(), right = left, top = points_[from].y(), bottom = top;
  for (std::size_t k = from + 1; k < points_.size(); ++k) {
    left = std::min(left, points_[k].x());
    right = std::max(right, points_[k].x());
    top = std::min(top, points_[k].y());
    bottom = std::max(bottom, points_[k].y());
  }
  bounds_.push_back(QRectF(QPointF(left, top), QPointF(right, bottom)));
  if (starts_.size() >= std::size_t(kMaxDashes)) full_ = true;
}

// Moves the phase on by `length` pixels along a part of the line that draws nothing:
// whole periods at once, then element by element.
void TDashes::Advance(double length) {
  if (!(length > 0)) return;
  if (length < phase_.left) {
    phase_.left -= length;
    return;
  }
  const int n = int(lengths_.size());
  length = std::fmod(length - phase_.left, period_);
  int index = (phase_.index + 1) % n;
  // The remainder is under a period, so this ends within a round of the pattern.
  for (int guard = 0; guard < 2 * n && length >= lengths_[std::size_t(index)]; ++guard) {
    length -= lengths_[std::size_t(index)];
    index = (index + 1) % n;
  }
  phase_.index = index;
  phase_.left = std::max(0.0, lengths_[std::size_t(index)] - length);
}

// Lays the pattern along the part [t0, t1] of the segment a -> b, `length` long.
void TDashes::Walk(QPointF a, QPointF b, double t0, double t1, double length) {
  const QPointF d = b - a;
  const double end = t1 * length;
  auto at = [&](double s) { return s >= end && t1 == 1 ? b : t0 == 0 && s <= 0 ? a : a + d * (s / length); };
  const int n = int(lengths_.size());
  double s = t0 * length;
  if (On()) Open(at(s));
  long long steps = 0;
  while (!full_) {
    const double rest = end - s;
    if (phase_.left > rest) {
      phase_.left -= rest;
      break;
    }
    s += phase_.left;
    if (On()) {
      Extend(at(s));
      Close();
    }
    phase_.index = (phase_.index + 1) % n;
    phase_.left = lengths_[std::size_t(phase_.index)];
    if (On()) Open(at(s));
    if (++steps > kMaxSteps) full_ = true;
  }
  Extend(at(end));
}

void TDashes::Cut(const QPoint* points, int count, double width, const QList<qreal>& pattern,
                  const QRectF& device) {
  points_.clear();
  starts_.clear();
  bounds_.clear();
  open_ = false;
  full_ = false;
  if (!points || count < 1) return;
  lengths_.clear();
  period_ = 0;
  for (qreal e : pattern) {
    const double length = e > 0 && std::isfinite(e) ? e * width : 0;
    lengths_.push_back(std::isfinite(length) ? length : 0);
    period_ += lengths_.back();
  }
  // An odd pattern runs twice over, so that its dashes and gaps take turns.
  if (lengths_.size() % 2) {
    lengths_.insert(lengths_.end(), lengths_.begin(), lengths_.end());
    period_ *= 2;
  }
  if (!(period_ > 0) || !std::isfinite(period_)) {
    if (count < 2) return;
    starts_.push_back(0);
    for (int k = 0; k < count; ++k) points_.push_back(QPointF(points[k]));
    open_ = true;
    Close();
    return;
  }
  phase_ = Phase{0, lengths_[0]};
  const double reach = std::max(0.0, width) / 2 + 2;
  const QRectF seen = device.adjusted(-reach, -reach, reach, reach);
  for (int k = 1; k < count && !full_; ++k) {
    const QPointF a(points[k - 1]), b(points[k]);
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    if (!(length > 0)) continue;
    double t0, t1;
    if (!CutSegmentToRect(a, b, seen, t0, t1)) {
      Close();
      Advance(length);
      continue;
    }
    // Where the line comes in from off the device, a dash open before ends there: what
    // it would have covered on the way cannot be seen.
    if (t0 > 0) {
      Close();
      Advance(t0 * length);
    }
    Walk(a, b, t0, t1, length);
    if (t1 < 1) {
      Close();
      Advance((1 - t1) * length);
    }
  }
  Close();
}

}  // namespace qx
