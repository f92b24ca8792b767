#include "platform/round_stroke.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/segment_cut.h"

namespace qx {

namespace {
constexpr double kPi = std::numbers::pi;
}  // namespace

const TRoundStroke::Circle& TRoundStroke::CircleFor(double radius) {
  for (const Circle& c : circles_)
    if (c.radius == radius) return c;
  Circle c;
  c.radius = radius;
  // A chord of angle a lies radius * (1 - cos(a / 2)) inside the circle at its middle.
  int n = kTolerance < radius ? int(std::ceil(kPi / std::acos(1 - kTolerance / radius))) : 8;
  // Corners on the axes keep the ends of level and upright lines symmetric.
  n = std::max(8, (n + 3) / 4 * 4);
  c.step = 2 * kPi / n;
  c.corner.resize(std::size_t(n));
  for (int k = 0; k < n; ++k) {
    const int quarter = k / (n / 4), within = k % (n / 4);
    if (within == 0) {
      static constexpr int kx[4] = {1, 0, -1, 0}, ky[4] = {0, 1, 0, -1};
      c.corner[std::size_t(k)] = QPointF(radius * kx[quarter], radius * ky[quarter]);
    } else {
      c.corner[std::size_t(k)] = QPointF(radius * std::cos(k * c.step), radius * std::sin(k * c.step));
    }
  }
  if (circles_.size() < kMaxCircles) {
    circles_.push_back(std::move(c));
    return circles_.back();
  }
  Circle& slot = circles_[nextEvicted_];
  nextEvicted_ = (nextEvicted_ + 1) % kMaxCircles;
  slot = std::move(c);
  return slot;
}

void TRoundStroke::Begin(double width, const QRectF& device, const QRectF& clip, QPainterPath& out) {
  radius_ = std::max(0.0, width) / 2;
  circle_ = &CircleFor(radius_);
  const double margin = radius_ + 2;
  device_ = device.adjusted(-margin, -margin, margin, margin);
  reach_ = clip.intersected(device).adjusted(-1, -1, 1, 1);
  wholeDevice_ = clip.intersected(device) == device;
  out_ = &out;
  out.clear();
  out.setFillRule(Qt::WindingFill);
}

// The same answer as a length over 1e-9 from std::hypot, which is left for the rare
// segments of almost no length.
bool TRoundStroke::Distinct(QPointF a, QPointF b) {
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  if (dx * dx + dy * dy > 4e-18) return true;
  return std::hypot(dx, dy) > 1e-9;
}

void TRoundStroke::Complete(Segment& s) const {
  if (s.complete) return;
  const double dx = s.b.x() - s.a.x(), dy = s.b.y() - s.a.y();
  const double length = std::hypot(dx, dy);
  s.normal = QPointF(-dy * radius_ / length, dx * radius_ / length);
  s.angle = std::atan2(dy, dx);
  s.complete = true;
}

bool TRoundStroke::RectangleMayReach(QPointF a, QPointF b) const {
  // A pixel more than the radius, for the rounding of the normal.
  const double r = radius_ + 1;
  return !MissesClip(std::min(a.x(), b.x()) - r, std::min(a.y(), b.y()) - r, std::max(a.x(), b.x()) + r,
                     std::max(a.y(), b.y()) + r);
}

void TRoundStroke::AddRectangle(const Segment& s) {
  QPointF a = s.a, b = s.b;
  if (!Inside(a) || !Inside(b)) {
    double t0, t1;
    if (!CutSegmentToRect(s.a, s.b, device_, t0, t1)) return;
    const QPointF d = s.b - s.a;
    if (t0 > 0) a = s.a + d * t0;
    if (t1 < 1) b = s.a + d * t1;
  }
  const QPointF n = s.normal;
  const QPointF p[4] = {a - n, b - n, b + n, a + n};
  double left = p[0].x(), right = left, top = p[0].y(), bottom = top;
  for (const QPointF& q : p) {
    left = std::min(left, q.x());
    right = std::max(right, q.x());
    top = std::min(top, q.y());
    bottom = std::max(bottom, q.y());
  }
  if (MissesClip(left, top, right, bottom)) return;
  // Wound with the arcs below: corners in the order of rising angle about the middle.
  out_->moveTo(p[0]);
  out_->lineTo(p[1]);
  out_->lineTo(p[2]);
  out_->lineTo(p[3]);
}

void TRoundStroke::AddArc(QPointF c, double start, double sweep, QPointF from, QPointF to, bool centre) {
  const double r = radius_;
  if (MissesClip(c.x() - r, c.y() - r, c.x() + r, c.y() + r) || !Inside(c)) return;
  if (centre) {
    out_->moveTo(c);
    out_->lineTo(from);
  } else {
    out_->moveTo(from);
  }
  // The polygon's corners strictly between the two ends, which are exact.
  const Circle& circle = *circle_;
  const long long n = (long long)circle.corner.size();
  const long long first = (long long)std::floor(start / circle.step) + 1;
  const long long last = (long long)std::ceil((start + sweep) / circle.step) - 1;
  for (long long k = first; k <= last; ++k) out_->lineTo(c + circle.corner[std::size_t((k % n + n) % n)]);
  out_->lineTo(to);
}

void TRoundStroke::AddJoin(const Segment& in, const Segment& out) {
  const QPointF v = in.b, n1 = in.normal, n2 = out.normal;
  const double cross = n1.x() * n2.y() - n1.y() * n2.x();
  const double dot = n1.x() * n2.x() + n1.y() * n2.y();
  // Straight on: the rectangles meet edge to edge.
  if (dot > 0 && std::abs(cross) <= 1e-12 * dot) return;
  // The outer side of a turn to rising angles is to the right of both segments, of one
  // to falling angles to their left; a turn right back (either way) covers the half
  // disc ahead of the vertex.
  const double turn = std::atan2(cross, dot);
  if (turn > 0)
    AddArc(v, in.angle - kPi / 2, turn, v - n1, v - n2, true);
  else
    AddArc(v, out.angle + kPi / 2, -turn, v + n2, v + n1, true);
}

void TRoundStroke::AddDot(QPointF c) {
  const double r = radius_;
  if (MissesClip(c.x() - r, c.y() - r, c.x() + r, c.y() + r) || !Inside(c)) return;
  const std::vector<QPointF>& corner = circle_->corner;
  out_->moveTo(c + corner[0]);
  for (std::size_t k = 1; k < corner.size(); ++k) out_->lineTo(c + corner[k]);
}

// A band of rows sees few of a long line's pieces: a segment's normal and angle are
// worked out only for the pieces that may reach the clip.
void TRoundStroke::Add(const QPointF* points, int count, Ends ends) {
  if (!out_ || !points || count < 1 || radius_ <= 0) return;
  Segment first{}, last{}, s{};
  bool any = false;
  QPointF at = points[0];
  for (int k = 1; k < count; ++k) {
    if (!Distinct(at, points[k])) continue;
    s.a = at;
    s.b = points[k];
    s.complete = false;
    at = points[k];
    const bool rectangle = wholeDevice_ || RectangleMayReach(s.a, s.b);
    const bool join = any && (wholeDevice_ || ArcReaches(s.a));
    if (rectangle || join) Complete(s);
    if (rectangle) AddRectangle(s);
    if (join) {
      Complete(last);
      AddJoin(last, s);
    }
    if (!any) first = s;
    last = s;
    any = true;
  }
  if (!any) {
    if (ends == Ends::Round) AddDot(points[0]);
    return;
  }
  if (ends == Ends::Round) {
    if (ArcReaches(first.a)) {
      Complete(first);
      AddArc(first.a, first.angle + kPi / 2, kPi, first.a + first.normal, first.a - first.normal, false);
    }
    if (ArcReaches(last.b)) {
      Complete(last);
      AddArc(last.b, last.angle - kPi / 2, kPi, last.b - last.normal, last.b + last.normal, false);
    }
  } else if (first.a == last.b && ArcReaches(last.b)) {
    Complete(first);
    Complete(last);
    AddJoin(last, first);
  }
}

}  // namespace qx
