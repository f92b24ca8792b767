#include "platform/round_stroke.h"

#include <QLineF>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qx {

namespace {
// Points this far off the device are left to Qt, which clips such outlines itself.
constexpr int kFarCoordinate = 16000;
// Segment directions are keys of 13 signed bits a component.
constexpr int kMaxDelta = 4095;
// Past this many shapes the cache starts again, so that it stays small.
constexpr std::size_t kMaxShapes = 1 << 15;
// Qt flattens the curves of an outline to within this many device pixels.
constexpr double kFlatness = 0.25;

std::uint64_t Key(bool cap, int width, QPoint in, QPoint out) {
  auto field = [](int v) { return std::uint64_t(v + kMaxDelta + 1) & 0x1fff; };
  return (std::uint64_t(cap) << 60) | (std::uint64_t(width & 0xff) << 52) | (field(in.x()) << 39) |
         (field(in.y()) << 26) | (field(out.x()) << 13) | field(out.y());
}

// A segment moved half the pen width to its left, as Qt's stroker moves it.
QLineF Offset(QPoint a, QPoint b, qreal half) {
  QLineF line{QPointF(a), QPointF(b)};
  QLineF normal = line.normalVector();
  normal.setLength(half);
  line.translate(normal.dx(), normal.dy());
  return line;
}

struct Bezier {
  double x1, y1, x2, y2, x3, y3, x4, y4;
};
}  // namespace

void TRoundStroke::Flatten(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3,
                           std::vector<QPointF>& out) {
  // Halved until the control points lie close to the chord (measured along the chord's
  // Manhattan length), at most nine times; the end of every piece is a point.
  Bezier stack[10];
  int levels[10];
  stack[0] = Bezier{p0.x(), p0.y(), p1.x(), p1.y(), p2.x(), p2.y(), p3.x(), p3.y()};
  levels[0] = 9;
  int top = 0;
  while (top >= 0) {
    Bezier* b = &stack[top];
    const double dy = b->y4 - b->y1;
    const double dx = b->x4 - b->x1;
    double length = std::abs(dx) + std::abs(dy);
    double off;
    if (length > 1.) {
      off = std::abs(dx * (b->y1 - b->y2) - dy * (b->x1 - b->x2)) +
            std::abs(dx * (b->y1 - b->y3) - dy * (b->x1 - b->x3));
    } else {
      off = std::abs(b->x1 - b->x2) + std::abs(b->y1 - b->y2) + std::abs(b->x1 - b->x3) +
            std::abs(b->y1 - b->y3);
      length = 1.;
    }
    if (off < kFlatness * length || levels[top] == 0) {
      out.emplace_back(b->x4, b->y4);
      --top;
      continue;
    }
    // The first half goes on top, the second takes this one's place.
    const Bezier c = *b;
    const double x12 = (c.x1 + c.x2) * .5, y12 = (c.y1 + c.y2) * .5;
    const double x23 = (c.x2 + c.x3) * .5, y23 = (c.y2 + c.y3) * .5;
    const double x34 = (c.x3 + c.x4) * .5, y34 = (c.y3 + c.y4) * .5;
    const double xa = (x12 + x23) * .5, ya = (y12 + y23) * .5;
    const double xb = (x23 + x34) * .5, yb = (y23 + y34) * .5;
    const double xm = (xa + xb) * .5, ym = (ya + yb) * .5;
    b[1] = Bezier{c.x1, c.y1, x12, y12, xa, ya, xm, ym};
    b[0] = Bezier{xm, ym, xb, yb, x34, y34, c.x4, c.y4};
    levels[top + 1] = --levels[top];
    ++top;
  }
}

void TRoundStroke::AddCurves(Shape& shape, const QPainterPath& path, int first, QPointF from) {
  shape.kind = Kind::Arc;
  shape.firstCurve = std::uint32_t(curves_.size());
  const int n = path.elementCount();
  std::vector<QPointF>& flat = flat_;
  for (int i = first; i + 2 < n && path.elementAt(i).type == QPainterPath::CurveToElement; i += 3) {
    Curve c;
    c.c1 = path.elementAt(i);
    c.c2 = path.elementAt(i + 1);
    c.end = path.elementAt(i + 2);
    flat.clear();
    Flatten(from, c.c1, c.c2, c.end, flat);
    c.first = std::uint32_t(points_.size());
    c.count = std::uint32_t(flat.size());
    points_.insert(points_.end(), flat.begin(), flat.end());
    curves_.push_back(c);
    from = c.end;
  }
  shape.curveCount = std::uint32_t(curves_.size()) - shape.firstCurve;
}

TRoundStroke::Shape TRoundStroke::MakeJoin(int width, QPoint in, QPoint out) {
  // Worked out as Qt's stroker joins two sides around (0, 0): sides that meet are left,
  // the inner side of a turn is cut through the vertex unless the next segment is
  // shorter than half the pen, and otherwise the side gets the arc from the first
  // side's direction to the second's.
  const qreal half = qreal(width) / 2;
  const QLineF prev = Offset(QPoint(-in.x(), -in.y()), QPoint(0, 0), half);
  const QLineF next = Offset(QPoint(0, 0), out, half);
  Shape shape;
  if (qFuzzyCompare(prev.x2(), next.x1()) && qFuzzyCompare(prev.y2(), next.y1())) return shape;
  QPointF crossing;
  const QLineF::IntersectionType type = prev.intersects(next, &crossing);
  const qreal angle = QLineF(prev.p2(), next.p1()).angleTo(prev);
  if ((type == QLineF::BoundedIntersection || angle > qreal(90.01)) && next.length() > half) {
    shape.kind = Kind::Cut;
    return shape;
  }
  const qreal from = prev.angle(), to = next.angle();
  QPainterPath arc;
  arc.arcTo(QRectF(-half, -half, 2 * half, 2 * half), from + 90, -std::abs(to - from));
  // The arc's path: a move to (0, 0), a line to its start, then its curves.
  AddCurves(shape, arc, 2, prev.p2());
  return shape;
}

TRoundStroke::Shape TRoundStroke::MakeCap(int width, QPoint in) {
  // Qt's stroker on a line ending at (0, 0), coming in along `in`: its outline starts
  // with the line's left side, and the two curves after it are the round end.
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  QPainterPath probe(QPointF(-in.x(), -in.y()));
  probe.lineTo(0, 0);
  const QPainterPath outline = stroker.createStroke(probe);
  Shape shape;
  if (outline.elementCount() > 4 && outline.elementAt(2).type == QPainterPath::CurveToElement)
    AddCurves(shape, outline, 2, outline.elementAt(1));
  return shape;
}

const TRoundStroke::Shape& TRoundStroke::JoinShape(int width, QPoint in, QPoint out) {
  const std::uint64_t key = Key(false, width, in, out);
  auto it = shapes_.find(key);
  if (it != shapes_.end()) return it->second;
  return shapes_.emplace(key, MakeJoin(width, in, out)).first->second;
}

const TRoundStroke::Shape& TRoundStroke::CapShape(int width, QPoint in) {
  const std::uint64_t key = Key(true, width, in, QPoint());
  auto it = shapes_.find(key);
  if (it != shapes_.end()) return it->second;
  return shapes_.emplace(key, MakeCap(width, in)).first->second;
}

void TRoundStroke::Emit(const Shape& shape, QPointF focal, std::vector<QPointF>& out) const {
  if (shape.kind == Kind::Cut) {
    out.push_back(focal);
    return;
  }
  if (shape.kind != Kind::Arc) return;
  const QRectF device(0, 0, device_.width(), device_.height());
  for (std::uint32_t k = 0; k < shape.curveCount; ++k) {
    const Curve& c = curves_[shape.firstCurve + k];
    const QPointF end = focal + c.end;
    // A curve wholly off the device is left as its chord, as Qt leaves it.
    bool off = false;
    if (!device.contains(end + origin_)) {
      const QPointF from = out.back(), c1 = focal + c.c1, c2 = focal + c.c2;
      const double left = std::min({from.x(), c1.x(), c2.x(), end.x()});
      const double right = std::max({from.x(), c1.x(), c2.x(), end.x()});
      const double top = std::min({from.y(), c1.y(), c2.y(), end.y()});
      const double bottom = std::max({from.y(), c1.y(), c2.y(), end.y()});
      const QRectF bounds(left + origin_.x(), top + origin_.y(), right - left, bottom - top);
      off = !bounds.intersects(device);
    }
    if (off) {
      out.push_back(end);
      continue;
    }
    for (std::uint32_t p = 0; p < c.count; ++p) out.push_back(focal + points_[c.first + p]);
  }
}

bool TRoundStroke::Outline(const QPoint* points, int count, int width, QPoint origin, QSize device,
                           std::vector<QPointF>& out) {
  if (width < 2 || width > 255 || count < 2) return false;
  line_.clear();
  for (int i = 0; i < count; ++i) {
    const QPoint p = points[i];
    if (std::abs(p.x() + origin.x()) > kFarCoordinate || std::abs(p.y() + origin.y()) > kFarCoordinate)
      return false;
    if (line_.empty() || line_.back() != p) {
      if (!line_.empty()) {
        const QPoint d = p - line_.back();
        if (std::abs(d.x()) > kMaxDelta || std::abs(d.y()) > kMaxDelta) return false;
      }
      line_.push_back(p);
    }
  }
  const int n = int(line_.size());
  // A line whose ends meet is joined there, with an outline of two rings.
  if (n < 2 || line_.front() == line_.back()) return false;
  if (shapes_.size() > kMaxShapes) {
    shapes_.clear();
    curves_.clear();
    points_.clear();
  }
  origin_ = QPointF(origin);
  device_ = device;
  const qreal half = qreal(width) / 2;
  out.clear();
  QPointF last;  // the end of the last side drawn
  auto join = [&](QPoint focal, QPoint in, QPoint outDir, const QLineF& next) {
    // Sides that meet already (a straight run) are not joined.
    if (qFuzzyCompare(last.x(), next.x1()) && qFuzzyCompare(last.y(), next.y1())) return;
    Emit(JoinShape(width, in, outDir), QPointF(focal), out);
    out.push_back(next.p1());
  };
  // Along the left of the line, round its end, back along the other side, round its start.
  for (int i = 0; i + 1 < n; ++i) {
    const QLineF side = Offset(line_[i], line_[i + 1], half);
    if (i == 0) {
      out.push_back(side.p1());
    } else {
      join(line_[i], line_[i] - line_[i - 1], line_[i + 1] - line_[i], side);
    }
    out.push_back(side.p2());
    last = side.p2();
  }
  for (int i = n - 1; i > 0; --i) {
    const QLineF side = Offset(line_[i], line_[i - 1], half);
    if (i == n - 1)
      Emit(CapShape(width, line_[i] - line_[i - 1]), QPointF(line_[i]), out);
    else
      join(line_[i], line_[i] - line_[i + 1], line_[i - 1] - line_[i], side);
    out.push_back(side.p2());
    last = side.p2();
  }
  Emit(CapShape(width, line_[0] - line_[1]), QPointF(line_[0]), out);
  return true;
}

}  // namespace qx
