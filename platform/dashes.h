// The dashes Qt's raster engine strokes for a wide broken pen, cut from a polyline the
// way its dasher cuts them, so that a band of the picture can stroke the few dashes that
// reach its rows instead of the whole line's.
#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>

#include <vector>

namespace qx {

class TDashes {
public:
  // Cuts the open polyline of `count` points with the pen `width` and `pattern` (in pen
  // widths, as QPen takes it) against `clip`, the device in the points' coordinates.
  // Qt's dasher walks the pattern across segments that miss the clip in its own way, and
  // leaves out dashes that miss it; so does this. False when the dashes cannot be had as
  // Qt would have them (a pattern of nothing, a line Qt would draw solid for its many
  // dashes, a dash Qt would stroke otherwise than as a path of its own): the caller lets
  // Qt stroke the line.
  bool Cut(const QPoint* points, int count, qreal width, const QList<qreal>& pattern, const QRectF& clip);

  // The dashes cut: dash i runs through points [Start(i), Start(i + 1)).
  int Count() const { return int(starts_.size()); }
  int Start(int i) const { return i < Count() ? starts_[std::size_t(i)] : int(points_.size()); }
  const QPointF* Points() const { return points_.data(); }
  // Whether dash i's points reach rows [top, bottom) (in the points' coordinates).
  bool ReachesRows(int i, qreal top, qreal bottom) const {
    return bottoms_[std::size_t(i)] >= top && tops_[std::size_t(i)] < bottom;
  }

private:
  void MoveTo(QPointF p);
  void LineTo(QPointF p);

  std::vector<QPointF> points_;
  std::vector<int> starts_;
  std::vector<qreal> tops_, bottoms_;
  bool exact_ = true;
};

}  // namespace qx
