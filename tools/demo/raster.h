// Regular sample grids over the country: masks, height and cover fields, and the
// iso-lines of a field (marching squares).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/demo/geometry.h"

namespace qx::gen {

// Samples at x0 + i * cell, y0 + j * cell for i < nx, j < ny.
template <class T>
struct Grid {
  int nx = 0, ny = 0;
  double x0 = 0, y0 = 0, cell = 1;
  std::vector<T> v;

  Grid() = default;
  Grid(int nx_, int ny_, double x0_, double y0_, double cell_, T fill = T{})
      : nx(nx_), ny(ny_), x0(x0_), y0(y0_), cell(cell_), v(std::size_t(nx_) * std::size_t(ny_), fill) {}

  bool In(int i, int j) const { return i >= 0 && j >= 0 && i < nx && j < ny; }
  T& at(int i, int j) { return v[std::size_t(j) * std::size_t(nx) + std::size_t(i)]; }
  const T& at(int i, int j) const { return v[std::size_t(j) * std::size_t(nx) + std::size_t(i)]; }
  Vec2 Pos(int i, int j) const { return {x0 + i * cell, y0 + j * cell}; }
  // The nearest sample, clamped to the grid.
  const T& Near(Vec2 p) const {
    int i = int(std::lround((p.x - x0) / cell)), j = int(std::lround((p.y - y0) / cell));
    i = i < 0 ? 0 : (i >= nx ? nx - 1 : i);
    j = j < 0 ? 0 : (j >= ny ? ny - 1 : j);
    return at(i, j);
  }
  // Bilinear value between the samples, clamped to the grid.
  double Sample(Vec2 p) const {
    double fx = (p.x - x0) / cell, fy = (p.y - y0) / cell;
    fx = fx < 0 ? 0 : (fx > nx - 1 ? nx - 1 : fx);
    fy = fy < 0 ? 0 : (fy > ny - 1 ? ny - 1 : fy);
    int i = int(fx), j = int(fy);
    if (i >= nx - 1) i = nx - 2;
    if (j >= ny - 1) j = ny - 2;
    if (i < 0) i = 0;
    if (j < 0) j = 0;
    const double u = fx - i, w = fy - j;
    const double a = double(at(i, j)) * (1 - u) + double(at(std::min(i + 1, nx - 1), j)) * u;
    const double b = double(at(i, std::min(j + 1, ny - 1))) * (1 - u) +
                     double(at(std::min(i + 1, nx - 1), std::min(j + 1, ny - 1))) * u;
    return a * (1 - w) + b * w;
  }
};

// Sets value on every sample inside the ring (even-odd), by scan lines.
void FillRing(Grid<std::uint8_t>& mask, const Polyline& ring, std::uint8_t value);
// Distance in metres from every sample to the nearest sample where source is set (chamfer).
Grid<float> DistanceFrom(const Grid<std::uint8_t>& source);

// The iso-lines of field at level. With closeAtBorder the field is taken as below the
// level outside the grid, so every line is a closed ring with the region above the level
// on its left (outer rings counter-clockwise, holes clockwise); otherwise lines that
// reach the border stay open.
std::vector<Polyline> IsoLines(const Grid<float>& field, float level, bool closeAtBorder);

}  // namespace qx::gen
