// The land itself: coast, sea and islands, the state border, the relief, the drainage
// that the rivers follow, and the contours.
#include "tools/demo/world_builder.h"

namespace qx::gen::world {

// Builds the ground the other steps stand on, from the coast line to the contours. The order
// matters: Border cuts its ring from the coast and copies the layout of seaMask, Terrain turns
// distances to sea and land into heights, and Drainage floods that surface from its outlets.
// Drainage then replaces the land heights by the filled ones, while Contours samples HeightFn
// again on its own grid and so follows the unfilled relief. The sign of a height carries meaning:
// Drainage treats cells above 0 as land.
void Builder::Coast() {
  Rng r = rng_.Fork(1);
  const Polyline ctrl = {F(-0.04, 0.56), F(0.07, 0.61), F(0.17, 0.69), F(0.23, 0.66),
                         F(0.31, 0.74),  F(0.42, 0.79), F(0.50, 0.78), F(0.56, 0.85),
                         F(0.65, 0.92),  F(0.73, 0.95), F(0.80, 1.04)};
  w_.coast = Displace(ctrl, 0.12, w_.cfg.coastStep, r);
  w_.sea = w_.coast;
  // The coast is an open line; this one corner closes it into the ring that FillRing needs.
  w_.sea.push_back(F(-0.04, 1.04));

  const double fine = w_.cfg.coverCell / 2;
  w_.seaMask = Grid<std::uint8_t>(int(W / fine) + 1, int(H / fine) + 1, 0, 0, fine, 0);
  FillRing(w_.seaMask, w_.sea, 1);

  // A few islands off the coast.
  const int islands = std::max(2, int(7 * std::sqrt(w_.cfg.detail)));
  // Distance to land, taken once before the first island, so later islands do not change it.
  Grid<float> seaDist = DistanceFrom(Invert(w_.seaMask));
  // k moves on only when an island is accepted; the limit on tries ends the search when there is
  // little room.
  for (int k = 0, tries = 0; k < islands && tries < 400; ++tries) {
    const Vec2 c{r.Uniform(0, W * 0.75), r.Uniform(H * 0.6, H)};
    const double rad = r.Uniform(0.004, 0.012) * W;
    const double d = seaDist.Near(c);
    // For a radius of 2000 m the centre must lie 4.4 to 18 km from land. A control point lies at
    // most 1.2 * 1.4 = 1.68 radii from the centre, which leaves a channel to the mainland.
    if (!w_.IsSea(c) || d < rad * 2.2 || d > rad * 9) continue;
    Polyline ctrl2;
    for (int a = 0; a < 7; ++a) {
      const double t = 2 * kPi * a / 7;
      const double rr = rad * r.Uniform(0.6, 1.2);
      ctrl2.push_back(c + Vec2{std::cos(t) * rr * 1.4, std::sin(t) * rr});
    }
    Polyline ring = DisplaceRing(ctrl2, 0.12, w_.cfg.coastStep, r);
    w_.islands.push_back(ring);
    FillRing(w_.seaMask, ring, 0);
    ++k;
  }
}

Grid<std::uint8_t> Builder::Invert(const Grid<std::uint8_t>& g) {
  Grid<std::uint8_t> o = g;
  for (auto& v : o.v) v = v ? 0 : 1;
  return o;
}

std::size_t Builder::NearestCoastIndex(Vec2 p) const {
  std::size_t best = 0;
  double bd = 1e300;
  for (std::size_t i = 0; i < w_.coast.size(); ++i) {
    const double d = Distance(w_.coast[i], p);
    if (d < bd) bd = d, best = i;
  }
  return best;
}

void Builder::Border() {
  Rng r = rng_.Fork(2);
  const std::size_t iC = NearestCoastIndex(F(0.72, 0.96));
  const std::size_t iD = NearestCoastIndex(F(0.03, 0.585));
  const Polyline ctrl = {w_.coast[iC],  F(0.80, 0.88), F(0.86, 0.80), F(0.93, 0.62), F(0.90, 0.42),
                         F(0.94, 0.22), F(0.83, 0.07), F(0.62, 0.05), F(0.45, 0.09), F(0.30, 0.06),
                         F(0.14, 0.08), F(0.05, 0.17), F(0.03, 0.40), w_.coast[iD]};
  w_.border = Displace(ctrl, 0.08, w_.cfg.coastStep * 1.5, r);
  w_.country = w_.border;
  // The border runs from coast point iC to iD, and the coast from iD back to iC closes the ring.
  // Both end points are already in the border, so they are left out here. This relies on iD being
  // less than iC.
  for (std::size_t i = iD + 1; i < iC; ++i) w_.country.push_back(w_.coast[i]);
  w_.countryMask = Grid<std::uint8_t>(w_.seaMask.nx, w_.seaMask.ny, 0, 0, w_.seaMask.cell, 0);
  FillRing(w_.countryMask, w_.country, 1);
  // Both masks share one layout, so the same index means the same place. Sea wins where the ring
  // covers it.
  for (std::size_t k = 0; k < w_.countryMask.v.size(); ++k)
    if (w_.seaMask.v[k]) w_.countryMask.v[k] = 0;
  w_.waterMask = Grid<std::uint8_t>(w_.seaMask.nx, w_.seaMask.ny, 0, 0, w_.seaMask.cell, 0);
}

void Builder::Terrain() {
  const double c = w_.cfg.hydroCell;
  const int nx = std::max(4, int(W / c)), ny = std::max(4, int(H / c));
  Grid<std::uint8_t> sea(nx, ny, c / 2, c / 2, c, 0);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) sea.at(i, j) = w_.IsSea(sea.Pos(i, j)) ? 1 : 0;
  // coastDist_ is the distance to the sea, and so 0 on sea cells; landDist_ is the reverse.
  // HeightFn reads both, so they must be ready before the height loop.
  coastDist_ = DistanceFrom(sea);
  landDist_ = DistanceFrom(Invert(sea));
  w_.height = Grid<float>(nx, ny, c / 2, c / 2, c, 0);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) w_.height.at(i, j) = float(HeightFn(w_.height.Pos(i, j)));
}

// Adds a base that rises inland, a ridge and noise. Sea points come out negative and all others at
// least 1, which keeps the land test in Drainage clear.
double Builder::HeightFn(Vec2 p) const {
  const double dl = landDist_.Sample(p);
  if (dl > 0 && w_.IsSea(p)) return -2 - dl * 0.003;
  const double d = coastDist_.Sample(p);
  const Noise2 n0 = N(0), n1 = N(1);
  // Gives 25 m at the shore and about 177 m at 45 km inland, and levels off towards 265 m.
  const double base = 25 + 240 * (1 - std::exp(-d / 45000));
  const double ridgeD = DistanceToSegment(p, F(0.55, 0.02), F(1.0, 0.55));
  const double ridge =
      620 * std::exp(-std::pow(ridgeD / 40000, 2)) * (0.65 + 0.35 * n1.Fbm(p.x / 20000, p.y / 20000, 3));
  const double inland = std::min(1.0, d / 25000);
  // Near the shore the broad relief is cut to 35 % and the fine relief to nothing, which keeps the
  // coast low.
  const double relief = 150 * n0.Fbm(p.x / 30000, p.y / 30000, 5) * (0.35 + 0.65 * inland) +
                        45 * n1.Fbm(p.x / 6000, p.y / 6000, 3) * inland;
  return std::max(1.0, base + ridge + relief);
}

// Priority flood: starts at the outlets and always grows from the lowest cell reached so far. Each
// new cell drains into the cell that reached it, so each land cell reached has a path to the sea
// or off the map.
void Builder::Drainage() {
  const Grid<float>& h = w_.height;
  const int nx = h.nx, ny = h.ny;
  const std::size_t n = std::size_t(nx) * std::size_t(ny);
  land_.assign(n, 0);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) land_[Idx(i, j)] = h.at(i, j) > 0 ? 1 : 0;
  down_.assign(n, -1);
  filled_.assign(n, 0);
  std::vector<char> seen(n, 0);
  using Item = std::pair<float, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> pq;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int k = Idx(i, j);
      filled_[std::size_t(k)] = h.at(i, j);
      const bool edge = i == 0 || j == 0 || i == nx - 1 || j == ny - 1;
      if (!land_[std::size_t(k)]) {
        // All sea cells are marked as seen, so the flood does not spread over water; only those
        // next to land serve as outlets.
        seen[std::size_t(k)] = 1;
        if (HasLandNeighbour(i, j)) pq.push({h.at(i, j), k});
      } else if (edge) {
        seen[std::size_t(k)] = 1;
        down_[std::size_t(k)] = -2;  // leaves the map
        pq.push({h.at(i, j), k});
      }
    }
  static constexpr int kDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
  static constexpr int kDy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
  order_.clear();
  while (!pq.empty()) {
    const auto [fh, k] = pq.top();
    pq.pop();
    if (land_[std::size_t(k)]) order_.push_back(k);
    const int i = k % nx, j = k / nx;
    for (int d = 0; d < 8; ++d) {
      const int a = i + kDx[d], b = j + kDy[d];
      if (!h.In(a, b)) continue;
      const int m = Idx(a, b);
      if (seen[std::size_t(m)]) continue;
      if (d >= 4) {
        // A diagonal step must not cross a diagonal step of the other pair.
        const int p1 = Idx(a, j), p2 = Idx(i, b);
        // The skipped cell is not lost: p1 and p2 are its direct neighbours and already in the
        // flood, so one of them reaches it later.
        if (down_[std::size_t(p1)] == p2 || down_[std::size_t(p2)] == p1) continue;
      }
      seen[std::size_t(m)] = 1;
      down_[std::size_t(m)] = k;
      // A pit at 40 m reached over a sill at 52 m is raised to 52.01. The small step leaves no
      // flat stretches, so water has a downhill way out.
      filled_[std::size_t(m)] = std::max(h.v[std::size_t(m)], fh + 0.01f);
      pq.push({filled_[std::size_t(m)], m});
    }
  }
  // Accumulate drained area downstream, highest cells first.
  acc_.assign(n, 0);
  const double cellArea = h.cell * h.cell;
  for (int k : order_) acc_[std::size_t(k)] = cellArea;
  // A cell enters order_ after the one it drains into. Going backwards, its own sum is complete
  // before it is passed on.
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    const int k = *it, d = down_[std::size_t(k)];
    if (d >= 0) acc_[std::size_t(d)] += acc_[std::size_t(k)];
  }
  // The world keeps the drained surface (depressions filled to their spill level),
  // the one the rivers follow; the raw relief stays in filled_ minus depth.
  rawHeight_ = w_.height.v;
  for (std::size_t k = 0; k < n; ++k)
    if (land_[k]) w_.height.v[k] = filled_[k];
}

bool Builder::HasLandNeighbour(int i, int j) const {
  for (int b = j - 1; b <= j + 1; ++b)
    for (int a = i - 1; a <= i + 1; ++a)
      if (w_.height.In(a, b) && land_[std::size_t(Idx(a, b))]) return true;
  return false;
}

void Builder::Contours() {
  const double c = w_.cfg.contourCell;
  if (c <= 0) return;
  const int nx = int(W / c) + 1, ny = int(H / c) + 1;
  Grid<float> hf(nx, ny, 0, 0, c, 0);
  float top = 0;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      // Uses HeightFn rather than w_.height, so the contours do not show the flat floors of filled
      // pits.
      hf.at(i, j) = float(HeightFn(hf.Pos(i, j)));
      top = std::max(top, hf.at(i, j));
    }
  const int step = w_.cfg.contourInterval;
  for (int level = step; level < top; level += step) {
    for (const Polyline& line : IsoLines(hf, float(level), false)) {
      // Leave out the stretches under lakes.
      Polyline run;
      auto flush = [&] {
        // Drops scraps of fewer than 3 points or no longer than three cells.
        if (run.size() >= 3 && PolylineLength(run) > c * 3) {
          Polyline l = Simplify(Chaikin(run, 2, false), c / 40);
          // Every fifth level is flagged: with an interval of 20 these are 100, 200 and so on.
          w_.contours.push_back({l, level, level % (step * 5) == 0});
        }
        run.clear();
      };
      for (Vec2 p : line) {
        // The lakes must be in waterMask by now; Border creates it empty.
        if (w_.waterMask.Near(p))
          flush();
        else
          run.push_back(p);
      }
      const bool closed = line.size() > 2 && Distance(line.front(), line.back()) < 1e-6;
      (void)closed;
      flush();
    }
  }
}

}  // namespace qx::gen::world
