#include "render/clip.h"

#include <cmath>

namespace qx {

TPointBuffers& DrawBuffers() {
  static TPointBuffers buffers;
  return buffers;
}

namespace {

enum class Side { Bottom, Right, Top, Left };

// Signed distance class of a point against a side: 0 on it, > 0 inside, < 0 outside.
inline int Place(const TPoint& p, Side side, int value) {
  switch (side) {
    case Side::Bottom: return value - p.y;  // inside when y <= Bottom
    case Side::Right: return value - p.x;   // inside when x <= Right
    case Side::Top: return p.y - value;     // inside when y >= Top
    case Side::Left: return p.x - value;    // inside when x >= Left
  }
  return 0;
}

inline std::int16_t RoundHalfEven(double v) { return std::int16_t(std::nearbyint(v)); }

// The point where edge p -> q meets the side's line; the edge crosses it strictly, so the
// two ends differ on the crossing axis.
inline TPoint Crossing(const TPoint& p, const TPoint& q, Side side, int value) {
  TPoint r;
  if (side == Side::Bottom || side == Side::Top) {
    r.x = RoundHalfEven(double(value - p.y) * double(q.x - p.x) / double(q.y - p.y) + p.x);
    r.y = std::int16_t(value);
  } else {
    r.x = std::int16_t(value);
    r.y = RoundHalfEven(double(value - p.x) * double(q.y - p.y) / double(q.x - p.x) + p.y);
  }
  return r;
}

// One cut of count points from `in` into `out` (room for 2 * count points). closed adds
// the edge from the last point back to the first.
int ClipPass(const TPoint* in, int count, TPoint* out, Side side, int value, bool closed) {
  int n = 0;
  const int edges = closed ? count : count - 1;
  for (int i = 0; i < edges; ++i) {
    const TPoint& p = in[i];
    const TPoint& q = in[i + 1 < count ? i + 1 : 0];
    const int pp = Place(p, side, value);
    if (pp == 0) {
      out[n++] = p;
      continue;
    }
    if (pp > 0) out[n++] = p;
    const int qp = Place(q, side, value);
    if ((pp > 0 && qp < 0) || (pp < 0 && qp > 0)) out[n++] = Crossing(p, q, side, value);
  }
  if (!closed && count > 0 && Place(in[count - 1], side, value) >= 0) out[n++] = in[count - 1];
  return n;
}

struct PassPlan {
  Side side;
  bool intoClip;  // from Points into Clip, else back
};

constexpr PassPlan kPasses[4] = {
    {Side::Bottom, true}, {Side::Right, false}, {Side::Top, true}, {Side::Left, false}};

int SideValue(const TGridRect& r, Side side) {
  switch (side) {
    case Side::Bottom: return r.Bottom;
    case Side::Right: return r.Right;
    case Side::Top: return r.Top;
    case Side::Left: return r.Left;
  }
  return 0;
}

int RunPass(const TGridRect& rect, int pass, int count, TPointBuffers& buffers, bool closed) {
  const PassPlan& plan = kPasses[pass];
  if (plan.intoClip) {
    buffers.ReserveClip(2 * count);
    return ClipPass(buffers.Points(), count, buffers.Clip(), plan.side, SideValue(rect, plan.side), closed);
  }
  buffers.ReservePoints(2 * count);
  return ClipPass(buffers.Clip(), count, buffers.Points(), plan.side, SideValue(rect, plan.side), closed);
}

}  // namespace

void ClipPolygon(const TGridRect& rect, int& count, TPointBuffers& buffers) {
  if (count <= 0) {
    count = 0;
    return;
  }
  int n = RunPass(rect, 0, count, buffers, true);
  if (n < 2) {
    count = 0;
    return;
  }
  // After the second pass the result already lies in Points, so a short result is kept
  // as it is: one point draws nothing either way.
  n = RunPass(rect, 1, n, buffers, true);
  if (n < 2) {
    count = n;
    return;
  }
  n = RunPass(rect, 2, n, buffers, true);
  if (n < 2) {
    count = 0;
    return;
  }
  count = RunPass(rect, 3, n, buffers, true);
}

void ClipPolyline(const TGridRect& rect, int& count, TPointBuffers& buffers) {
  if (count <= 0) {
    count = 0;
    return;
  }
  int n = count;
  for (int pass = 0; pass < 4; ++pass) {
    n = RunPass(rect, pass, n, buffers, false);
    if (n < 2) {
      count = 0;
      return;
    }
  }
  const TPoint* p = buffers.Points();
  if (n == 2 && p[0].x == p[1].x && p[0].y == p[1].y) n = 0;
  count = n;
}

}  // namespace qx
