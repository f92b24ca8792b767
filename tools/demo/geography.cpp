/*
 * Builds the invented country from a configuration and a seed. A Builder runs its stages in a
 * fixed order, and the later ones read what the earlier ones left in the World or in private
 * grids: the coast gives masks, the masks shape the relief, the relief gives drainage, and
 * drainage places lakes, rivers and settlements, which in turn steer borders, roads, land cover
 * and labels. Stages that draw random numbers fork a generator under a number of their own, while
 * noise fields come from a table of seeds, so that a seed gives a repeatable world.
 */
#include "tools/demo/geography.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <queue>

#include "tools/demo/noise.h"
#include "tools/demo/place_names.h"

namespace qx::gen {

// Overrides part of the defaults. Cells of 300 m give a drainage grid of 200 by 150, and detail
// 0.25 scales counts, lengths and area limits in later stages, directly or by its square root: 60
// ponds become 15, 7 islands become 3.
WorldConfig WorldConfig::Small() {
  WorldConfig c;
  c.width = 60000;
  c.height = 45000;
  c.hydroCell = 300;
  c.coverCell = 250;
  c.contourCell = 300;
  c.coastStep = 40;
  c.settlements = 28;
  c.riverArea = 6e6;
  c.detail = 0.25;
  c.populationScale = 0.08;
  c.contourInterval = 50;
  return c;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// Everything the stages share while the world is built.
class Builder {
public:
  // The size must be set before any stage runs, since F and Spacing read it. Names come from a
  // generator with a seed of its own, and the noise seeds are all drawn here, one per field.
  Builder(const WorldConfig& cfg, std::uint64_t seed) : rng_(seed), names_(seed ^ 0x5EEDull) {
    w_.cfg = cfg;
    w_.seed = seed;
    W = cfg.width;
    H = cfg.height;
    box_ = {0, 0, W, H};
    std::uint64_t s = seed;
    for (auto& n : noiseSeeds_) n = SplitMix64(s);
  }

  // The order is a chain of dependencies: Lakes needs filled_ and acc_ from Drainage, LandCover
  // needs riverDist_ from Settlements, Labels needs hills_ from Features and bigForests_ from
  // LandCover. The finished world is moved out, so a Builder serves for one call.
  World Build() {
    Coast();
    Border();
    Terrain();
    Drainage();
    Lakes();
    Rivers();
    Settlements();
    Regions();
    Roads();
    Railways();
    LandCover();
    Contours();
    Features();
    Labels();
    return std::move(w_);
  }

private:
  Vec2 F(double fx, double fy) const { return {fx * W, fy * H}; }
  // k must stay below 40, the size of noiseSeeds_; the same k gives the same field again.
  Noise2 N(int k) const { return Noise2(noiseSeeds_[std::size_t(k)]); }
  // Spacing of settlements for the configured density.
  double Spacing() const { return std::sqrt(W * H * 0.62 / std::max(1, w_.cfg.settlements)); }

  // ---------------------------------------------------------------- coast and sea
  void Coast() {
    Rng r = rng_.Fork(1);
    const Polyline ctrl = {F(-0.04, 0.56), F(0.07, 0.61), F(0.17, 0.69), F(0.23, 0.66),
                           F(0.31, 0.74),  F(0.42, 0.79), F(0.50, 0.78), F(0.56, 0.85),
                           F(0.65, 0.92),  F(0.73, 0.95), F(0.80, 1.04)};
    w_.coast = Displace(ctrl, 0.12, w_.cfg.coastStep, r);
    w_.sea = w_.coast;
    // One corner point outside the map closes the sea around the corner of low x and high y; the
    // first point is not repeated.
    w_.sea.push_back(F(-0.04, 1.04));

    const double fine = w_.cfg.coverCell / 2;
    w_.seaMask = Grid<std::uint8_t>(int(W / fine) + 1, int(H / fine) + 1, 0, 0, fine, 0);
    FillRing(w_.seaMask, w_.sea, 1);

    // A few islands off the coast.
    const int islands = std::max(2, int(7 * std::sqrt(w_.cfg.detail)));
    Grid<float> seaDist = DistanceFrom(Invert(w_.seaMask));
    for (int k = 0, tries = 0; k < islands && tries < 400; ++tries) {
      const Vec2 c{r.Uniform(0, W * 0.75), r.Uniform(H * 0.6, H)};
      const double rad = r.Uniform(0.004, 0.012) * W;
      const double d = seaDist.Near(c);
      // The centre must be 2.2 to 9 radii from land. Corners reach at most 1.2 * 1.4 = 1.68 radii
      // before displacement, which leaves room for a channel. The tries are capped, so fewer
      // islands may result.
      if (!w_.IsSea(c) || d < rad * 2.2 || d > rad * 9) continue;
      Polyline ctrl2;
      for (int a = 0; a < 7; ++a) {
        const double t = 2 * kPi * a / 7;
        const double rr = rad * r.Uniform(0.6, 1.2);
        ctrl2.push_back(c + Vec2{std::cos(t) * rr * 1.4, std::sin(t) * rr});
      }
      Polyline ring = DisplaceRing(ctrl2, 0.12, w_.cfg.coastStep, r);
      w_.islands.push_back(ring);
      // Clears the sea under the island, so that the mask shows it as land to the later stages.
      FillRing(w_.seaMask, ring, 0);
      ++k;
    }
  }

  static Grid<std::uint8_t> Invert(const Grid<std::uint8_t>& g) {
    Grid<std::uint8_t> o = g;
    for (auto& v : o.v) v = v ? 0 : 1;
    return o;
  }

  std::size_t NearestCoastIndex(Vec2 p) const {
    std::size_t best = 0;
    double bd = 1e300;
    for (std::size_t i = 0; i < w_.coast.size(); ++i) {
      const double d = Distance(w_.coast[i], p);
      if (d < bd) bd = d, best = i;
    }
    return best;
  }

  // ---------------------------------------------------------------- state border
  void Border() {
    Rng r = rng_.Fork(2);
    // iC and iD are where the border meets the coast. The border runs from iC round the land side
    // to iD, and the loop below adds the coast between them, without the two shared points, to
    // close the country. This needs iD below iC, which holds as the coast runs from low to high x.
    const std::size_t iC = NearestCoastIndex(F(0.72, 0.96));
    const std::size_t iD = NearestCoastIndex(F(0.03, 0.585));
    const Polyline ctrl = {w_.coast[iC],  F(0.80, 0.88), F(0.86, 0.80), F(0.93, 0.62), F(0.90, 0.42),
                           F(0.94, 0.22), F(0.83, 0.07), F(0.62, 0.05), F(0.45, 0.09), F(0.30, 0.06),
                           F(0.14, 0.08), F(0.05, 0.17), F(0.03, 0.40), w_.coast[iD]};
    w_.border = Displace(ctrl, 0.08, w_.cfg.coastStep * 1.5, r);
    w_.country = w_.border;
    for (std::size_t i = iD + 1; i < iC; ++i) w_.country.push_back(w_.coast[i]);
    w_.countryMask = Grid<std::uint8_t>(w_.seaMask.nx, w_.seaMask.ny, 0, 0, w_.seaMask.cell, 0);
    FillRing(w_.countryMask, w_.country, 1);
    // The masks have the same size and origin, so one index k names the same cell in each. Sea
    // cells inside the ring are taken out of the country.
    for (std::size_t k = 0; k < w_.countryMask.v.size(); ++k)
      if (w_.seaMask.v[k]) w_.countryMask.v[k] = 0;
    // Starts empty; AddWater fills it with lakes, ponds and the reservoir.
    w_.waterMask = Grid<std::uint8_t>(w_.seaMask.nx, w_.seaMask.ny, 0, 0, w_.seaMask.cell, 0);
  }

  // ---------------------------------------------------------------- relief
  void Terrain() {
    const double c = w_.cfg.hydroCell;
    const int nx = std::max(4, int(W / c)), ny = std::max(4, int(H / c));
    Grid<std::uint8_t> sea(nx, ny, c / 2, c / 2, c, 0);
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) sea.at(i, j) = w_.IsSea(sea.Pos(i, j)) ? 1 : 0;
    // coastDist_ is the distance to the nearest sea cell, landDist_ to the nearest land cell.
    // HeightFn reads both, so they must be filled before the height loop.
    coastDist_ = DistanceFrom(sea);
    landDist_ = DistanceFrom(Invert(sea));
    w_.height = Grid<float>(nx, ny, c / 2, c / 2, c, 0);
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) w_.height.at(i, j) = float(HeightFn(w_.height.Pos(i, j)));
  }

  // Height in metres at any point, computed afresh and so untouched by the filled heights that
  // Drainage later writes to w_.height. Sea is negative: 1000 m from land gives -5. Land is never
  // below 1, and Drainage relies on that sign to tell the two apart.
  double HeightFn(Vec2 p) const {
    const double dl = landDist_.Sample(p);
    if (dl > 0 && w_.IsSea(p)) return -2 - dl * 0.003;
    const double d = coastDist_.Sample(p);
    const Noise2 n0 = N(0), n1 = N(1);
    // Rises with distance from the sea: 25 m at the shore, about 177 m at 45 km, towards 265 m far
    // inland.
    const double base = 25 + 240 * (1 - std::exp(-d / 45000));
    const double ridgeD = DistanceToSegment(p, F(0.55, 0.02), F(1.0, 0.55));
    // A ridge along the segment, 620 m times the noise factor on its line, fading to about 37 % at
    // 40 km from it.
    const double ridge =
        620 * std::exp(-std::pow(ridgeD / 40000, 2)) * (0.65 + 0.35 * n1.Fbm(p.x / 20000, p.y / 20000, 3));
    const double inland = std::min(1.0, d / 25000);
    const double relief = 150 * n0.Fbm(p.x / 30000, p.y / 30000, 5) * (0.35 + 0.65 * inland) +
                          45 * n1.Fbm(p.x / 6000, p.y / 6000, 3) * inland;
    return std::max(1.0, base + ridge + relief);
  }

  // ---------------------------------------------------------------- drainage
  void Drainage() {
    // Floods the relief inwards from its outlets with a queue ordered by height. The cell from
    // which another is first reached becomes its downstream neighbour. This gives every land cell
    // a way out, even from a closed hollow.
    const Grid<float>& h = w_.height;
    const int nx = h.nx, ny = h.ny;
    const std::size_t n = std::size_t(nx) * std::size_t(ny);
    land_.assign(n, 0);
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) land_[Idx(i, j)] = h.at(i, j) > 0 ? 1 : 0;
    // Afterwards down_ holds the next cell downstream, -2 where the water leaves the map, and -1
    // for sea cells.
    down_.assign(n, -1);
    filled_.assign(n, 0);
    std::vector<char> seen(n, 0);
    using Item = std::pair<float, int>;
    // std::greater makes the lowest entry come out first; equal heights are decided by the cell
    // index, so the result is repeatable.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> pq;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const int k = Idx(i, j);
        filled_[std::size_t(k)] = h.at(i, j);
        const bool edge = i == 0 || j == 0 || i == nx - 1 || j == ny - 1;
        // Sea cells count as seen and thus get no downstream cell; those that touch land start the
        // flood, together with land on the map edge.
        if (!land_[std::size_t(k)]) {
          seen[std::size_t(k)] = 1;
          if (HasLandNeighbour(i, j)) pq.push({h.at(i, j), k});
        } else if (edge) {
          seen[std::size_t(k)] = 1;
          down_[std::size_t(k)] = -2;  // leaves the map
          pq.push({h.at(i, j), k});
        }
      }
    // The four straight steps come first; the test d >= 4 below relies on that.
    static constexpr int kDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static constexpr int kDy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    order_.clear();
    while (!pq.empty()) {
      const auto [fh, k] = pq.top();
      pq.pop();
      // A cell enters order_ after its downstream cell, which the accumulation below builds on.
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
          // p1 and p2 are the other two corners of the 2 by 2 square. If one drains to the other,
          // this step is refused; m borders both on a straight side and can be reached from there.
          if (down_[std::size_t(p1)] == p2 || down_[std::size_t(p2)] == p1) continue;
        }
        seen[std::size_t(m)] = 1;
        down_[std::size_t(m)] = k;
        // A cell lower than its outlet is raised to 1 cm above it: with fh = 100 a cell at 92
        // becomes 100.01. So filled hollows slope towards their outlet too, and filled_ minus the
        // raw height is the depth of the filling.
        filled_[std::size_t(m)] = std::max(h.v[std::size_t(m)], fh + 0.01f);
        pq.push({filled_[std::size_t(m)], m});
      }
    }
    // Accumulate drained area downstream, highest cells first.
    acc_.assign(n, 0);
    const double cellArea = h.cell * h.cell;
    for (int k : order_) acc_[std::size_t(k)] = cellArea;
    // Backwards, a cell's donors come before the cell itself, so its sum is complete when it is
    // passed on. Cells of 300 m start with 90000 square metres each.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
      const int k = *it, d = down_[std::size_t(k)];
      if (d >= 0) acc_[std::size_t(d)] += acc_[std::size_t(k)];
    }
    // The world keeps the drained surface (depressions filled to their spill level),
    // the one the rivers follow; the raw relief stays in filled_ minus depth.
    rawHeight_ = w_.height.v;
    // Sea cells keep their negative heights. rawHeight_ must be saved before this, as Lakes takes
    // the depth from the difference.
    for (std::size_t k = 0; k < n; ++k)
      if (land_[k]) w_.height.v[k] = filled_[k];
  }

  int Idx(int i, int j) const { return j * w_.height.nx + i; }
  bool HasLandNeighbour(int i, int j) const {
    for (int b = j - 1; b <= j + 1; ++b)
      for (int a = i - 1; a <= i + 1; ++a)
        if (w_.height.In(a, b) && land_[std::size_t(Idx(a, b))]) return true;
    return false;
  }
  Vec2 CellPos(int k) const { return w_.height.Pos(k % w_.height.nx, k / w_.height.nx); }

  // ---------------------------------------------------------------- lakes
  void Lakes() {
    Rng r = rng_.Fork(3);
    const Grid<float>& h = w_.height;
    const int nx = h.nx, ny = h.ny;
    std::vector<int> comp(filled_.size(), -1);
    int lakes = 0;
    const double cell2 = h.cell * h.cell;
    // Collects connected cells flooded at least 3 m deep, diagonals included. comp marks visited
    // cells, also those of rejected groups, so a group is examined once.
    for (int k0 = 0; k0 < int(filled_.size()); ++k0) {
      if (comp[std::size_t(k0)] >= 0 || !land_[std::size_t(k0)] ||
          filled_[std::size_t(k0)] - rawHeight_[std::size_t(k0)] < 3.0f)
        continue;
      std::vector<int> cells{k0};
      comp[std::size_t(k0)] = k0;
      // cells is list and queue at once and grows while it is read, so the loop goes by index, not
      // by iterator.
      for (std::size_t q = 0; q < cells.size(); ++q) {
        const int k = cells[q], i = k % nx, j = k / nx;
        for (int b = j - 1; b <= j + 1; ++b)
          for (int a = i - 1; a <= i + 1; ++a) {
            if (!h.In(a, b)) continue;
            const int m = Idx(a, b);
            if (comp[std::size_t(m)] >= 0 || !land_[std::size_t(m)] ||
                filled_[std::size_t(m)] - rawHeight_[std::size_t(m)] < 3.0f)
              continue;
            comp[std::size_t(m)] = k0;
            cells.push_back(m);
          }
      }
      const double area = double(cells.size()) * cell2;
      // Single cells and groups over 0.08 % of the map are left out; in the small world that limit
      // is 2.16 square km, the area of 24 cells of 300 m.
      if (cells.size() < 2 || area > 0.0008 * W * H) continue;
      if (!w_.InCountry(CellPos(k0)) && r.Chance(0.5)) continue;
      // Outline from the depth field around the component.
      int i0 = nx, j0 = ny, i1 = 0, j1 = 0;
      double depth = 0;
      for (int k : cells) {
        i0 = std::min(i0, k % nx), i1 = std::max(i1, k % nx);
        j0 = std::min(j0, k / nx), j1 = std::max(j1, k / nx);
        depth = std::max(depth, double(filled_[std::size_t(k)] - rawHeight_[std::size_t(k)]));
      }
      // A grid just large enough for the group plus one cell on each side. The rim of -1 makes the
      // zero line close around the cells: a group in columns 10 to 12 needs 5 columns, with column
      // 10 at index 1.
      Grid<float> f(i1 - i0 + 3, j1 - j0 + 3, h.Pos(i0 - 1, j0 - 1).x, h.Pos(i0 - 1, j0 - 1).y, h.cell, -1);
      for (int k : cells) f.at(k % nx - i0 + 1, k / nx - j0 + 1) = 1;
      auto rings = IsoLines(f, 0, true);
      for (auto& ring : rings) {
        // Rings with negative area are holes, here dry ground inside the lake, and are skipped.
        if (SignedArea(ring) <= 0) continue;
        Polyline smooth = Chaikin(Roughen(Chaikin(ring, 2, true), h.cell / 6, h.cell * 0.12, 4), 1, true);
        AddWater(smooth, WaterKind::Lake, depth, r);
        ++lakes;
      }
    }
    // Small ponds near the rivers' upper reaches, and a reservoir later on the main river.
    const int ponds = int(60 * w_.cfg.detail);
    for (int p = 0, tries = 0; p < ponds && tries < ponds * 40; ++tries) {
      const int k = r.Below(int(filled_.size()));
      // Ponds go where the drained area is half to four times riverArea: 3 to 24 square km in the
      // small world. At most 40 tries per pond are made, so there may be fewer.
      if (!land_[std::size_t(k)] || acc_[std::size_t(k)] < w_.cfg.riverArea * 0.5 ||
          acc_[std::size_t(k)] > w_.cfg.riverArea * 4)
        continue;
      const Vec2 c = CellPos(k) + Vec2{r.Uniform(-0.3, 0.3), r.Uniform(-0.3, 0.3)} * h.cell;
      if (!w_.InCountry(c) || w_.IsWater(c)) continue;
      Polyline ring;
      const double rad = r.Uniform(60, 180);
      for (int a = 0; a < 10; ++a) {
        const double t = 2 * kPi * a / 10;
        ring.push_back(
            c + Vec2{std::cos(t) * rad * r.Uniform(0.8, 1.2), std::sin(t) * rad * r.Uniform(0.7, 1.1)});
      }
      AddWater(Chaikin(ring, 2, true), WaterKind::Pond, r.Uniform(1, 4), r);
      ++p;
    }
    (void)lakes;
  }

  // Registers a water body and marks it in waterMask, so it must run before the stages that avoid
  // water. Reservoirs get a name, lakes above 1.5 square km too, smaller lakes with a chance of 35
  // %, ponds none.
  void AddWater(const Polyline& ring, WaterKind kind, double depth, Rng& r) {
    WaterBody wb;
    wb.outline = ring;
    wb.kind = kind;
    wb.depthM = depth;
    const double area = std::abs(SignedArea(ring));
    if (kind == WaterKind::Reservoir)
      wb.name = names_.Lake();
    else if (kind == WaterKind::Lake && (area > 1.5e6 || r.Chance(0.35)))
      wb.name = names_.Lake();
    FillRing(w_.waterMask, ring, 1);
    w_.waters.push_back(std::move(wb));
  }

  // Densifies a ring or line and moves its points by a smooth noise of amplitude amp.
  Polyline Roughen(const Polyline& line, double step, double amp, int noise, bool closed = true) const {
    Polyline d = line;
    // A closed ring gets its first point again so that the closing side is densified too; the
    // duplicate is removed afterwards.
    if (closed && !d.empty()) d.push_back(d.front());
    d = Densify(d, step);
    if (closed && d.size() > 1) d.pop_back();
    // x and y are moved by separate fields, so a call uses the numbers noise and noise + 1.
    const Noise2 nx = N(noise), ny = N(noise + 1);
    // The noise is stretched over several points, so neighbours move together: step 50 and amp 36
    // give 300 m.
    const double lambda = std::max(step * 6, amp * 4);
    for (std::size_t k = 0; k < d.size(); ++k) {
      if (!closed && (k == 0 || k + 1 == d.size())) continue;
      Vec2& p = d[k];
      const Vec2 q{p.x / lambda, p.y / lambda};
      p = p + Vec2{nx.Fbm(q.x, q.y, 3), ny.Fbm(q.x, q.y, 3)} * amp;
    }
    return d;
  }

  // ---------------------------------------------------------------- rivers
  int SizeOf(double acc) const {
    const double t = w_.cfg.riverArea;
    if (acc >= t * 250) return 3;
    if (acc >= t * 40) return 2;
    if (acc >= t * 5) return 1;
    return 0;
  }

  void Rivers() {
    Rng r = rng_.Fork(4);
    const Grid<float>& h = w_.height;
    const double T = w_.cfg.riverArea;
    const std::size_t n = acc_.size();
    // Donor lists.
    std::vector<int> start(n + 1, 0), donors;
    for (int k : order_)
      if (down_[std::size_t(k)] >= 0 && acc_[std::size_t(k)] >= T)
        start[std::size_t(down_[std::size_t(k)]) + 1]++;
    for (std::size_t k = 0; k < n; ++k) start[k + 1] += start[k];
    donors.assign(std::size_t(start[n]), 0);
    std::vector<int> fillPos(start.begin(), start.end() - 1);
    for (int k : order_)
      if (down_[std::size_t(k)] >= 0 && acc_[std::size_t(k)] >= T)
        donors[std::size_t(fillPos[std::size_t(down_[std::size_t(k)])]++)] = k;

    struct Stem {
      int mouthCell;
      int parent;  // river index of the receiving river, -1 at the sea or map edge
    };
    std::vector<Stem> work;
    for (int k : order_) {
      const int d = down_[std::size_t(k)];
      const bool outlet = d == -2 || (d >= 0 && !land_[std::size_t(d)]);
      if (outlet && acc_[std::size_t(k)] >= T) work.push_back({k, -1});
    }
    // Largest first, with the cell as tie-break, so the order of rivers is repeatable.
    std::sort(work.begin(), work.end(), [&](const Stem& a, const Stem& b) {
      return acc_[std::size_t(a.mouthCell)] > acc_[std::size_t(b.mouthCell)] ||
             (acc_[std::size_t(a.mouthCell)] == acc_[std::size_t(b.mouthCell)] && a.mouthCell < b.mouthCell);
    });
    riverCells_.assign(n, 0);
    for (std::size_t wi = 0; wi < work.size(); ++wi) {
      // Copied, not referenced: tributaries are appended to work inside the loop, which can move
      // its storage. As they come after the river they join, w_.rivers[stem.parent] exists by the
      // time it is read.
      const Stem stem = work[wi];
      // Up the main stem: always the donor draining the most.
      std::vector<int> path{stem.mouthCell};
      for (;;) {
        const int k = path.back();
        int best = -1;
        for (int q = start[std::size_t(k)]; q < start[std::size_t(k) + 1]; ++q) {
          const int dnr = donors[std::size_t(q)];
          if (best < 0 || acc_[std::size_t(dnr)] > acc_[std::size_t(best)]) best = dnr;
        }
        if (best < 0) break;
        path.push_back(best);
      }
      const int riverIndex = int(w_.rivers.size());
      for (int k : path) {
        riverCells_[std::size_t(k)] = 1;
        for (int q = start[std::size_t(k)]; q < start[std::size_t(k) + 1]; ++q) {
          const int dnr = donors[std::size_t(q)];
          // Donors beside the path become tributaries and are traced later in the same way.
          if (std::find(path.begin(), path.end(), dnr) == path.end()) work.push_back({dnr, riverIndex});
        }
      }
      std::reverse(path.begin(), path.end());  // source first
      Polyline line;
      for (int k : path) line.push_back(CellPos(k));
      const int down = down_[std::size_t(stem.mouthCell)];
      if (stem.parent < 0) {
        // Run on to the coast or past the map edge.
        if (down == -2) {
          const Vec2 p = line.back();
          // Leaves over the nearest edge and ends one cell beyond it: at p.x = 150, with the y
          // edges farther off, the line runs on to x = -300 at cells of 300 m.
          const double dx = std::min(p.x, W - p.x), dy = std::min(p.y, H - p.y);
          Vec2 out = p;
          if (dx < dy)
            out.x = p.x < W / 2 ? -h.cell : W + h.cell;
          else
            out.y = p.y < H / 2 ? -h.cell : H + h.cell;
          line.push_back(out);
        } else {
          const Vec2 a = line.back(), b = CellPos(down);
          Vec2 end = b;
          // The shore is sought in 20 steps between the two cell centres. The line ends half a
          // step before the first sea sample: sample 8 gives 7.5 / 20 = 0.375 of the way. Without
          // such a sample it ends at the sea cell's centre.
          for (int s = 1; s <= 20; ++s) {
            const Vec2 q = Lerp(a, b, s / 20.0);
            if (w_.IsSea(q)) {
              end = Lerp(a, b, (s - 0.5) / 20.0);
              break;
            }
          }
          line.push_back(end);
        }
      } else {
        line.push_back(CellPos(down));
      }
      const double accMouth = acc_[std::size_t(stem.mouthCell)];
      // Smooth, meander and snap the mouth onto the receiving river.
      Polyline smooth = Chaikin(line, 3, false);
      const int size = SizeOf(accMouth);
      // Larger rivers swing wider and longer: size 2 has an amplitude of 160 m and a wavelength of
      // 1700 m, size 0 has 40 and 700 m.
      smooth = Meander(Densify(smooth, size >= 2 ? 55 : 70), 40 + 60 * size, 700 + 500 * size);
      if (stem.parent >= 0) {
        const Polyline& pl = w_.rivers[std::size_t(stem.parent)].line;
        // The receiving river was smoothed and bent after leaving its cells, so its line may miss
        // the cell centre. The snap point is the projection on its nearest segment; a segment of
        // length zero yields t = 0.
        std::size_t seg = 0;
        DistanceToPolyline(pl, smooth.back(), &seg);
        Vec2 a = pl[seg], b = pl[std::min(seg + 1, pl.size() - 1)];
        const Vec2 ab = b - a;
        const double l2 = Dot(ab, ab);
        const double t = l2 > 0 ? std::clamp(Dot(smooth.back() - a, ab) / l2, 0.0, 1.0) : 0;
        const Vec2 snap = a + ab * t;
        // Bend the last stretch towards the snap point.
        const Vec2 delta = snap - smooth.back();
        const std::size_t m = std::min<std::size_t>(smooth.size() - 1, 12);
        // The mouth moves by the full delta, and the shift fades to zero over up to 12 points
        // upstream, which avoids a sudden kink.
        for (std::size_t q = 0; q <= m; ++q) {
          const double wgt = 1.0 - double(q) / double(m == 0 ? 1 : m);
          smooth[smooth.size() - 1 - q] = smooth[smooth.size() - 1 - q] + delta * wgt;
        }
      }
      River rv;
      rv.line = smooth;
      rv.drainedKm2 = accMouth / 1e6;
      const double len = PolylineLength(smooth);
      // The length limit is 9000 m in the small world (18000 * sqrt(0.25)); sizes 2 and 3 are
      // named whatever their length.
      rv.named = len > 18000 * std::sqrt(std::max(0.2, w_.cfg.detail)) || size >= 2;
      if (rv.named) rv.name = names_.River();
      w_.rivers.push_back(rv);
      // Reaches: split where the size class changes along the (monotone) drained area.
      const std::size_t cells = path.size();
      int cur = -1;
      RiverReach reach;
      for (std::size_t q = 0; q < smooth.size(); ++q) {
        // Smoothing changed the number of points, so a point is matched to a cell by its share of
        // the way: with 101 points and 11 cells, point 50 reads cell 5.
        const double frac = double(q) / double(smooth.size() - 1);
        const std::size_t ci = std::min(cells - 1, std::size_t(std::lround(frac * double(cells - 1))));
        // The maximum with cur keeps the size from falling on the way downstream.
        const int sz = std::max(SizeOf(acc_[std::size_t(path[ci])]), cur);
        if (sz != cur) {
          if (cur >= 0) {
            // The point where the class changes ends the old reach and begins the new one, so the
            // two join without a gap.
            reach.line.push_back(smooth[q]);
            w_.reaches.push_back(reach);
          }
          reach = RiverReach{};
          reach.size = sz;
          reach.river = riverIndex;
          reach.widthM = sz == 3   ? r.Uniform(120, 300)
                         : sz == 2 ? r.Uniform(30, 90)
                         : sz == 1 ? r.Uniform(6, 20)
                                   : r.Uniform(1, 4);
          cur = sz;
        }
        reach.line.push_back(smooth[q]);
      }
      if (reach.line.size() >= 2) w_.reaches.push_back(reach);
    }
    // A reservoir on the largest river's middle course.
    ReservoirOnMainRiver(r);
  }

  // Shifts points sideways by noise. Positions and directions are read from the unchanged input,
  // so shifts do not build on each other. The end points stay, and the shift grows from zero over
  // 1.5 wavelengths at both ends: 1050 m for a wavelength of 700 m.
  Polyline Meander(const Polyline& line, double amp, double wavelength) const {
    Polyline out = line;
    const Noise2 nz = N(5);
    double s = 0;
    const double total = PolylineLength(line);
    for (std::size_t k = 1; k + 1 < out.size(); ++k) {
      s += Distance(line[k - 1], line[k]);
      const double taper = std::min(1.0, std::min(s, total - s) / (wavelength * 1.5));
      const Vec2 dir = Normalized(line[k + 1] - line[k - 1]);
      const double off = nz.Fbm(line[k].x / wavelength, line[k].y / wavelength, 3) * amp * taper;
      out[k] = line[k] + Perp(dir) * off;
    }
    return out;
  }

  // Widens a stretch of the river with the largest drained area into a reservoir. Rivers shorter
  // than 8000 m get none. The stretch starts at 45 % of the length and takes 18 %, at most 22 km:
  // on 100 km it runs from 45 to 63 km.
  void ReservoirOnMainRiver(Rng& r) {
    if (w_.rivers.empty()) return;
    std::size_t best = 0;
    for (std::size_t k = 1; k < w_.rivers.size(); ++k)
      if (w_.rivers[k].drainedKm2 > w_.rivers[best].drainedKm2) best = k;
    const Polyline& line = w_.rivers[best].line;
    const double total = PolylineLength(line);
    if (total < 8000) return;
    const double s0 = total * 0.45, s1 = s0 + std::min(total * 0.18, 22000.0);
    Polyline left, right;
    double s = 0;
    for (std::size_t k = 1; k + 1 < line.size(); ++k) {
      s += Distance(line[k - 1], line[k]);
      if (s < s0 || s > s1) continue;
      const double t = (s - s0) / (s1 - s0);
      const double width = (250 + 1400 * std::sin(kPi * std::sqrt(t))) * (0.8 + 0.4 * r.Uniform());
      const Vec2 nrm = Perp(Normalized(line[k + 1] - line[k - 1]));
      left.push_back(line[k] + nrm * width);
      right.push_back(line[k] - nrm * width * 0.8);
    }
    if (left.size() < 4) return;
    // Down the left bank and back up the right one, so that the two form a single ring.
    std::reverse(right.begin(), right.end());
    Polyline ring = left;
    ring.insert(ring.end(), right.begin(), right.end());
    ring = Chaikin(SimplifyRing(ring, 40), 2, true);
    if (SignedArea(ring) < 0) std::reverse(ring.begin(), ring.end());
    // One point in the sea is enough to give up the reservoir.
    for (Vec2 p : ring)
      if (w_.IsSea(p)) return;
    AddWater(ring, WaterKind::Reservoir, r.Uniform(8, 25), r);
  }

  // ---------------------------------------------------------------- settlements
  void Settlements() {
    Rng r = rng_.Fork(6);
    const Grid<float>& h = w_.height;
    // Rivers draining at least 3 * riverArea count for siting. The distance grid made from them is
    // kept for LandCover.
    Grid<std::uint8_t> river(h.nx, h.ny, h.x0, h.y0, h.cell, 0);
    for (std::size_t k = 0; k < acc_.size(); ++k)
      river.v[k] = (riverCells_[k] && acc_[k] >= w_.cfg.riverArea * 3) ? 1 : 0;
    riverDist_ = DistanceFrom(river);
    // Running sums of cell weights, for drawing a cell in proportion to its weight. Low ground
    // beside both a river and the sea weighs up to 2.9; water, ground outside the country and
    // heights from 650 m weigh 0.
    std::vector<double> cum(acc_.size(), 0);
    double total = 0;
    for (std::size_t k = 0; k < acc_.size(); ++k) {
      const Vec2 p = CellPos(int(k));
      double s = 0;
      if (land_[k] && w_.InCountry(p) && !w_.IsWater(p) && h.v[k] < 650) {
        s = 0.3 + 1.3 * std::exp(-riverDist_.v[k] / 2500) + 0.9 * std::exp(-coastDist_.v[k] / 4000) +
            0.4 * std::max(0.0, 1 - h.v[k] / 400.0);
      }
      total += s;
      cum[k] = total;
    }
    if (total <= 0) return;
    auto sample = [&]() {
      const double u = r.Uniform() * total;
      // upper_bound finds the first sum above u, so cells of weight 0 are passed over; min guards
      // the end. The jitter of half a cell may carry the point into water, so the code below tests
      // for water again.
      const std::size_t k = std::size_t(std::upper_bound(cum.begin(), cum.end(), u) - cum.begin());
      return CellPos(int(std::min(k, cum.size() - 1))) +
             Vec2{r.Uniform(-0.5, 0.5), r.Uniform(-0.5, 0.5)} * h.cell;
    };
    // Hides the method N inside this function.
    const int N = w_.cfg.settlements;
    struct RankPlan {
      SettlementRank rank;
      int count;
      double spacing;  // times Spacing()
      int popLo, popHi;
      double density;  // people per km^2 of built-up area
    };
    // Shares of the total with minimum counts; hamlets take the rest. 28 settlements give 1
    // capital, 1 city, 1 town, 2 urban, 10 villages and 13 hamlets.
    const int cities = std::max(1, int(std::lround(N * 0.0035)));
    const int towns = std::max(1, int(std::lround(N * 0.027)));
    const int urban = std::max(1, int(std::lround(N * 0.07)));
    const int villages = std::max(2, int(std::lround(N * 0.37)));
    const int hamlets = std::max(0, N - 1 - cities - towns - urban - villages);
    // From large to small, so that big places find room first. The order also sets the settlement
    // indexes, on which the cut of the blocks in BuildMainMap rests.
    const RankPlan plans[] = {{SettlementRank::Capital, 1, 0, 650000, 1100000, 5000},
                              {SettlementRank::City, cities, 4.5, 90000, 380000, 4000},
                              {SettlementRank::Town, towns, 1.7, 12000, 65000, 2600},
                              {SettlementRank::Urban, urban, 0.9, 3000, 11000, 1600},
                              {SettlementRank::Village, villages, 0.45, 600, 3000, 750},
                              {SettlementRank::Hamlet, hamlets, 0.3, 40, 590, 450}};
    const double sp = Spacing();
    for (const RankPlan& plan : plans) {
      for (int c = 0; c < plan.count; ++c) {
        double minDist = plan.spacing * sp;
        Vec2 best;
        bool found = false;
        for (int attempt = 0; attempt < 400 && !found; ++attempt) {
          // Every 80th try shrinks the distance by a fifth, so places can still be found on a
          // crowded map; after 400 tries the place is left out.
          if (attempt % 80 == 79) minDist *= 0.8;
          Vec2 p = sample();
          if (plan.rank == SettlementRank::Capital) {
            // The capital: the best of many samples, away from the border.
            double bs = -1;
            for (int q = 0; q < 300; ++q) {
              const Vec2 c2 = sample();
              const double dB = DistanceToPolyline(w_.border, c2);
              // Favours a river and the coast but also distance from the border, which counts in
              // full from 0.2 * W on, 12 km in the small world.
              const double score = std::exp(-riverDist_.Near(c2) / 3000) +
                                   std::exp(-coastDist_.Near(c2) / 6000) + std::min(1.0, dB / (0.2 * W));
              if (score > bs && !w_.IsWater(c2)) bs = score, best = c2;
            }
            found = true;
            break;
          }
          bool ok = w_.InCountry(p) && !w_.IsWater(p);
          for (const Settlement& s : w_.settlements) {
            if (!ok) break;
            // A place also keeps others out by 1.6 times its own radius, which matters once that
            // exceeds the spacing of the rank.
            const double need = std::max(minDist, (s.radius + 0.0) * 1.6);
            if (Distance(s.centre, p) < need) ok = false;
          }
          if (ok) best = p, found = true;
        }
        if (!found) continue;
        Settlement s;
        s.centre = best;
        s.rank = plan.rank;
        // The product of two draws leans to small values, so places gather near popLo. A city in
        // the small world starts from 90000 * 0.08 = 7200; with a product of 0.25 it gets 7200 *
        // 4.22^0.25, about 10300.
        s.population = std::max(
            15, int(std::lround(plan.popLo * w_.cfg.populationScale *
                                std::pow(double(plan.popHi) / plan.popLo, r.Uniform() * r.Uniform()))));
        // Radius of a circle holding the population at the plan's density: 10300 people at 4000
        // per square km give about 905 m. The lower limit is 220 m.
        s.radius = std::max(220.0, std::sqrt(s.population / plan.density / kPi) * 1000);
        s.name = names_.Settlement(int(plan.rank));
        s.regionCentre = plan.rank <= SettlementRank::City;
        s.districtCentre = plan.rank == SettlementRank::Town;
        Outline(s, r);
        w_.settlements.push_back(std::move(s));
      }
    }
    // Runs after the placing, in index order, so w_.blocks is grouped by settlement from the
    // capital down.
    if (w_.cfg.cityBlocks)
      for (std::size_t k = 0; k < w_.settlements.size(); ++k) Blocks(int(k), r);
  }

  // An ellipse with a wavy edge. Noise is read along a circle, so the edge meets itself without a
  // jump; seedOffset chooses another part of the field. x is multiplied and y divided by
  // elongation, which keeps the area: 1.25 gives 1.25 and 0.8. Rotation comes last.
  Polyline Blob(Vec2 c, double radius, double elongation, double angle, int vertices, int noiseIndex,
                double seedOffset) const {
    const Noise2 nz = N(noiseIndex);
    Polyline ring;
    for (int a = 0; a < vertices; ++a) {
      const double t = 2 * kPi * a / vertices;
      const double wob = 1 + 0.32 * nz.Fbm(std::cos(t) * 1.6 + seedOffset, std::sin(t) * 1.6 - seedOffset, 3);
      const double ex = std::cos(t) * radius * wob * elongation, ey = std::sin(t) * radius * wob / elongation;
      ring.push_back(
          c + Vec2{ex * std::cos(angle) - ey * std::sin(angle), ex * std::sin(angle) + ey * std::cos(angle)});
    }
    return ring;
  }

  void Outline(Settlement& s, Rng& r) {
    const int verts = std::clamp(int(s.radius / 90), 14, 96);
    const double angle = r.Uniform(0, kPi), elong = r.Uniform(1.0, 1.45);
    // parts[0] must be the main body: Blocks builds inside it, and the overview shows just this
    // part.
    s.parts.push_back(Blob(s.centre, s.radius, elong, angle, verts, 7, r.Uniform(0, 100)));
    int satellites = 0;
    switch (s.rank) {
      case SettlementRank::Capital: satellites = 3; break;
      case SettlementRank::City: satellites = r.Range(1, 2); break;
      case SettlementRank::Town: satellites = r.Chance(0.3) ? 1 : 0; break;
      case SettlementRank::Village: satellites = r.Chance(0.08) ? 1 : 0; break;
      default: break;
    }
    for (int k = 0; k < satellites; ++k) {
      // Centres lie 1.35 to 1.8 radii out; those in water or outside the country are dropped, so
      // the numbers above are upper limits.
      const double t = r.Uniform(0, 2 * kPi), d = s.radius * r.Uniform(1.35, 1.8);
      const Vec2 c = s.centre + Vec2{std::cos(t) * d, std::sin(t) * d};
      if (!w_.InCountry(c) || w_.IsWater(c)) continue;
      const double rad = s.radius * r.Uniform(0.22, 0.38);
      s.parts.push_back(Blob(c, rad, r.Uniform(1.0, 1.4), r.Uniform(0, kPi),
                             std::clamp(int(rad / 80), 10, 48), 7, r.Uniform(0, 100)));
    }
  }

  // Fills the main part with blocks on a randomly turned grid and adds streets. Villages and
  // hamlets get rows of houses instead and leave early.
  void Blocks(int si, Rng& r) {
    const Settlement& s = w_.settlements[std::size_t(si)];
    const Polyline& outline = s.parts[0];
    const double angle = r.Uniform(0, kPi / 2);
    const Vec2 u{std::cos(angle), std::sin(angle)}, v = Perp(u);
    auto addBlock = [&](Vec2 c, double bu, double bv, BlockKind kind) {
      Polyline b = {c + u * (-bu / 2) + v * (-bv / 2), c + u * (bu / 2) + v * (-bv / 2),
                    c + u * (bu / 2) + v * (bv / 2), c + u * (-bu / 2) + v * (bv / 2)};
      // A block counts only if its four corners lie inside the outline and on dry ground.
      for (Vec2 p : b)
        if (!PointInPolygon(outline, p) || w_.IsWater(p)) return false;
      w_.blocks.push_back({b, kind, si});
      return true;
    };
    if (s.rank >= SettlementRank::Village) {
      // Houses in rows along the village street.
      const int perSide = std::clamp(s.population / 260 + 1, 1, 6);
      const double bu = r.Uniform(110, 190), bv = r.Uniform(55, 80), gap = 30;
      const double run = perSide * (bu + gap);
      for (int side = -1; side <= 1; side += 2)
        for (int k = 0; k < perSide; ++k) {
          const Vec2 c = s.centre + u * (-run / 2 + (k + 0.5) * (bu + gap)) + v * (side * (bv / 2 + 18));
          addBlock(c, bu, bv, BlockKind::Wooden);
        }
      return;
    }
    double size = 0, street = 0;
    switch (s.rank) {
      case SettlementRank::Capital: size = 420, street = 70; break;
      case SettlementRank::City: size = 330, street = 55; break;
      case SettlementRank::Town: size = 240, street = 40; break;
      default: size = 170, street = 30; break;
    }
    const double pitch = size + street;
    // Grid steps to each side of the centre: radius 905 m and pitch 385 m give 3 + 1 = 4, a grid
    // of 9 by 9.
    const int n = int(s.radius * 1.6 / pitch) + 1;
    const Box b = BoundsOf(outline);
    for (int a = -n; a <= n; ++a)
      for (int c = -n; c <= n; ++c) {
        const Vec2 centre = s.centre + u * (a * pitch) + v * (c * pitch);
        if (!b.Contains(centre) || r.Chance(0.07)) continue;
        const double d = Distance(centre, s.centre) / s.radius;
        const BlockKind kind =
            r.Chance(0.05) ? BlockKind::Industrial : (d < 0.45 ? BlockKind::FireProof : BlockKind::Wooden);
        addBlock(centre, size, size * r.Uniform(0.7, 1.0), kind);
      }
    // Streets along every second grid line, cut to the outline.
    for (int dir = 0; dir < 2; ++dir)
      for (int a = -n; a <= n; a += 2) {
        const Vec2 along = dir == 0 ? u : v, across = dir == 0 ? v : u;
        // Half a pitch off the block centres, so streets run in the gaps between blocks.
        const Vec2 base = s.centre + across * ((a + 0.5) * pitch);
        Polyline run;
        // Walks the line in half pitches and cuts it wherever it leaves the outline or meets
        // water. A run needs three points, that is one pitch, to become a street, stored as a
        // straight line between its ends.
        for (int t = -2 * n; t <= 2 * n; ++t) {
          const Vec2 p = base + along * (t * pitch / 2);
          if (PointInPolygon(outline, p) && !w_.IsWater(p)) {
            run.push_back(p);
          } else if (!run.empty()) {
            if (run.size() >= 3)
              w_.roads.push_back({Polyline{run.front(), run.back()}, RoadRank::Street, "", 0, 10});
            run.clear();
          }
        }
        if (run.size() >= 3)
          w_.roads.push_back({Polyline{run.front(), run.back()}, RoadRank::Street, "", 0, 10});
      }
  }

  // ---------------------------------------------------------------- regions
  void Regions() {
    std::vector<Vec2> centres;
    for (const Settlement& s : w_.settlements)
      if (s.regionCentre) centres.push_back(s.centre);
    if (centres.size() < 2) return;
    const Grid<float>& h = w_.height;
    const Noise2 nz = N(8);
    Grid<float> label(h.nx, h.ny, h.x0, h.y0, h.cell, -1);
    for (int j = 0; j < h.ny; ++j)
      for (int i = 0; i < h.nx; ++i) {
        const Vec2 p = h.Pos(i, j);
        if (!w_.InCountry(p)) continue;
        double best = 1e300;
        int bi = -1;
        for (std::size_t c = 0; c < centres.size(); ++c) {
          // The nearest centre wins, but distances are bent by noise, shifted per centre, so
          // borders wander instead of being straight bisectors.
          const double d = Distance(p, centres[c]) * (1 + 0.25 * nz.Fbm(p.x / 25000 + c, p.y / 25000, 3));
          if (d < best) best = d, bi = int(c);
        }
        label.at(i, j) = float(bi);
      }
    regionLabel_ = label;
    for (std::size_t a = 0; a < centres.size(); ++a) {
      Grid<float> f = label;
      // Cells of region a become 1 and the others -1, so the zero line is its outline. Region
      // numbers are small integers, which float holds exactly, so == works.
      for (auto& v : f.v) v = (v == float(a)) ? 1.0f : -1.0f;
      for (const Polyline& ring : IsoLines(f, 0, true)) {
        if (SignedArea(ring) <= 0) continue;
        // Keep the stretches that face a region with a higher number.
        Polyline run;
        // Ends a stretch: from four points on it is smoothed and stored, a shorter one vanishes.
        // run is emptied either way.
        auto flush = [&] {
          if (run.size() >= 4)
            w_.regionBorders.push_back(Roughen(Chaikin(run, 2, false), 200, 120, 9, false));
          run.clear();
        };
        for (std::size_t k = 0; k < ring.size(); ++k) {
          const Vec2 p = ring[k], q = ring[(k + 1) % ring.size()];
          // Outer rings have their inside on the left, so a point 0.8 cells to the right lies in
          // the neighbouring region.
          const Vec2 out = p + Perp(Normalized(q - p)) * (-h.cell * 0.8);  // right side = outside
          const float other = label.Near(out);
          // A border shows up in the rings of both its regions; taking it from the lower number
          // alone draws it once. Stretches within 1.5 cells of the state border or the coast are
          // left to those lines.
          const bool keep = other > float(a) && DistanceToPolyline(w_.border, p) > h.cell * 1.5 &&
                            !w_.IsSea(p) && coastDist_.Near(p) > h.cell * 1.5;
          if (keep)
            run.push_back(p);
          else
            flush();
        }
        flush();
      }
    }
  }

  // ---------------------------------------------------------------- roads
  struct Graph {
    std::vector<std::vector<std::pair<int, double>>> adj;
    explicit Graph(std::size_t n) : adj(n) {}
    void Add(int a, int b, double w) {
      adj[std::size_t(a)].push_back({b, w});
      adj[std::size_t(b)].push_back({a, w});
    }
    // Shortest distance from a to b, giving up past limit.
    double Dist(int a, int b, double limit) const {
      // Dijkstra's search. 1e300 stands for no route, whether b is cut off or lies past limit. As
      // the queue yields distances in rising order, the first one above limit ends the search.
      std::vector<double> d(adj.size(), 1e300);
      using It = std::pair<double, int>;
      std::priority_queue<It, std::vector<It>, std::greater<It>> pq;
      d[std::size_t(a)] = 0;
      pq.push({0, a});
      while (!pq.empty()) {
        auto [dv, v] = pq.top();
        pq.pop();
        if (dv > limit) return 1e300;
        if (v == b) return dv;
        // A node may be queued several times; entries longer than its best distance are outdated.
        if (dv > d[std::size_t(v)]) continue;
        for (auto [u, w] : adj[std::size_t(v)])
          if (dv + w < d[std::size_t(u)]) {
            d[std::size_t(u)] = dv + w;
            pq.push({dv + w, u});
          }
      }
      return 1e300;
    }
  };

  bool CrossesWater(Vec2 a, Vec2 b) const {
    // Tests points about 150 m apart between the ends, which are not tested themselves: 1000 m
    // gives 6 steps and 5 samples. River lines are not drawn into the masks, so a river alone does
    // not stop a road.
    const double len = Distance(a, b);
    const int steps = std::max(2, int(len / 150));
    for (int s = 1; s < steps; ++s)
      if (w_.IsWater(Lerp(a, b, double(s) / steps))) return true;
    return false;
  }

  Polyline RoadLine(Vec2 a, Vec2 b, double roughness, Rng& r) const {
    const double len = Distance(a, b);
    Polyline l = Displace({a, b}, roughness, std::max(len / 12, 250.0), r);
    l = Chaikin(l, 2, false);
    return Densify(l, 70);
  }

  // Links nodes (settlement indexes) by a minimum spanning tree over candidate edges,
  // then adds the candidates whose detour through the network is long.
  void Network(const std::vector<int>& nodes, int neighbours, double detour, double maxExtra, RoadRank rank,
               const std::string& prefix, int& number, Rng& r, Graph* shared = nullptr) {
    const std::size_t n = nodes.size();
    if (n < 2) return;
    struct Cand {
      double len;
      int a, b;
    };
    std::vector<Cand> cands;
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<std::pair<double, int>> near;
      for (std::size_t j = 0; j < n; ++j)
        if (j != i) near.push_back({Distance(Pos(nodes[i]), Pos(nodes[j])), int(j)});
      const std::size_t k = std::min<std::size_t>(std::size_t(neighbours), near.size());
      std::partial_sort(near.begin(), near.begin() + long(k), near.end());
      for (std::size_t q = 0; q < k; ++q)
        if (int(i) < near[q].second || neighbours >= int(n))
          cands.push_back({near[q].first, int(i), near[q].second});
        else
          cands.push_back({near[q].first, near[q].second, int(i)});
    }
    // Sorting by length, then a, then b puts identical pairs next to each other for std::unique
    // and makes the network repeatable.
    std::sort(cands.begin(), cands.end(), [](const Cand& x, const Cand& y) {
      return x.len < y.len || (x.len == y.len && (x.a < y.a || (x.a == y.a && x.b < y.b)));
    });
    cands.erase(std::unique(cands.begin(), cands.end(),
                            [](const Cand& x, const Cand& y) { return x.a == y.a && x.b == y.b; }),
                cands.end());
    std::vector<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int x) {
      // Finds the root of x and halves the path on the way, which keeps later searches short.
      while (parent[std::size_t(x)] != x)
        x = parent[std::size_t(x)] = parent[std::size_t(parent[std::size_t(x)])];
      return x;
    };
    Graph local(n);
    std::vector<Cand> chosen, rest;
    for (const Cand& c : cands) {
      // A link over water is out for good, also as an extra, so the network may stay in several
      // parts.
      if (CrossesWater(Pos(nodes[std::size_t(c.a)]), Pos(nodes[std::size_t(c.b)]))) continue;
      const int ra = find(c.a), rb = find(c.b);
      // Shortest links come first: one that joins two separate parts belongs to the tree, the
      // others wait as possible extras.
      if (ra != rb) {
        parent[std::size_t(ra)] = rb;
        chosen.push_back(c);
        local.Add(c.a, c.b, c.len);
      } else {
        rest.push_back(c);
      }
    }
    for (const Cand& c : rest) {
      if (c.len > maxExtra) continue;
      // An extra link is built only when the way through the network is at least detour times its
      // length: for 10 km and 1.45, a way of 14 km prevents it and 15 km allows it. Links added
      // here count for the ones after.
      if (local.Dist(c.a, c.b, c.len * detour) < c.len * detour) continue;
      chosen.push_back(c);
      local.Add(c.a, c.b, c.len);
    }
    for (const Cand& c : chosen) {
      // Candidates hold positions in nodes; from here on settlement indexes are needed.
      const int sa = nodes[std::size_t(c.a)], sb = nodes[std::size_t(c.b)];
      if (shared) shared->Add(sa, sb, c.len);
      Road road;
      road.rank = rank;
      road.line = RoadLine(Pos(sa), Pos(sb), rank <= RoadRank::Main ? 0.035 : 0.07, r);
      // number is a reference, so the caller's counter goes on; it is raised before use, so the
      // first road gets the start value plus one.
      if (!prefix.empty()) road.number = prefix + std::to_string(++number);
      // Index into the surface table of BuildMainMap: 0 asphalt, 1 concrete, 2 gravel, 3 earth.
      road.surface = rank <= RoadRank::Regional ? (r.Chance(0.15) ? 1 : 0)
                                                : (rank == RoadRank::Local ? (r.Chance(0.6) ? 0 : 2) : 3);
      road.widthM = rank == RoadRank::Highway    ? 15
                    : rank == RoadRank::Main     ? 9
                    : rank == RoadRank::Regional ? 7
                                                 : 5;
      w_.roads.push_back(std::move(road));
    }
  }

  Vec2 Pos(int settlement) const { return w_.settlements[std::size_t(settlement)].centre; }

  void Roads() {
    Rng r = rng_.Fork(9);
    // The lists are nested: big is part of mid, mid of urbanUp, and that of all. They rely on the
    // order of SettlementRank.
    std::vector<int> big, mid, all, urbanUp;
    for (int k = 0; k < int(w_.settlements.size()); ++k) {
      const SettlementRank rank = w_.settlements[std::size_t(k)].rank;
      if (rank <= SettlementRank::City) big.push_back(k);
      if (rank <= SettlementRank::Town) mid.push_back(k);
      if (rank <= SettlementRank::Urban) urbanUp.push_back(k);
      all.push_back(k);
    }
    int number = 0;
    const double sp = Spacing();
    Network(big, int(big.size()), 1.25, 1e12, RoadRank::Highway, "М-", number, r);
    number = 0;
    Network(mid, 5, 1.45, sp * 12, RoadRank::Main, "Р-", number, r);
    // Regional roads share the prefix of the main roads, so their counter starts higher and the
    // first one is 101.
    number = 100;
    Network(urbanUp, 4, 1.6, sp * 5, RoadRank::Regional, "Р-", number, r);
    number = 0;
    Network(all, 6, 1.7, sp * 2.2, RoadRank::Local, "", number, r);
    // Tracks and paths out of the villages into the fields and forests.
    for (const Settlement& s : w_.settlements) {
      if (s.rank < SettlementRank::Urban) continue;
      const int tracks = r.Range(0, 2);
      for (int k = 0; k < tracks; ++k) {
        const double t = r.Uniform(0, 2 * kPi),
                     d = r.Uniform(1500, 4500) * std::sqrt(std::max(0.3, w_.cfg.detail));
        const Vec2 end = s.centre + Vec2{std::cos(t) * d, std::sin(t) * d};
        if (!box_.Contains(end) || !w_.InCountry(end) || CrossesWater(s.centre, end)) continue;
        Road road;
        road.rank = r.Chance(0.65) ? RoadRank::Track : RoadRank::Path;
        road.line = Densify(Chaikin(Displace({s.centre, end}, 0.12, 200, r), 2, false), 90);
        road.surface = 3;
        road.widthM = road.rank == RoadRank::Track ? 3 : 1;
        w_.roads.push_back(std::move(road));
      }
    }
    // Bridges where the roads cross rivers.
    BridgeCrossings();
  }

  void BridgeCrossings() {
    // River segments are filed in squares of 2000 m by their midpoint, so a road segment is
    // compared with its own square and the eight around it instead of the whole network. This
    // holds as long as segments are short against 2000 m. It must run after the roads and reaches
    // are built.
    const double bucket = 2000;
    const int bx = int(W / bucket) + 3, by = int(H / bucket) + 3;
    std::vector<std::vector<std::pair<int, int>>> grid(std::size_t(bx) * std::size_t(by));
    auto cellOf = [&](Vec2 p) {
      // Index 1 is the first square inside the map; the spare ones take points beyond the edge,
      // such as river ends, and clamp catches the rest.
      const int i = std::clamp(int(p.x / bucket) + 1, 0, bx - 1),
                j = std::clamp(int(p.y / bucket) + 1, 0, by - 1);
      return std::size_t(j) * std::size_t(bx) + std::size_t(i);
    };
    for (int rr = 0; rr < int(w_.reaches.size()); ++rr) {
      const Polyline& l = w_.reaches[std::size_t(rr)].line;
      if (w_.reaches[std::size_t(rr)].size == 0) continue;
      for (int k = 0; k + 1 < int(l.size()); ++k) {
        auto& v = grid[cellOf(Lerp(l[std::size_t(k)], l[std::size_t(k) + 1], 0.5))];
        v.push_back({rr, k});
      }
    }
    for (const Road& road : w_.roads) {
      if (road.rank >= RoadRank::Track) continue;
      const Polyline& l = road.line;
      for (std::size_t k = 0; k + 1 < l.size(); ++k) {
        const std::size_t c = cellOf(Lerp(l[k], l[k + 1], 0.5));
        const int ci = int(c % std::size_t(bx)), cj = int(c / std::size_t(bx));
        for (int b = cj - 1; b <= cj + 1; ++b)
          for (int a = ci - 1; a <= ci + 1; ++a) {
            if (a < 0 || b < 0 || a >= bx || b >= by) continue;
            for (auto [rr, s] : grid[std::size_t(b) * std::size_t(bx) + std::size_t(a)]) {
              const Polyline& rl = w_.reaches[std::size_t(rr)].line;
              Vec2 at;
              if (SegmentsCross(l[k], l[k + 1], rl[std::size_t(s)], rl[std::size_t(s) + 1], &at)) {
                Feature f;
                f.at = at;
                f.kind = FeatureKind::Bridge;
                // Bridge length follows from the river's width: 100 m gives 135 m.
                f.value = int(w_.reaches[std::size_t(rr)].widthM * 1.3 + 5);
                w_.features.push_back(f);
              }
            }
          }
      }
    }
  }

  // ---------------------------------------------------------------- railways
  void Railways() {
    Rng r = rng_.Fork(10);
    std::vector<int> nodes;
    std::vector<int> towns;
    for (int k = 0; k < int(w_.settlements.size()); ++k) {
      const Settlement& s = w_.settlements[std::size_t(k)];
      if (s.rank <= SettlementRank::City)
        nodes.push_back(k);
      else if (s.rank == SettlementRank::Town)
        towns.push_back(k);
    }
    std::sort(towns.begin(), towns.end(), [&](int a, int b) {
      return w_.settlements[std::size_t(a)].population > w_.settlements[std::size_t(b)].population;
    });
    // The largest 35 % of the towns join, at least one if there are any: 8 towns give 2.
    for (std::size_t k = 0; k < towns.size() && k < std::size_t(std::max(1, int(towns.size() * 0.35))); ++k)
      nodes.push_back(towns[k]);
    if (nodes.size() < 2) return;
    // Spanning tree plus one loop.
    std::vector<std::pair<double, std::pair<int, int>>> edges;
    for (std::size_t a = 0; a < nodes.size(); ++a)
      for (std::size_t b = a + 1; b < nodes.size(); ++b)
        edges.push_back({Distance(Pos(nodes[a]), Pos(nodes[b])), {int(a), int(b)}});
    std::sort(edges.begin(), edges.end());
    std::vector<int> parent(nodes.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int x) {
      while (parent[std::size_t(x)] != x) x = parent[std::size_t(x)];
      return x;
    };
    std::vector<std::pair<int, int>> chosen;
    bool loop = false;
    for (auto& [len, e] : edges) {
      if (CrossesWater(Pos(nodes[std::size_t(e.first)]), Pos(nodes[std::size_t(e.second)]))) continue;
      const int a = find(e.first), b = find(e.second);
      if (a != b) {
        parent[std::size_t(a)] = b;
        chosen.push_back(e);
      } else if (!loop && len < Spacing() * 10) {
        // As the edges come sorted by length, this is the shortest one that closes a circle,
        // provided it stays under ten spacings.
        loop = true;
        chosen.push_back(e);
      }
    }
    for (auto [a, b] : chosen) {
      const Settlement& sa = w_.settlements[std::size_t(nodes[std::size_t(a)])];
      const Settlement& sb = w_.settlements[std::size_t(nodes[std::size_t(b)])];
      Railway rw;
      rw.line = Densify(Chaikin(Displace({sa.centre, sb.centre}, 0.03,
                                         std::max(800.0, Distance(sa.centre, sb.centre) / 10), r),
                                4, false),
                        120);
      rw.tracks = (sa.rank == SettlementRank::Capital || sb.rank == SettlementRank::Capital) ? 2 : 1;
      rw.electrified = rw.tracks == 2 || r.Chance(0.3);
      w_.railways.push_back(std::move(rw));
    }
    // Narrow-gauge lines from two towns into the country.
    for (std::size_t k = 0; k < towns.size() && k < 2; ++k) {
      // towns is sorted by falling population, so these are the smallest ones.
      const Settlement& s = w_.settlements[std::size_t(towns[towns.size() - 1 - k])];
      const double t = r.Uniform(0, 2 * kPi),
                   d = r.Uniform(8000, 15000) * std::sqrt(std::max(0.2, w_.cfg.detail));
      const Vec2 end = s.centre + Vec2{std::cos(t) * d, std::sin(t) * d};
      if (!w_.InCountry(end) || CrossesWater(s.centre, end)) continue;
      Railway rw;
      rw.narrow = true;
      rw.line = Densify(Chaikin(Displace({s.centre, end}, 0.06, 600, r), 3, false), 120);
      w_.railways.push_back(std::move(rw));
    }
    // Stations: where a line passes close to a settlement.
    for (const Settlement& s : w_.settlements) {
      if (s.rank > SettlementRank::Village) continue;
      for (const Railway& rw : w_.railways) {
        std::size_t seg = 0;
        const double d = DistanceToPolyline(rw.line, s.centre, &seg);
        if (d > std::max(1200.0, s.radius)) continue;
        Feature f;
        f.kind = FeatureKind::Station;
        const Vec2 a = rw.line[seg], b = rw.line[seg + 1];
        const Vec2 ab = b - a;
        // The foot of the perpendicular on the nearest segment, kept within its ends; the tiny
        // lower limit avoids a division by zero.
        const double t = std::clamp(Dot(s.centre - a, ab) / std::max(1e-9, Dot(ab, ab)), 0.0, 1.0);
        f.at = a + ab * t;
        f.name = s.name;
        w_.features.push_back(f);
        // One station per settlement, on the first line in the list that is near enough.
        break;
      }
    }
  }

  // ---------------------------------------------------------------- land cover
  void LandCover() {
    Rng r = rng_.Fork(11);
    const double c = w_.cfg.coverCell;
    const int nx = int(W / c) + 1, ny = int(H / c) + 1;
    Grid<float> blocked(nx, ny, 0, 0, c, 0);  // 1 where nothing may grow
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const Vec2 p = blocked.Pos(i, j);
        if (w_.IsWater(p)) blocked.at(i, j) = 1;
      }
    for (const Settlement& s : w_.settlements) {
      const double rad = s.radius * 1.15 + 250;
      const int i0 = std::max(0, int((s.centre.x - rad) / c)),
                i1 = std::min(nx - 1, int((s.centre.x + rad) / c) + 1);
      const int j0 = std::max(0, int((s.centre.y - rad) / c)),
                j1 = std::min(ny - 1, int((s.centre.y + rad) / c) + 1);
      for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
          if (Distance(blocked.Pos(i, j), s.centre) < rad) blocked.at(i, j) = 1;
    }
    auto field = [&](auto fn) {
      // Samples fn on the grid. Blocked cells become -1, below the zero line, so patches are
      // outlined around water and settlements.
      Grid<float> f(nx, ny, 0, 0, c, -1);
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
          const Vec2 p = f.Pos(i, j);
          f.at(i, j) = blocked.at(i, j) > 0 ? -1.0f : float(fn(p));
        }
      return f;
    };
    const Noise2 nf = N(12), ng = N(13), nm = N(14), ns = N(15), nsh = N(16), nmead = N(17), nsand = N(18);
    const double minArea = 2.5 * c * c;
    // Forests: outer rings are forest, holes are glades.
    Grid<float> forest = field(
        [&](Vec2 p) { return nf.Fbm(p.x / 14000, p.y / 14000, 5) + 0.25 * (HeightFn(p) / 400) - 0.12; });
    for (Polyline& ring : IsoLines(forest, 0, true)) {
      const double area = SignedArea(ring);
      if (std::abs(area) < minArea) continue;
      Polyline shape = Roughen(Chaikin(ring, 1, true), c / 12, c * 0.3, 19);
      Cover kind = Cover::Glade;
      if (area > 0) {
        // One vertex stands for the whole ring. The noise is stretched over 30 km, so neighbouring
        // forests tend to be of one kind; above 380 m they are conifer.
        const Vec2 ctr = ring[ring.size() / 2];
        const double g = ng.Fbm(ctr.x / 30000, ctr.y / 30000, 3);
        kind = (g > 0.12 || HeightFn(ctr) > 380) ? Cover::Conifer
               : g < -0.15                       ? Cover::Broadleaf
                                                 : Cover::Mixed;
      } else {
        // Holes come with negative area; reversing gives glades the same orientation as the other
        // patches.
        std::reverse(shape.begin(), shape.end());
      }
      w_.cover.push_back({shape, kind});
      // Stored as an index, since cover still grows and its storage may move. Features and Labels
      // read the list.
      if (area > 30e6 && r.Chance(0.8)) bigForests_.push_back(int(w_.cover.size()) - 1);
    }
    auto patches = [&](const Grid<float>& f, Cover kind, double roughAmp, int noise) {
      for (Polyline& ring : IsoLines(f, 0, true)) {
        if (SignedArea(ring) < minArea) continue;
        Polyline shape = Roughen(Chaikin(ring, 1, true), c / 7, c * roughAmp, noise);
        w_.cover.push_back({shape, kind});
      }
    };
    patches(field([&](Vec2 p) { return ns.Fbm(p.x / 5000, p.y / 5000, 3) - 0.5; }), Cover::Sparse, 0.2, 21);
    patches(field([&](Vec2 p) { return nsh.Fbm(p.x / 4000, p.y / 4000, 3) - 0.52; }), Cover::Shrub, 0.1, 23);
    // Marsh gains up to 0.55 beside a river and loses 0.5 at 130 m of height, so it keeps to low
    // ground.
    patches(field([&](Vec2 p) {
              return nm.Fbm(p.x / 9000, p.y / 9000, 4) * 0.8 + 0.55 * std::exp(-riverDist_.Sample(p) / 1500) -
                     HeightFn(p) / 260 - 0.3;
            }),
            Cover::Marsh, 0.12, 25);
    // Without noise, meadow reaches about 530 m from a river, where 0.7 * exp(-d / 1200) falls to
    // 0.45.
    patches(field([&](Vec2 p) {
              return 0.7 * std::exp(-riverDist_.Sample(p) / 1200) +
                     0.3 * nmead.Fbm(p.x / 3000, p.y / 3000, 3) - 0.45;
            }),
            Cover::Meadow, 0.1, 27);
    // Without noise this is a strip of 0.45 * 2.5 cells along the shore: about 280 m at cells of
    // 250 m.
    patches(field([&](Vec2 p) {
              const double d = coastDist_.Sample(p);
              return (1 - d / (c * 2.5)) + 0.6 * nsand.Fbm(p.x / 2500, p.y / 2500, 3) - 0.55;
            }),
            Cover::Sand, 0.08, 29);
    patches(field([&](Vec2 p) {
              return (HeightFn(p) - 520) / 200 + 0.5 * nsand.Fbm(p.x / 2000 + 9, p.y / 2000, 3) - 0.2;
            }),
            Cover::Stones, 0.1, 31);
    // Orchards and cemeteries beside villages and towns.
    for (const Settlement& s : w_.settlements) {
      if (s.rank <= SettlementRank::City) continue;
      const double t = r.Uniform(0, 2 * kPi);
      // One direction serves both: the orchard lies along dir, the cemetery on the opposite side.
      const Vec2 dir{std::cos(t), std::sin(t)};
      if (r.Chance(0.35)) {
        const double rad = r.Uniform(140, 380);
        const Vec2 ctr = s.centre + dir * (s.radius + rad + 60);
        if (!w_.IsWater(ctr) && w_.InCountry(ctr))
          w_.cover.push_back({Blob(ctr, rad, r.Uniform(1, 1.6), r.Uniform(0, kPi), 14, 33, r.Uniform(0, 50)),
                              Cover::Orchard});
      }
      if (r.Chance(0.4)) {
        const Vec2 ctr = s.centre - dir * (s.radius + 120);
        const double a = r.Uniform(40, 110), b = r.Uniform(40, 90), an = r.Uniform(0, kPi);
        const Vec2 u{std::cos(an), std::sin(an)}, v = Perp(u);
        if (!w_.IsWater(ctr) && w_.InCountry(ctr))
          w_.cover.push_back(
              {{ctr - u * a - v * b, ctr + u * a - v * b, ctr + u * a + v * b, ctr - u * a + v * b},
               Cover::Cemetery});
      }
    }
  }

  // ---------------------------------------------------------------- contours
  void Contours() {
    const double c = w_.cfg.contourCell;
    if (c <= 0) return;
    const int nx = int(W / c) + 1, ny = int(H / c) + 1;
    Grid<float> hf(nx, ny, 0, 0, c, 0);
    float top = 0;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        // Reads HeightFn, the raw relief, not the filled heights of w_.height. top limits the
        // levels below.
        hf.at(i, j) = float(HeightFn(hf.Pos(i, j)));
        top = std::max(top, hf.at(i, j));
      }
    const int step = w_.cfg.contourInterval;
    for (int level = step; level < top; level += step) {
      for (const Polyline& line : IsoLines(hf, float(level), false)) {
        // Leave out the stretches under lakes.
        Polyline run;
        auto flush = [&] {
          // Short scraps are dropped: fewer than three points, or a length of up to three cells,
          // 900 m in the small world.
          if (run.size() >= 3 && PolylineLength(run) > c * 3) {
            Polyline l = Simplify(Chaikin(run, 2, false), c / 40);
            // Every fifth level is thick: at an interval of 50 m those are 250, 500 and so on.
            w_.contours.push_back({l, level, level % (step * 5) == 0});
          }
          run.clear();
        };
        for (Vec2 p : line) {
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

  // ---------------------------------------------------------------- point features
  void Features() {
    Rng r = rng_.Fork(12);
    // The square root spreads points evenly over the disc; without it they would crowd at the
    // centre. frac may exceed 1, as for windmills, which can then stand outside the place.
    auto near = [&](const Settlement& s, double frac) {
      const double t = r.Uniform(0, 2 * kPi), d = s.radius * frac * std::sqrt(r.Uniform());
      return s.centre + Vec2{std::cos(t) * d, std::sin(t) * d};
    };
    auto add = [&](Vec2 at, FeatureKind kind, int value = 0, std::string name = {}) {
      // Points off the map or in water are dropped without a replacement, so the counts below are
      // upper limits.
      if (!box_.Contains(at) || w_.IsWater(at)) return;
      w_.features.push_back({at, kind, value, std::move(name)});
    };
    for (const Settlement& s : w_.settlements) {
      switch (s.rank) {
        case SettlementRank::Capital:
        case SettlementRank::City:
        case SettlementRank::Town: {
          const int scale = s.rank == SettlementRank::Capital ? 4 : s.rank == SettlementRank::City ? 2 : 1;
          for (int k = 0; k < scale * 2; ++k) add(near(s, 0.5), FeatureKind::Church);
          for (int k = 0; k < scale; ++k) add(near(s, 0.6), FeatureKind::Hospital);
          for (int k = 0; k < scale * 2; ++k) add(near(s, 0.7), FeatureKind::School);
          for (int k = 0; k < scale; ++k) add(near(s, 0.4), FeatureKind::PostOffice);
          for (int k = 0; k < scale + 1; ++k) add(near(s, 0.3), FeatureKind::Monument);
          for (int k = 0; k < scale * 2; ++k) add(near(s, 0.9), FeatureKind::Factory, r.Range(30, 120));
          if (s.rank != SettlementRank::Town) {
            add(near(s, 0.8), FeatureKind::Tower, r.Range(120, 330));
            const double t = r.Uniform(0, 2 * kPi);
            add(s.centre + Vec2{std::cos(t), std::sin(t)} * (s.radius + 6000 * std::sqrt(w_.cfg.detail)),
                FeatureKind::Airfield);
          }
          break;
        }
        case SettlementRank::Urban:
          add(near(s, 0.4), FeatureKind::Church);
          add(near(s, 0.5), FeatureKind::School);
          add(near(s, 0.5), FeatureKind::PostOffice);
          if (r.Chance(0.4)) add(near(s, 0.9), FeatureKind::Factory, r.Range(20, 60));
          break;
        case SettlementRank::Village:
          if (r.Chance(0.5)) add(near(s, 0.4), FeatureKind::Church);
          if (r.Chance(0.45)) add(near(s, 0.6), FeatureKind::Well);
          if (s.population > 900 && r.Chance(0.6)) add(near(s, 0.5), FeatureKind::School);
          if (s.population > 1500) add(near(s, 0.5), FeatureKind::PostOffice);
          if (r.Chance(0.1)) add(near(s, 1.3), FeatureKind::Windmill);
          break;
        case SettlementRank::Hamlet:
          if (r.Chance(0.15)) add(near(s, 0.5), FeatureKind::Chapel);
          if (r.Chance(0.4)) add(near(s, 0.6), FeatureKind::Well);
          break;
      }
    }
    // Hill tops: local maxima of the relief.
    const Grid<float>& h = w_.height;
    // Half the window, in cells: 3000 / 300 = 10. Cells nearer to the edge than that are not
    // examined, so the window stays in the grid.
    const int rad = std::max(2, int(3000 / h.cell));
    for (int j = rad; j < h.ny - rad; j += 1)
      for (int i = rad; i < h.nx - rad; i += 1) {
        const float v = h.at(i, j);
        if (v < 60) continue;
        bool top = true;
        // An equal neighbour also disqualifies, so a flat top yields no hill.
        for (int b = -rad; b <= rad && top; ++b)
          for (int a = -rad; a <= rad && top; ++a)
            if ((a || b) && h.at(i + a, j + b) >= v) top = false;
        if (!top) continue;
        const Vec2 p = h.Pos(i, j);
        hills_.push_back({p, v});
      }
    // Highest first; Labels gives names to the front of this list.
    std::sort(hills_.begin(), hills_.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (std::size_t k = 0; k < hills_.size(); ++k) {
      const auto [p, v] = hills_[k];
      add(p, k % 7 == 3 ? FeatureKind::Tower : FeatureKind::Trig, int(std::lround(v)));
      if (k % 11 == 5 && v > 300) add(p + Vec2{900, -700}, FeatureKind::Mine);
    }
    // Springs at the sources of the longer rivers.
    for (const River& rv : w_.rivers)
      if (rv.named) add(rv.line.front(), FeatureKind::Spring);
    // Lighthouses on the coast.
    const int lights = std::max(1, int(8 * std::sqrt(w_.cfg.detail)));
    for (int k = 0, tries = 0; k < lights && tries < 500; ++tries) {
      const Vec2 p = w_.coast[std::size_t(r.Below(int(w_.coast.size())))];
      if (!box_.Contains(p)) continue;
      // A little inland from the shore.
      Vec2 q = p;
      // Steps of 60 m in x and -60 m in y lead away from the sea's corner; a point still in the
      // sea after eight steps is given up.
      for (int s = 0; s < 8 && w_.IsSea(q); ++s) q = q + Vec2{60, -60};
      if (w_.IsSea(q)) continue;
      add(q, FeatureKind::Lighthouse, r.Range(15, 40));
      ++k;
    }
    // Forester's houses in the large forests.
    for (int idx : bigForests_) {
      const Polyline& ring = w_.cover[std::size_t(idx)].outline;
      // The centroid of a bent outline can lie outside it; such a forest gets no house.
      const Vec2 c = Centroid(ring);
      if (PointInPolygon(ring, c)) add(c, FeatureKind::Forester);
    }
  }

  // ---------------------------------------------------------------- labels
  void Labels() {
    Rng r = rng_.Fork(13);
    auto label = [&](Vec2 at, Vec2 dir, LabelKind kind, std::string text) {
      // Labels off the map are dropped. The direction is normalized, as ObjectSink::Text
      // multiplies it by the length of the baseline.
      if (!box_.Contains(at)) return;
      w_.labels.push_back({at, Normalized(dir), kind, std::move(text)});
    };
    // The sea, at its point farthest from land inside the map.
    {
      Vec2 best;
      double bd = -1;
      for (int j = 0; j < landDist_.ny; ++j)
        for (int i = 0; i < landDist_.nx; ++i) {
          const Vec2 p = landDist_.Pos(i, j);
          if (p.x < W * 0.08 || p.y > H * 0.95) continue;
          if (landDist_.at(i, j) > bd) bd = landDist_.at(i, j), best = p;
        }
      // Without sea cells bd ends at 0, and neither name is set.
      if (bd > 0) {
        label(best + Vec2{-W * 0.05, 0}, {1, 0.15}, LabelKind::Sea, "Янтарное море");
        label(best + Vec2{-W * 0.02, -H * 0.06}, {1, 0}, LabelKind::Bay, "Тихий залив");
      }
    }
    // Regions beside their centres.
    {
      NameGenerator& ng = names_;
      for (const Settlement& s : w_.settlements)
        if (s.regionCentre) {
          const std::string text = UpperRussian(ng.Region() + " обл.");
          label(s.centre + Vec2{-W * 0.04, -H * 0.05}, {1, 0}, LabelKind::Region, text);
        }
    }
    // Rivers: names along their course, every few tens of kilometres.
    for (const River& rv : w_.rivers) {
      if (!rv.named) continue;
      const double total = PolylineLength(rv.line);
      const bool big = rv.drainedKm2 * 1e6 >= w_.cfg.riverArea * 40;
      const double every = big ? 30000 : 22000;
      const double textLen = 2500;
      // Starts at 30 % of the length, at most 6000 m. A large river of 70 km gets names at 6, 36
      // and 66 km; one too short for the 2500 m of text gets none.
      for (double s = std::min(total * 0.3, 6000.0); s + textLen < total; s += every) {
        Vec2 a = PointAt(rv.line, s), b = PointAt(rv.line, s + textLen);
        // Swaps the ends so that the text runs towards higher x and is not upside down.
        if (b.x < a.x) std::swap(a, b);
        const Vec2 dir = Normalized(b - a);
        const Vec2 off = Perp(dir) * 150.0;
        label(a + off, dir, big ? LabelKind::River : LabelKind::Stream, rv.name);
        if (!big) break;
      }
    }
    // Hills and spot heights.
    for (std::size_t k = 0; k < hills_.size(); ++k) {
      const auto [p, v] = hills_[k];
      char buf[16];
      std::snprintf(buf, sizeof buf, "%d", int(std::lround(v)));
      label(p + Vec2{120, -160}, {1, 0}, LabelKind::Height, buf);
      // The list is sorted by height, so the highest get names: of 20 hills, 20 / 6 + 1 = 4.
      if (k < hills_.size() / 6 + 1)
        label(p + Vec2{-500, 250}, {1, 0}, LabelKind::Hill, "г. " + names_.Hill());
    }
    for (int idx : bigForests_) {
      const Vec2 c = Centroid(w_.cover[std::size_t(idx)].outline);
      label(c + Vec2{-1500, 400}, {1, 0}, LabelKind::Forest, names_.Forest());
    }
    // Deserted places.
    const int tracts = std::max(2, int(25 * w_.cfg.detail));
    for (int k = 0, tries = 0; k < tracts && tries < 400; ++tries) {
      const Vec2 p{r.Uniform(0, W), r.Uniform(0, H)};
      if (!w_.InCountry(p) || w_.IsWater(p)) continue;
      label(p, {1, 0}, LabelKind::Tract, "ур. " + names_.Settlement(5));
      ++k;
    }
  }

  // The point at distance s along the line. Past the end it gives the last point; the line must
  // not be empty.
  static Vec2 PointAt(const Polyline& l, double s) {
    for (std::size_t k = 1; k < l.size(); ++k) {
      const double d = Distance(l[k - 1], l[k]);
      if (s <= d) return Lerp(l[k - 1], l[k], d > 0 ? s / d : 0);
      s -= d;
    }
    return l.back();
  }

  Rng rng_;
  NameGenerator names_;
  World w_;
  double W = 0, H = 0;
  Box box_;
  std::uint64_t noiseSeeds_[40]{};
  // Distances in metres on the grid of w_.height. Terrain fills the first two, Settlements fills
  // riverDist_.
  Grid<float> coastDist_, landDist_, riverDist_, regionLabel_;
  // From here to acc_ the arrays have one entry per cell of w_.height, addressed by Idx, except
  // order_, which lists just the land cells.
  std::vector<std::uint8_t> land_, riverCells_;
  std::vector<int> down_, order_;
  std::vector<float> filled_, rawHeight_;
  std::vector<double> acc_;
  std::vector<int> bigForests_;
  std::vector<std::pair<Vec2, float>> hills_;
};

}  // namespace

// Each call uses a fresh Builder, because Build moves the world out of it.
World BuildWorld(const WorldConfig& cfg, std::uint64_t seed) { return Builder(cfg, seed).Build(); }

}  // namespace qx::gen
