// The part of a segment inside a rectangle, for the dasher and the wide-line stroker,
// which both pass over what lies far off the device.
#pragma once

#include <QPointF>
#include <QRectF>

#include <algorithm>

namespace qx {

// The part [t0, t1] of a -> b inside `r` (Liang and Barsky's cut by the four edges);
// false when none is.
inline bool CutSegmentToRect(QPointF a, QPointF b, const QRectF& r, double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  // Keeps the part where p * t <= q.
  auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  return edge(-dx, a.x() - r.left()) && edge(dx, r.right() - a.x()) && edge(-dy, a.y() - r.top()) &&
         edge(dy, r.bottom() - a.y());
}

}  // namespace qx
