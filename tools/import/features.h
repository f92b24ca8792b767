// The features the sources hand over, kept as plain coordinates so that a country's
// worth of them stays small in memory: x is east (or longitude), y north (or latitude).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::import {

struct XY {
  double x = 0, y = 0;
};
using Path = std::vector<XY>;
// A polygon: the outer ring first, then its holes. Rings are closed implicitly.
using Polygon = std::vector<Path>;

struct Shape {
  std::vector<XY> points;
  std::vector<Path> lines;
  std::vector<Polygon> polygons;
  bool Empty() const { return points.empty() && lines.empty() && polygons.empty(); }
};

// Pseudo classes for the selections that are no class of their own.
inline constexpr int kBuiltupClass = -1;
// Named areas that give a place where the sources have none of that name.
inline constexpr int kPlaceAreaClass = -2;
// Buildings: the built-up area of a place that reaches no area of kBuiltupClass.
inline constexpr int kBuildingsClass = -3;
// Named outlines (quarters' boundaries) that give the place of their name inside them its shape.
inline constexpr int kPlaceOutlineClass = -4;
// The country's outline candidates: kClipClass - k for candidate k.
inline constexpr int kClipClass = -5;

// One source feature that one class (or a pseudo class) selected.
struct Hit {
  int cls = 0;
  std::string name;                 // UTF-8, empty when none
  std::vector<std::string> values;  // per attribute mapping of the class, empty = no value
};

struct Feature {
  int crs = 0;  // index into the reader's coordinate systems
  std::int64_t fid = 0;
  Shape shape;
  std::vector<Hit> hits;
};

// Bounding box helpers.
struct Box {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  bool Valid() const { return x0 <= x1 && y0 <= y1; }
  void Add(XY p) {
    if (p.x < x0) x0 = p.x;
    if (p.x > x1) x1 = p.x;
    if (p.y < y0) y0 = p.y;
    if (p.y > y1) y1 = p.y;
  }
  void Add(const Box& b) {
    if (b.Valid()) Add(XY{b.x0, b.y0}), Add(XY{b.x1, b.y1});
  }
  bool Contains(XY p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  bool Overlaps(const Box& b) const { return b.x0 <= x1 && b.x1 >= x0 && b.y0 <= y1 && b.y1 >= y0; }
  double Width() const { return x1 - x0; }
  double Height() const { return y1 - y0; }
};

inline Box BoxOf(const Path& p) {
  Box b;
  for (XY q : p) b.Add(q);
  return b;
}
// A line that ends where it starts (a ring drawn as a line).
inline bool IsClosed(const Path& p) {
  return p.size() >= 4 && p.front().x == p.back().x && p.front().y == p.back().y;
}
inline Box BoxOf(const Shape& s) {
  Box b;
  for (XY q : s.points) b.Add(q);
  for (const Path& l : s.lines) b.Add(BoxOf(l));
  for (const Polygon& p : s.polygons)
    if (!p.empty()) b.Add(BoxOf(p[0]));
  return b;
}

}  // namespace qx::import
