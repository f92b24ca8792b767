#include "platform/dashes.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace qx {

namespace {
// Qt's raster engine strokes a line whose pattern repeats more often than this across the
// device as a lighter solid line.
constexpr qreal kRepetitionLimit = 10000;
// Qt's pens take a miter limit of two pen widths.
constexpr qreal kMiterLimit = 2;

struct Corner {
  qreal x, y;
};

// Whether the box of segment p1-p2 overlaps the box from tl to br.
bool BoxesMeet(Corner p1, Corner p2, const Corner& tl, const Corner& br) {
  return ((p1.x > tl.x || p2.x > tl.x) && (p1.x < br.x || p2.x < br.x) && (p1.y > tl.y || p2.y > tl.y) &&
          (p1.y < br.y || p2.y < br.y));
}

// Whether segment p1-p2 crosses the box from tl to br; the same sums as Qt's dasher.
bool SegmentMeetsBox(Corner p1, Corner p2, const Corner& tl, const Corner& br) {
  if (!BoxesMeet(p1, p2, tl, br)) return false;
  if (p1.x == p2.x || p1.y == p2.y) return true;
  if (p1.y > p2.y) std::swap(p1, p2);
  Corner u, v;
  const Corner w{p2.x - p1.x, p2.y - p1.y};
  if (p1.x < p2.x) {
    u = {tl.x - p1.x, br.y - p1.y};
    v = {br.x - p1.x, tl.y - p1.y};
  } else {
    u = {tl.x - p1.x, tl.y - p1.y};
    v = {br.x - p1.x, br.y - p1.y};
  }
  const qreal val1 = u.x * w.y - u.y * w.x;
  const qreal val2 = v.x * w.y - v.y * w.x;
  return (val1 < 0 && val2 > 0) || (val1 > 0 && val2 < 0);
}
}  // namespace

void TDashes::MoveTo(QPointF p) {
  starts_.push_back(int(points_.size()));
  points_.push_back(p);
  tops_.push_back(p.y());
  bottoms_.push_back(p.y());
}

void TDashes::LineTo(QPointF p) {
  // A path drops a point that equals the one before within Qt's fuzz, where Qt's stroker
  // would have taken it.
  if (starts_.empty() || p == points_.back()) exact_ = false;
  points_.push_back(p);
  tops_.back() = std::min(tops_.back(), p.y());
  bottoms_.back() = std::max(bottoms_.back(), p.y());
}

// The walk of Qt's dasher over one subpath, step for step: the same sums in the same order,
// so that every dash starts and ends on the same bits.
bool TDashes::Cut(const QPoint* points, int count, qreal width, const QList<qreal>& pattern,
                  const QRectF& clip) {
  points_.clear();
  starts_.clear();
  tops_.clear();
  bottoms_.clear();
  exact_ = true;
  if (!points || count < 2 || width <= 0) return false;

  int dashCount = std::min(int(pattern.size()), 32);
  qreal dashes[32];
  qreal longestLength = 0, sumLength = 0;
  for (int i = 0; i < dashCount; ++i) {
    dashes[i] = std::max(pattern.at(i), qreal(0)) * width;
    sumLength += dashes[i];
    longestLength = std::max(longestLength, dashes[i]);
  }
  dashCount &= -2;
  if (dashCount == 0 || qFuzzyIsNull(sumLength) || dashes[0] <= 0) return false;

  // The extent Qt measures the pattern against: the control points' box within the clip.
  int minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
  for (int i = 1; i < count; ++i) {
    minX = std::min(minX, points[i].x());
    maxX = std::max(maxX, points[i].x());
    minY = std::min(minY, points[i].y());
    maxY = std::max(maxY, points[i].y());
  }
  const QRectF extentRect = QRectF(QPointF(minX, minY), QPointF(maxX, maxY)) & clip;
  if (std::max(extentRect.width(), extentRect.height()) / sumLength > kRepetitionLimit / 2) return false;

  const qreal invSumLength = qreal(1) / sumLength;
  int idash = 0;
  qreal pos = 0;  // along the line
  qreal doffset = 0;
  qreal estart = 0, estop = 0;

  const bool clipping = !clip.isEmpty();
  const qreal padding = std::max(width, kMiterLimit) * longestLength;
  const Corner clipTl{clip.left() - padding, clip.top() - padding};
  const Corner clipBr{clip.right() + padding, clip.bottom() + padding};

  Corner prev{qreal(points[0].x()), qreal(points[0].y())};
  Corner moveToPos = prev;
  bool hasMoveTo = false;
  for (int k = 1; k < count; ++k) {
    const QPoint& q = points[k];
    const Corner e{qreal(q.x()), qreal(q.y())};
    const QLineF cline(prev.x, prev.y, e.x, e.y);
    qreal elen = cline.length();
    estop = estart + elen;
    bool done = pos >= estop;

    // Qt strokes a segment longer than that many patterns solid.
    if (elen * invSumLength > kRepetitionLimit) return false;
    if (clipping && !SegmentMeetsBox(prev, e, clipTl, clipBr)) {
      // A segment that misses the clip loses its whole patterns, and the walk over what is
      // left stops after one pattern's dashes.
      elen -= std::floor(elen * invSumLength) * sumLength;
      int maxDashes = dashCount;
      while (!done) {
        const qreal dpos = pos + dashes[idash] - doffset - estart;
        if (dpos > elen) {
          doffset = dashes[idash] - (dpos - elen);
          pos = estop;
          done = true;
        } else {
          pos = --maxDashes > 0 ? dpos + estart : estop;
          done = pos >= estop;
          if (++idash >= dashCount) idash = 0;
          doffset = 0;
        }
      }
      hasMoveTo = false;
      moveToPos = e;
    }

    while (!done) {
      QPointF p2;
      const bool hasOffset = doffset > 0;
      const bool evenDash = (idash & 1) == 0;
      const qreal dpos = pos + dashes[idash] - doffset - estart;
      if (dpos > elen) {  // the dash goes on past this segment
        doffset = dashes[idash] - (dpos - elen);
        pos = estop;
        done = true;
        p2 = cline.p2();
      } else {
        p2 = cline.pointAt(dpos / elen);
        pos = dpos + estart;
        done = pos >= estop;
        if (++idash >= dashCount) idash = 0;
        doffset = 0;
      }
      if (evenDash) {
        const Corner lineToPos{p2.x(), p2.y()};
        if (!clipping || BoxesMeet(moveToPos, lineToPos, clipTl, clipBr)) {
          // A dash carried over from the segment before goes on without a new start.
          if (!hasOffset || !hasMoveTo) {
            MoveTo(QPointF(moveToPos.x, moveToPos.y));
            hasMoveTo = true;
          }
          LineTo(p2);
        } else {
          hasMoveTo = false;
        }
        moveToPos = lineToPos;
      } else {
        moveToPos = {p2.x(), p2.y()};
      }
    }
    estart = estop;
    prev = e;
  }

  // A dash whose ends meet is a closed figure to Qt's stroker unless the figure was an
  // open line; the caller strokes the dashes as a path, which is never open.
  for (int i = 0; i < Count() && exact_; ++i)
    if (Start(i + 1) - Start(i) > 2 &&
        points_[std::size_t(Start(i))] == points_[std::size_t(Start(i + 1) - 1)])
      exact_ = false;
  return exact_;
}

}  // namespace qx
