// The dashes of a broken pen along a polyline: the pattern (dash, gap, dash, ...) is laid
// along the line's length from its first point, and carried on across its vertices, so
// that a dash may turn a corner (it is then one open polyline through the vertex).
//
// The dashes depend on the line and the device alone, never on a clip, so every band of
// a picture cuts the same ones and may stroke only those that reach its rows. Nothing is
// drawn off the device: the parts of the line more than the pen's reach outside it are
// passed over by arithmetic (the pattern moved on by their length) instead of dash by
// dash, so a line running far off the device costs no more than its visible part.
#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>

#include <vector>

namespace qx {

class TDashes {
public:
  // Cuts the polyline of `count` points for a pen `width` pixels wide with `pattern`
  // (lengths in pen widths, a dash first, as a broken QPen gives them) on `device` (in
  // the points' coordinates). A pattern of nothing (no positive length) draws solid:
  // the line is one dash. At most kMaxDashes dashes are cut; the rest of a line that
  // would have more is left out.
  void Cut(const QPoint* points, int count, double width, const QList<qreal>& pattern, const QRectF& device);

  // The dashes cut: dash i runs through points [Start(i), Start(i + 1)).
  int Count() const { return int(starts_.size()); }
  int Start(int i) const { return i < Count() ? starts_[std::size_t(i)] : int(points_.size()); }
  const QPointF* Points() const { return points_.data(); }
  // The bounds of dash i's points.
  const QRectF& Bounds(int i) const { return bounds_[std::size_t(i)]; }

  static constexpr int kMaxDashes = 1 << 18;

private:
  // Where the walk stands in the pattern: element `index` (even: a dash) with `left`
  // pixels of it still to run.
  struct Phase {
    int index = 0;
    double left = 0;
  };
  void Advance(double length);
  void Walk(QPointF a, QPointF b, double t0, double t1, double length);
  void Open(QPointF p);
  void Extend(QPointF p);
  void Close();
  bool On() const { return phase_.index % 2 == 0; }

  std::vector<double> lengths_;  // of the pattern's elements, in pixels
  double period_ = 0;
  Phase phase_;
  bool open_ = false;
  bool full_ = false;  // kMaxDashes reached
  std::vector<QPointF> points_;
  std::vector<int> starts_;
  std::vector<QRectF> bounds_;
};

}  // namespace qx
