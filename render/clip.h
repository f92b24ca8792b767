// Cutting an object's point list to a rectangle of the sheet's grid before it is turned
// into pixels, so that points far outside the view cannot saturate at the 16-bit pixel
// limits and distort what is drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/canvas.h"

namespace qx {

// Grid rectangle, all four sides inclusive; Top is the smaller y (grid y grows northward).
struct TGridRect {
  std::int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The two point buffers shared by all drawing. The clipping passes alternate between
// them, so an object's points go in and come out of Points.
//
// Capacity: Points starts with room for the largest point list a map object may hold,
// Clip with room for 16000 points. A pass never writes past a buffer: before each pass
// the destination grows to twice the points going in (a pass emits at most two points
// per point it reads), so no point is ever lost. Growth happens only for objects larger
// than any seen before, so drawing a map allocates nothing per object.
class TPointBuffers {
public:
  static constexpr int kPointCapacity = 8192;
  static constexpr int kClipCapacity = 16000;

  TPointBuffers() : points_(kPointCapacity), clip_(kClipCapacity) {}
  TPointBuffers(const TPointBuffers&) = delete;
  TPointBuffers& operator=(const TPointBuffers&) = delete;

  TPoint* Points() { return points_.data(); }
  TPoint* Clip() { return clip_.data(); }
  int PointCapacity() const { return int(points_.size()); }
  int ClipCapacity() const { return int(clip_.size()); }

  // Makes room for n points in Points (keeping what is there) or in Clip (contents undefined).
  void ReservePoints(int n) {
    if (n > int(points_.size())) points_.resize(std::size_t(n));
  }
  void ReserveClip(int n) {
    if (n > int(clip_.size())) clip_.resize(std::size_t(n));
  }

private:
  std::vector<TPoint> points_;
  std::vector<TPoint> clip_;
};

// The program's one pair of buffers (the drawing is single-threaded and not re-entered).
TPointBuffers& DrawBuffers();

// Sutherland-Hodgman on a closed outline of count vertices in buffers.Points() (the edge
// from the last vertex back to the first is implied). The sides are cut in the order
// bottom, right, top, left. Afterwards count is the number of vertices of the clipped
// outline, again in buffers.Points().
void ClipPolygon(const TGridRect& rect, int& count, TPointBuffers& buffers);

// The same cut on an open line. A line that leaves the rectangle and comes back is joined
// along the side; a result of one point or of two equal points is empty.
void ClipPolyline(const TGridRect& rect, int& count, TPointBuffers& buffers);

}  // namespace qx
