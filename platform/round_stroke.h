// The outline of a wide polyline with round joins and round or flat ends, built as a
// set of convex pieces all wound the same way: a rectangle along each segment (the
// segment offset by half the width to either side), a wedge of a disc at the outer side
// of each bend, and a half disc at each round end. Filled with the winding (non-zero)
// rule, the pieces give exactly their union, so the joins leave no gap and an inner
// corner no notch whatever the turn, and a piece left out changes only the pixels it
// covers: a paint may skip every piece that cannot reach its clip, and a band of rows
// shows the same pixels as the whole picture.
//
// The arcs run through the corners of a regular polygon inscribed in the pen's circle,
// fine enough that no chord strays more than kTolerance pixels inside the circle, plus
// the exact ends of each arc (where the edges of the segments meet it). The polygon of a
// width is worked out once and kept, so a join or an end costs a few additions; joins
// and ends then depend only on the width and the directions of their segments.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <vector>

namespace qx {

class TRoundStroke {
public:
  enum class Ends : std::uint8_t { Flat, Round };

  // Chord deviation of the arcs in pixels. Against Qt's own round stroke of the same
  // lines (round_stroke_bench, widths 2 to 14) 0.1, 0.15, 0.2 and 0.25 differ in 0.154,
  // 0.151, 0.142 and 0.200 per mille of the pixels drawn, all at one speed (filling
  // costs, not the corners): 0.2 comes closest.
  static constexpr double kTolerance = 0.2;

  // Starts an outline into `out` (cleared, winding fill) for a pen `width` pixels wide.
  // Nothing is ever drawn beyond `device` (the device in the points' coordinates): the
  // segments are cut a little outside it, the same for every clip, so that coordinates
  // far off it cost nothing and stay within what a rasterizer takes. Pieces that cannot
  // reach `clip` (within `device`) are left out.
  void Begin(double width, const QRectF& device, const QRectF& clip, QPainterPath& out);
  // Adds the open polyline of `count` points. Repeated points are one point; a line of
  // one point is a dot with round ends and nothing with flat ones. A line whose ends
  // meet is joined there as at every other bend.
  void Add(const QPointF* points, int count, Ends ends);

  // Widths whose polygon is kept (at most kMaxCircles).
  std::size_t CachedWidths() const { return circles_.size(); }
  static constexpr std::size_t kMaxCircles = 64;

private:
  struct Circle {
    double radius = 0;
    double step = 0;              // angle between corners
    std::vector<QPointF> corner;  // corner k at angle k * step, around (0, 0)
  };
  struct Segment {
    QPointF a, b;
    QPointF normal;  // half the width, to the left of a -> b (+90 degrees)
    double angle;    // of a -> b
    bool complete;   // normal and angle worked out
  };
  const Circle& CircleFor(double radius);
  static bool Distinct(QPointF a, QPointF b);
  void Complete(Segment& s) const;
  // Cheap tests, before any square root or angle, of whether the rectangle of a -> b (at
  // most the pen's radius beyond its ends' bounds) or a wedge or cap about `c` can reach
  // the clip; the pieces keep their own exact tests.
  bool RectangleMayReach(QPointF a, QPointF b) const;
  bool ArcReaches(QPointF c) const {
    return !MissesClip(c.x() - radius_, c.y() - radius_, c.x() + radius_, c.y() + radius_) && Inside(c);
  }
  void AddRectangle(const Segment& s);
  void AddJoin(const Segment& in, const Segment& out);
  // The wedge (with `centre`) or the cap (without) from angle `start` turning `sweep`
  // (> 0) about `c`, from point `from` to point `to` on its circle.
  void AddArc(QPointF c, double start, double sweep, QPointF from, QPointF to, bool centre);
  void AddDot(QPointF c);
  bool Inside(QPointF p) const { return device_.contains(p); }
  bool MissesClip(double left, double top, double right, double bottom) const {
    return right < reach_.left() || left > reach_.right() || bottom < reach_.top() || top > reach_.bottom();
  }

  std::vector<Circle> circles_;
  std::size_t nextEvicted_ = 0;
  const Circle* circle_ = nullptr;
  double radius_ = 0;
  QRectF device_;             // the device grown by the pen and a margin: segments are cut here
  QRectF reach_;              // the clip grown by a pixel: pieces outside it are left out
  bool wholeDevice_ = false;  // the clip is the device: the cheap tests would pass all
  QPainterPath* out_ = nullptr;
};

}  // namespace qx
