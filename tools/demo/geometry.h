// Plane geometry of the invented country, in metres: x east, y north.
#pragma once

#include <cmath>
#include <vector>

#include "tools/demo/prng.h"

namespace qx::gen {

struct Vec2 {
  double x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }
inline double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline double Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
inline double Length(Vec2 a) { return std::sqrt(Dot(a, a)); }
inline double Distance(Vec2 a, Vec2 b) { return Length(a - b); }
inline Vec2 Lerp(Vec2 a, Vec2 b, double t) { return a + (b - a) * t; }
inline Vec2 Perp(Vec2 a) { return {-a.y, a.x}; }
inline Vec2 Normalized(Vec2 a) {
  const double l = Length(a);
  return l > 0 ? a * (1 / l) : Vec2{1, 0};
}

using Polyline = std::vector<Vec2>;

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  bool Overlaps(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};
Box BoundsOf(const Polyline& line);

// Positive for a counter-clockwise outline.
double SignedArea(const Polyline& ring);
double PolylineLength(const Polyline& line);
Vec2 Centroid(const Polyline& ring);
bool PointInPolygon(const Polyline& ring, Vec2 p);
double DistanceToSegment(Vec2 p, Vec2 a, Vec2 b);
double DistanceToPolyline(const Polyline& line, Vec2 p, std::size_t* nearestSegment = nullptr);
// The crossing of segments ab and cd, when they cross.
bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Vec2* at = nullptr);

// Corner cutting; an open line keeps its two ends.
Polyline Chaikin(const Polyline& line, int iterations, bool closed);
// Points no further apart than step along the line (ends kept).
Polyline Densify(const Polyline& line, double step);
// Douglas-Peucker on an open line (ends kept); a closed ring is handled as two halves.
Polyline Simplify(const Polyline& line, double tolerance);
Polyline SimplifyRing(const Polyline& ring, double tolerance);
// Fractal line from a through the control points: each segment split at its middle,
// the middle moved sideways by roughness times the segment's length, down to minSegment.
Polyline Displace(const Polyline& control, double roughness, double minSegment, Rng& rng);
Polyline DisplaceRing(const Polyline& control, double roughness, double minSegment, Rng& rng);

// Sutherland-Hodgman against an axis-parallel box.
Polyline ClipRingToBox(const Polyline& ring, const Box& box);
// The pieces of an open line inside the box.
std::vector<Polyline> ClipLineToBox(const Polyline& line, const Box& box);
// Pieces of at most maxPoints points, neighbours sharing their end point.
std::vector<Polyline> SplitLine(const Polyline& line, std::size_t maxPoints);

}  // namespace qx::gen
