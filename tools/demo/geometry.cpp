/*
 * Works on polylines as plain values: it measures them, smooths, resamples, thins and roughens
 * them, and clips or splits them. Inputs are taken by const reference and results come back as new
 * lines, so calls can be chained in whatever order suits. Rings are stored without repeating their
 * first point; the ring functions wrap the index or add the closing point for themselves. The only
 * state carried between calls is the caller's random generator in the displacement functions, so
 * their order of calls changes the shapes produced.
 */
#include "tools/demo/geometry.h"

#include <algorithm>

namespace qx::gen {

Box BoundsOf(const Polyline& line) {
  // Starts inverted, so the first point sets all four sides; an empty line returns this inverted
  // box.
  Box b{1e300, 1e300, -1e300, -1e300};
  for (Vec2 p : line) {
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

// Shoelace sum, with the modulo supplying the closing edge. The sign tells the winding direction,
// so take the absolute value for a size.
double SignedArea(const Polyline& ring) {
  double a = 0;
  for (std::size_t i = 0, n = ring.size(); i < n; ++i) a += Cross(ring[i], ring[(i + 1) % n]);
  return a / 2;
}

double PolylineLength(const Polyline& line) {
  double l = 0;
  for (std::size_t i = 1; i < line.size(); ++i) l += Distance(line[i - 1], line[i]);
  return l;
}

Vec2 Centroid(const Polyline& ring) {
  double a = 0, cx = 0, cy = 0;
  for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
    const Vec2 p = ring[i], q = ring[(i + 1) % n];
    const double c = Cross(p, q);
    a += c;
    cx += (p.x + q.x) * c;
    cy += (p.y + q.y) * c;
  }
  // Here a is twice the area, hence the division by 3a below rather than 6a: a unit square at the
  // origin gives a = 2, cx = 3 and x = 0.5. A ring with almost no area would divide by nearly
  // zero, so its vertices are averaged instead.
  if (std::abs(a) < 1e-9) {
    Vec2 s;
    for (Vec2 p : ring) s = s + p;
    return ring.empty() ? s : s * (1.0 / double(ring.size()));
  }
  return {cx / (3 * a), cy / (3 * a)};
}

bool PointInPolygon(const Polyline& ring, Vec2 p) {
  bool inside = false;
  for (std::size_t i = 0, n = ring.size(), j = n - 1; i < n; j = i++) {
    const Vec2 a = ring[i], b = ring[j];
    // Counting a vertex at exactly p.y as not above makes a ray through a shared vertex count
    // consistently. It also skips horizontal edges, so the division never meets b.y == a.y.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

double DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const double l2 = Dot(ab, ab);
  // Clamping keeps the nearest point between a and b; a zero-length segment falls back to the
  // distance to a.
  const double t = l2 > 0 ? std::clamp(Dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
  return Distance(p, a + ab * t);
}

// Returns 1e300 for an empty line. The segment index is that of its starting point, the first one
// wins a tie, and it is left unwritten when the line has fewer than two points.
double DistanceToPolyline(const Polyline& line, Vec2 p, std::size_t* nearestSegment) {
  double best = 1e300;
  if (line.size() == 1) best = Distance(p, line[0]);
  for (std::size_t i = 1; i < line.size(); ++i) {
    const double d = DistanceToSegment(p, line[i - 1], line[i]);
    if (d < best) {
      best = d;
      if (nearestSegment) *nearestSegment = i - 1;
    }
  }
  return best;
}

bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Vec2* at) {
  const Vec2 r = b - a, s = d - c;
  const double den = Cross(r, s);
  // Parallel segments report no crossing, even if they overlap. Merely touching at an end does
  // count, since t and u may equal 0 or 1.
  if (std::abs(den) < 1e-12) return false;
  const double t = Cross(c - a, s) / den, u = Cross(c - a, r) / den;
  if (t < 0 || t > 1 || u < 0 || u > 1) return false;
  if (at) *at = a + r * t;
  return true;
}

// Corner cutting: each pass replaces corners by points at a quarter and three quarters of the
// edges. Open lines keep their end points, so the outer edges give one point each: (0,0), (4,0),
// (4,4) becomes (0,0), (3,0), (4,1), (4,4).
Polyline Chaikin(const Polyline& line, int iterations, bool closed) {
  Polyline cur = line;
  for (int it = 0; it < iterations && cur.size() >= 3; ++it) {
    Polyline next;
    const std::size_t n = cur.size();
    next.reserve(2 * n + 2);
    if (!closed) next.push_back(cur.front());
    const std::size_t edges = closed ? n : n - 1;
    for (std::size_t i = 0; i < edges; ++i) {
      const Vec2 p = cur[i], q = cur[(i + 1) % n];
      if (closed || i > 0) next.push_back(Lerp(p, q, 0.25));
      if (closed || i + 1 < edges) next.push_back(Lerp(p, q, 0.75));
    }
    if (!closed) next.push_back(cur.back());
    cur.swap(next);
  }
  return cur;
}

Polyline Densify(const Polyline& line, double step) {
  Polyline out;
  if (line.empty()) return out;
  out.push_back(line[0]);
  for (std::size_t i = 1; i < line.size(); ++i) {
    const double d = Distance(line[i - 1], line[i]);
    // Rounding up keeps pieces no longer than step, which must be positive: 250 with step 100
    // gives 3 pieces of about 83. At least one part means original vertices survive.
    const int parts = std::max(1, int(std::ceil(d / step)));
    for (int k = 1; k <= parts; ++k) out.push_back(Lerp(line[i - 1], line[i], double(k) / parts));
  }
  return out;
}

// Douglas-Peucker: marks the point farthest from the chord if it exceeds tol, then treats both
// sides of it likewise. The caller must already have marked a and b.
static void SimplifyRange(const Polyline& l, std::size_t a, std::size_t b, double tol,
                          std::vector<char>& keep) {
  // An explicit stack: coastlines are long enough to make recursion deep.
  std::vector<std::pair<std::size_t, std::size_t>> stack{{a, b}};
  while (!stack.empty()) {
    auto [i, j] = stack.back();
    stack.pop_back();
    if (j <= i + 1) continue;
    double worst = -1;
    std::size_t at = i;
    for (std::size_t k = i + 1; k < j; ++k) {
      const double d = DistanceToSegment(l[k], l[i], l[j]);
      if (d > worst) {
        worst = d;
        at = k;
      }
    }
    if (worst > tol) {
      keep[at] = 1;
      stack.push_back({i, at});
      stack.push_back({at, j});
    }
  }
}

Polyline Simplify(const Polyline& line, double tolerance) {
  if (line.size() < 3) return line;
  std::vector<char> keep(line.size(), 0);
  keep.front() = keep.back() = 1;
  SimplifyRange(line, 0, line.size() - 1, tolerance, keep);
  Polyline out;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (keep[i]) out.push_back(line[i]);
  return out;
}

// Both halves keep their ends, so point 0 and the far point always survive.
Polyline SimplifyRing(const Polyline& ring, double tolerance) {
  if (ring.size() < 6) return ring;
  // Split at the point farthest from the first, simplify both halves.
  std::size_t far = 0;
  double best = -1;
  for (std::size_t i = 1; i < ring.size(); ++i) {
    const double d = Distance(ring[0], ring[i]);
    if (d > best) best = d, far = i;
  }
  Polyline a(ring.begin(), ring.begin() + long(far) + 1);
  Polyline b(ring.begin() + long(far), ring.end());
  b.push_back(ring[0]);
  a = Simplify(a, tolerance);
  b = Simplify(b, tolerance);
  Polyline out = a;
  // Skips the far point, already the last of a, and the closing copy of ring[0].
  out.insert(out.end(), b.begin() + 1, b.end() - 1);
  return out;
}

// Midpoint displacement. The sideways shift scales with the segment's length, so bends shrink with
// each halving. Only end points are emitted; the caller adds the first point, and control points
// pass through unmoved.
static void DisplaceSegment(Vec2 a, Vec2 b, double roughness, double minSegment, Rng& rng, Polyline& out) {
  struct Job {
    Vec2 a, b;
  };
  std::vector<Job> stack{{a, b}};
  while (!stack.empty()) {
    const Job j = stack.back();
    stack.pop_back();
    const double len = Distance(j.a, j.b);
    if (len <= minSegment) {
      out.push_back(j.b);
      continue;
    }
    const Vec2 mid = Lerp(j.a, j.b, 0.5) + Perp(Normalized(j.b - j.a)) * (rng.Gauss() * roughness * len);
    // Second half pushed first so that the first half comes out first.
    stack.push_back({mid, j.b});
    stack.push_back({j.a, mid});
  }
}

Polyline Displace(const Polyline& control, double roughness, double minSegment, Rng& rng) {
  Polyline out;
  if (control.empty()) return out;
  out.push_back(control[0]);
  for (std::size_t i = 1; i < control.size(); ++i)
    DisplaceSegment(control[i - 1], control[i], roughness, minSegment, rng, out);
  return out;
}

Polyline DisplaceRing(const Polyline& control, double roughness, double minSegment, Rng& rng) {
  Polyline closed = control;
  if (!closed.empty()) closed.push_back(control[0]);
  Polyline out = Displace(closed, roughness, minSegment, rng);
  if (out.size() > 1) out.pop_back();
  return out;
}

// Sutherland-Hodgman: cuts by one side at a time, feeding each result to the next. A ring that
// leaves the box and returns still gives a single ring, its parts joined along the box edge.
Polyline ClipRingToBox(const Polyline& ring, const Box& box) {
  Polyline cur = ring;
  for (int side = 0; side < 4 && !cur.empty(); ++side) {
    auto inside = [&](Vec2 p) {
      switch (side) {
        case 0: return p.x >= box.x0;
        case 1: return p.x <= box.x1;
        case 2: return p.y >= box.y0;
        default: return p.y <= box.y1;
      }
    };
    // Called only when p and q lie on opposite sides, so the divisor cannot be zero.
    auto cut = [&](Vec2 p, Vec2 q) {
      double t;
      switch (side) {
        case 0: t = (box.x0 - p.x) / (q.x - p.x); break;
        case 1: t = (box.x1 - p.x) / (q.x - p.x); break;
        case 2: t = (box.y0 - p.y) / (q.y - p.y); break;
        default: t = (box.y1 - p.y) / (q.y - p.y); break;
      }
      return Lerp(p, q, t);
    };
    Polyline next;
    for (std::size_t i = 0, n = cur.size(); i < n; ++i) {
      const Vec2 p = cur[i], q = cur[(i + 1) % n];
      const bool pin = inside(p), qin = inside(q);
      if (pin) next.push_back(p);
      if (pin != qin) next.push_back(cut(p, q));
    }
    cur.swap(next);
  }
  return cur.size() >= 3 ? cur : Polyline{};
}

std::vector<Polyline> ClipLineToBox(const Polyline& line, const Box& box) {
  std::vector<Polyline> pieces;
  Polyline cur;
  auto flush = [&] {
    if (cur.size() >= 2) pieces.push_back(cur);
    cur.clear();
  };
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    // Liang-Barsky on one segment.
    const Vec2 p = line[i], d = line[i + 1] - line[i];
    // The visible part runs from t0 to t1. For x from -5 to 15 in a box from 0 to 10, entering
    // gives t0 = 0.25 and leaving t1 = 0.75.
    double t0 = 0, t1 = 1;
    const double ps[4] = {-d.x, d.x, -d.y, d.y};
    const double qs[4] = {p.x - box.x0, box.x1 - p.x, p.y - box.y0, box.y1 - p.y};
    bool visible = true;
    for (int k = 0; k < 4 && visible; ++k) {
      if (ps[k] == 0) {
        if (qs[k] < 0) visible = false;
      } else {
        const double t = qs[k] / ps[k];
        if (ps[k] < 0)
          t0 = std::max(t0, t);
        else
          t1 = std::min(t1, t);
        if (t0 > t1) visible = false;
      }
    }
    if (!visible) {
      flush();
      continue;
    }
    const Vec2 a = p + d * t0, b = p + d * t1;
    // A non-empty piece already ends at this segment's start, so adding a would duplicate it.
    if (cur.empty()) cur.push_back(a);
    cur.push_back(b);
    // The segment left the box before its end, so a later re-entry must begin a new piece.
    if (t1 < 1) flush();
  }
  flush();
  return pieces;
}

// Neighbouring pieces share a point so no gap appears: 10 points with a limit of 4 give 0-3, 3-6
// and 6-9. The limit must be at least 2, or start would never advance.
std::vector<Polyline> SplitLine(const Polyline& line, std::size_t maxPoints) {
  std::vector<Polyline> out;
  if (line.size() <= maxPoints) {
    out.push_back(line);
    return out;
  }
  std::size_t start = 0;
  while (start + 1 < line.size()) {
    const std::size_t end = std::min(line.size() - 1, start + maxPoints - 1);
    out.emplace_back(line.begin() + long(start), line.begin() + long(end) + 1);
    start = end;
  }
  return out;
}

}  // namespace qx::gen
