// The outline Qt's raster engine fills for a solid wide polyline with round caps and
// joins, made without running Qt's stroker for every line.
//
// Qt strokes such a line as one outline: each segment offset by half the pen width to
// either side, a round arc of cubic curves at every outer join and at both ends, and it
// flattens every curve before it fills the outline with the winding rule. The arcs of a
// join depend only on the pen width and the two segments' directions, which on a map of
// whole pixels repeat all the time: each join's (and end's) flattened points are worked
// out once, the way Qt works them out, and kept, and each line's outline is put together
// from them. Filled as a polygon, it covers the pixels drawPolyline covers.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QSize>

class QPainterPath;

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qx {

class TRoundStroke {
public:
  // The outline of the polyline `points` (user coordinates, `origin` added on the
  // device, which is `device` large) for a round pen `width` pixels wide, into `out`.
  // False for a line it does not take (its ends meet, fewer than two distinct points,
  // coordinates far off the device, a thin pen): Qt strokes those itself.
  bool Outline(const QPoint* points, int count, int width, QPoint origin, QSize device,
               std::vector<QPointF>& out);

  // Flattens the cubic curve p0..p3 as Qt's raster engine does before it fills, adding
  // the points after p0.
  static void Flatten(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3,
                      std::vector<QPointF>& out);

  std::size_t CachedShapes() const { return shapes_.size(); }

private:
  // A join or cap around its vertex at (0, 0): no arc, a cut through the vertex, or
  // curves with their flattened points.
  enum class Kind : std::uint8_t { None, Cut, Arc };
  struct Curve {
    QPointF c1, c2, end;
    std::uint32_t first = 0, count = 0;  // flattened points in points_, end included
  };
  struct Shape {
    Kind kind = Kind::None;
    std::uint32_t firstCurve = 0, curveCount = 0;
  };
  const Shape& JoinShape(int width, QPoint in, QPoint out);
  const Shape& CapShape(int width, QPoint in);
  Shape MakeJoin(int width, QPoint in, QPoint out);
  Shape MakeCap(int width, QPoint in);
  // Keeps the curves of `path` from element `first` on, the first starting at `from`.
  void AddCurves(Shape& shape, const QPainterPath& path, int first, QPointF from);
  // Adds `shape` around `focal`, starting from the outline's last point.
  void Emit(const Shape& shape, QPointF focal, std::vector<QPointF>& out) const;

  std::unordered_map<std::uint64_t, Shape> shapes_;
  std::vector<Curve> curves_;
  std::vector<QPointF> points_;
  std::vector<QPoint> line_;   // the polyline without repeated points
  std::vector<QPointF> flat_;  // one curve's flattened points
  // This call's device, for the curves Qt leaves unflattened off it.
  QPointF origin_;
  QSize device_;
};

}  // namespace qx
