/*
 * Converts between outlines and sample grids. FillRing paints a ring into a mask, DistanceFrom
 * turns a mask into distances from its marked samples, and IsoLines goes the other way, from a
 * field of values back to outlines. The functions keep no state and share one convention: sample
 * (i, j) lies at x0 + i * cell, y0 + j * cell, and values belong to these points, not to squares
 * around them.
 */
#include "tools/demo/raster.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace qx::gen {

// Collects the x of each crossing of the ring with each row, sorts them and fills between pairs,
// so the direction of the ring does not matter. Samples outside the ring keep their value, which
// lets several rings be painted into one mask.
void FillRing(Grid<std::uint8_t>& mask, const Polyline& ring, std::uint8_t value) {
  if (ring.size() < 3) return;
  std::vector<std::vector<double>> rows(std::size_t(mask.ny));
  for (std::size_t k = 0, n = ring.size(); k < n; ++k) {
    const Vec2 a = ring[k], b = ring[(k + 1) % n];
    // A level edge has no single crossing and would divide by zero below; its neighbours supply
    // the crossings.
    if (a.y == b.y) continue;
    const double ylo = std::min(a.y, b.y), yhi = std::max(a.y, b.y);
    int j0 = int(std::ceil((ylo - mask.y0) / mask.cell));
    int j1 = int(std::floor((yhi - mask.y0) / mask.cell));
    j0 = std::max(j0, 0);
    j1 = std::min(j1, mask.ny - 1);
    for (int j = j0; j <= j1; ++j) {
      const double y = mask.y0 + j * mask.cell;
      // Half-open in y so that a vertex on a scan line counts once.
      if (!((a.y <= y && y < b.y) || (b.y <= y && y < a.y))) continue;
      rows[std::size_t(j)].push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
  }
  for (int j = 0; j < mask.ny; ++j) {
    auto& xs = rows[std::size_t(j)];
    std::sort(xs.begin(), xs.end());
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      // Rounding inwards fills only samples within the span: 2.3 to 5.7 cells fills 3, 4 and 5,
      // while 2.3 to 2.7 fills none.
      int i0 = int(std::ceil((xs[k] - mask.x0) / mask.cell));
      int i1 = int(std::floor((xs[k + 1] - mask.x0) / mask.cell));
      i0 = std::max(i0, 0);
      i1 = std::min(i1, mask.nx - 1);
      for (int i = i0; i <= i1; ++i) mask.at(i, j) = value;
    }
  }
}

// Approximates distance by steps to the eight neighbours, so it can exceed the straight line: two
// across and one up costs 2.41 cells instead of 2.24. With no marked sample the values stay at
// about 1e30.
Grid<float> DistanceFrom(const Grid<std::uint8_t>& source) {
  Grid<float> d(source.nx, source.ny, source.x0, source.y0, source.cell, 1e30f);
  for (std::size_t k = 0; k < d.v.size(); ++k)
    if (source.v[k]) d.v[k] = 0;
  const float c1 = float(source.cell), c2 = float(source.cell * 1.41421356);
  // This pass carries distances from the left and from lower rows, reading values it has already
  // updated. The second runs in reverse for the other directions, and both are needed.
  for (int j = 0; j < d.ny; ++j)
    for (int i = 0; i < d.nx; ++i) {
      float& v = d.at(i, j);
      if (i > 0) v = std::min(v, d.at(i - 1, j) + c1);
      if (j > 0) v = std::min(v, d.at(i, j - 1) + c1);
      if (i > 0 && j > 0) v = std::min(v, d.at(i - 1, j - 1) + c2);
      if (i + 1 < d.nx && j > 0) v = std::min(v, d.at(i + 1, j - 1) + c2);
    }
  for (int j = d.ny - 1; j >= 0; --j)
    for (int i = d.nx - 1; i >= 0; --i) {
      float& v = d.at(i, j);
      if (i + 1 < d.nx) v = std::min(v, d.at(i + 1, j) + c1);
      if (j + 1 < d.ny) v = std::min(v, d.at(i, j + 1) + c1);
      if (i + 1 < d.nx && j + 1 < d.ny) v = std::min(v, d.at(i + 1, j + 1) + c2);
      if (i > 0 && j + 1 < d.ny) v = std::min(v, d.at(i - 1, j + 1) + c2);
    }
  return d;
}

// Finds the crossed grid edges in each cell, links them with directed segments, then follows the
// links. Higher values lie to the left of each segment, so outer rings run counter-clockwise and
// holes clockwise, and callers tell them apart by the sign of SignedArea. Rings come back without
// a repeated first point. With closeAtBorder, points may lie up to one cell outside the field.
std::vector<Polyline> IsoLines(const Grid<float>& field, float level, bool closeAtBorder) {
  // Work on a grid with a one-sample margin below the level when lines must close.
  const int pad = closeAtBorder ? 1 : 0;
  const int nx = field.nx + 2 * pad, ny = field.ny + 2 * pad;
  auto value = [&](int i, int j) -> float {
    const int fi = i - pad, fj = j - pad;
    if (fi < 0 || fj < 0 || fi >= field.nx || fj >= field.ny) return level - 1.0f;
    return field.at(fi, fj);
  };
  // A sample exactly at the level counts as outside, so every sample is on one side and the
  // crossings in a cell come in pairs.
  auto above = [&](int i, int j) { return value(i, j) > level; };
  // Edge ids: horizontal edge from (i,j) to (i+1,j) is 2*(j*nx+i), vertical (i,j)-(i,j+1) is +1.
  auto hEdge = [&](int i, int j) { return 2 * (std::int64_t(j) * nx + i); };
  // Neighbouring cells compute the same id for the edge they share, which is what joins their
  // segments. With nx = 10, the edges from (3, 2) are 46 and 47.
  auto vEdge = [&](int i, int j) { return 2 * (std::int64_t(j) * nx + i) + 1; };
  auto edgePoint = [&](std::int64_t id) {
    const bool vertical = id & 1;
    const std::int64_t k = id / 2;
    const int i = int(k % nx), j = int(k / nx);
    const int i2 = vertical ? i : i + 1, j2 = vertical ? j + 1 : j;
    const float a = value(i, j), b = value(i2, j2);
    // Linear interpolation: with level 0, values -1 and 3 put the point a quarter of the way
    // along.
    const double t = (a == b) ? 0.5 : std::clamp(double(level - a) / double(b - a), 0.0, 1.0);
    const double x = field.x0 + (i - pad + (vertical ? 0 : t)) * field.cell;
    const double y = field.y0 + (j - pad + (vertical ? t : 0)) * field.cell;
    return Vec2{x, y};
  };

  // Maps each crossing to the one after it. An edge that one cell leaves by is entered in the
  // neighbour, so no crossing gets two successors.
  std::unordered_map<std::int64_t, std::int64_t> next;
  std::unordered_map<std::int64_t, int> hasPred;
  next.reserve(4096);
  for (int j = 0; j + 1 < ny; ++j)
    for (int i = 0; i + 1 < nx; ++i) {
      // Corners counter-clockwise: a (i,j), b (i+1,j), c (i+1,j+1), d (i,j+1).
      const bool in[4] = {above(i, j), above(i + 1, j), above(i + 1, j + 1), above(i, j + 1)};
      if (in[0] == in[1] && in[1] == in[2] && in[2] == in[3]) continue;
      const std::int64_t edge[4] = {hEdge(i, j), vEdge(i + 1, j), hEdge(i, j + 1), vEdge(i, j)};
      // Walking the cell's boundary counter-clockwise: an out->in crossing P and the
      // following in->out crossing Q bound one inside piece; its iso segment runs Q -> P.
      std::int64_t entering[2], leaving[2];
      int ne = 0, nl = 0, firstKind = -1;
      for (int k = 0; k < 4; ++k) {
        const bool s = in[k], e = in[(k + 1) % 4];
        if (s == e) continue;
        if (!s && e) {
          if (firstKind < 0) firstKind = 0;
          entering[ne++] = edge[k];
        } else {
          if (firstKind < 0) firstKind = 1;
          leaving[nl++] = edge[k];
        }
      }
      auto add = [&](std::int64_t from, std::int64_t to) {
        next[from] = to;
        hasPred[to] = 1;
      };
      if (ne == 1) {
        add(leaving[0], entering[0]);
      } else {
        // Saddle. Order the crossings P1 Q1 P2 Q2 around the boundary.
        std::int64_t p1, q1, p2, q2;
        if (firstKind == 0) {
          p1 = entering[0], q1 = leaving[0], p2 = entering[1], q2 = leaving[1];
        } else {
          // Corner a is inside, so the walk met a leaving edge first; taking it as the last one
          // restores the order P1 Q1 P2 Q2.
          q2 = leaving[0], p1 = entering[0], q1 = leaving[1], p2 = entering[1];
        }
        // The mean of the corners decides whether the two inside corners connect: 3, -1, 3, -1 at
        // level 0 gives 1, so they join and the segments cut off the low corners.
        const float centre = (value(i, j) + value(i + 1, j) + value(i + 1, j + 1) + value(i, j + 1)) / 4;
        if (centre > level) {
          add(q1, p2);
          add(q2, p1);
        } else {
          add(q1, p1);
          add(q2, p2);
        }
      }
    }

  std::vector<Polyline> lines;
  std::unordered_map<std::int64_t, char> used;
  used.reserve(next.size() * 2);
  auto trace = [&](std::int64_t start) {
    Polyline line;
    std::int64_t id = start;
    line.push_back(edgePoint(id));
    used[id] = 1;
    for (;;) {
      auto it = next.find(id);
      if (it == next.end()) break;
      id = it->second;
      line.push_back(edgePoint(id));
      if (used.count(id)) break;  // back at the start of a ring
      used[id] = 1;
    }
    return line;
  };
  // Open lines first (starts without a predecessor), then rings, in a fixed order.
  std::vector<std::int64_t> starts;
  starts.reserve(next.size());
  for (auto& kv : next) starts.push_back(kv.first);
  // The order of an unordered_map depends on the library. Sorting fixes the order of the lines,
  // which matters to LandCover because it draws random numbers while going through them.
  std::sort(starts.begin(), starts.end());
  // Starting an open line in its middle would split it, so these are traced from their true starts
  // before the loop below takes what is left as rings.
  for (std::int64_t s : starts)
    if (!hasPred.count(s) && !used.count(s)) lines.push_back(trace(s));
  for (std::int64_t s : starts)
    if (!used.count(s)) {
      Polyline ring = trace(s);
      // Both ends come from the same edge id, so they match exactly and need no tolerance.
      if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y)
        ring.pop_back();
      lines.push_back(std::move(ring));
    }
  return lines;
}

}  // namespace qx::gen
