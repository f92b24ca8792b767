// Lakes, reservoirs and ponds, and the rivers that drain the relief.
#include "tools/demo/world_builder.h"

namespace qx::gen::world {

// Flood-fills land cells whose filled surface stands at least 3 above the raw height, and turns
// each accepted patch into a lake. The drainage arrays must already match the grid of w_.height.
void Builder::Lakes() {
  Rng r = rng_.Fork(3);
  const Grid<float>& h = w_.height;
  const int nx = h.nx, ny = h.ny;
  std::vector<int> comp(filled_.size(), -1);
  int lakes = 0;
  const double cell2 = h.cell * h.cell;
  for (int k0 = 0; k0 < int(filled_.size()); ++k0) {
    if (comp[std::size_t(k0)] >= 0 || !land_[std::size_t(k0)] ||
        filled_[std::size_t(k0)] - rawHeight_[std::size_t(k0)] < 3.0f)
      continue;
    std::vector<int> cells{k0};
    // Cells are marked when queued, so none is queued twice. Rejected patches stay marked too, and
    // the outer scan doesn't try them again from another cell.
    comp[std::size_t(k0)] = k0;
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
    // Drops single cells and patches over 0.08% of the map. On a map of 100 by 100 km that limit
    // is 8 km².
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
    // A margin of one cell at -1 surrounds the patch, so the contour at 0 closes even where the
    // patch touches its bounding box. Columns 5 to 7 give a grid 5 wide that starts at column 4,
    // and column 5 lands at index 1.
    Grid<float> f(i1 - i0 + 3, j1 - j0 + 3, h.Pos(i0 - 1, j0 - 1).x, h.Pos(i0 - 1, j0 - 1).y, h.cell, -1);
    for (int k : cells) f.at(k % nx - i0 + 1, k / nx - j0 + 1) = 1;
    auto rings = IsoLines(f, 0, true);
    for (auto& ring : rings) {
      if (SignedArea(ring) <= 0) continue;
      Polyline smooth = Chaikin(Roughen(Chaikin(ring, 2, true), h.cell / 6, h.cell * 0.12, 4), 1, true);
      AddWater(smooth, WaterKind::Lake, depth, r);
      ++lakes;
    }
  }
  // Small ponds near the rivers' upper reaches, and a reservoir later on the main river.
  const int ponds = int(60 * w_.cfg.detail);
  // The cap of 40 tries per pond ends the loop even when few cells qualify. Detail 1 asks for 60
  // ponds in at most 2400 tries.
  for (int p = 0, tries = 0; p < ponds && tries < ponds * 40; ++tries) {
    const int k = r.Below(int(filled_.size()));
    if (!land_[std::size_t(k)] || acc_[std::size_t(k)] < w_.cfg.riverArea * 0.5 ||
        acc_[std::size_t(k)] > w_.cfg.riverArea * 4)
      continue;
    const Vec2 c = CellPos(k) + Vec2{r.Uniform(-0.3, 0.3), r.Uniform(-0.3, 0.3)} * h.cell;
    if (!w_.InCountry(c) || w_.IsWater(c)) continue;
    Polyline ring;
    const double rad = r.Uniform(60, 180);
    for (int a = 0; a < 10; ++a) {
      const double t = 2 * kPi * a / 10;
      ring.push_back(c +
                     Vec2{std::cos(t) * rad * r.Uniform(0.8, 1.2), std::sin(t) * rad * r.Uniform(0.7, 1.1)});
    }
    AddWater(Chaikin(ring, 2, true), WaterKind::Pond, r.Uniform(1, 4), r);
    ++p;
  }
  (void)lakes;
}

// Stores the body and burns its ring into the water mask, keeping the two in step. Reservoirs
// always get a name, lakes above 1.5 km² too, smaller lakes by chance, ponds never. The chance is
// drawn only for those smaller lakes, so reordering the tests would shift later random values.
void Builder::AddWater(const Polyline& ring, WaterKind kind, double depth, Rng& r) {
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

Polyline Builder::Roughen(const Polyline& line, double step, double amp, int noise, bool closed) const {
  Polyline d = line;
  // A ring comes without its first point repeated. Adding it for the moment lets Densify split the
  // closing edge as well, and it is taken off again afterwards.
  if (closed && !d.empty()) d.push_back(d.front());
  d = Densify(d, step);
  if (closed && d.size() > 1) d.pop_back();
  // The two axes use neighbouring noise seeds, so noise + 1 must also stay within the 40 entries
  // of noiseSeeds_.
  const Noise2 nx = N(noise), ny = N(noise + 1);
  const double lambda = std::max(step * 6, amp * 4);
  for (std::size_t k = 0; k < d.size(); ++k) {
    // The ends of an open line stay where they are, so it keeps meeting whatever it was joined to.
    if (!closed && (k == 0 || k + 1 == d.size())) continue;
    Vec2& p = d[k];
    const Vec2 q{p.x / lambda, p.y / lambda};
    p = p + Vec2{nx.Fbm(q.x, q.y, 3), ny.Fbm(q.x, q.y, 3)} * amp;
  }
  return d;
}

// Classes by multiples of the river threshold, tested from the largest down. An area of 50
// thresholds fails 250, passes 40 and gives 2.
int Builder::SizeOf(double acc) const {
  const double t = w_.cfg.riverArea;
  if (acc >= t * 250) return 3;
  if (acc >= t * 40) return 2;
  if (acc >= t * 5) return 1;
  return 0;
}

// Traces each river upstream from its mouth along the largest donor, and queues the side donors as
// tributaries. The queue is worked front to back, so a receiving river is stored before its
// tributaries snap to it.
void Builder::Rivers() {
  Rng r = rng_.Fork(4);
  const Grid<float>& h = w_.height;
  const double T = w_.cfg.riverArea;
  const std::size_t n = acc_.size();
  // Donor lists.
  std::vector<int> start(n + 1, 0), donors;
  // Counts go one slot ahead so that the running sum turns them into offsets. If cells 0, 1 and 2
  // have 2, 0 and 1 donors, start goes from {0,2,0,1} to {0,2,2,3}, and the donors of cell k lie
  // from start[k] up to but not including start[k + 1].
  for (int k : order_)
    if (down_[std::size_t(k)] >= 0 && acc_[std::size_t(k)] >= T)
      start[std::size_t(down_[std::size_t(k)]) + 1]++;
  for (std::size_t k = 0; k < n; ++k) start[k + 1] += start[k];
  donors.assign(std::size_t(start[n]), 0);
  std::vector<int> fillPos(start.begin(), start.end() - 1);
  // The test must be the same as in the counting pass, or the donors would not fit their slots.
  // fillPos advances while start keeps the offsets for the lookups below.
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
  // Largest rivers first; ties go by cell index, which keeps the order, and with it the names and
  // random draws, repeatable.
  std::sort(work.begin(), work.end(), [&](const Stem& a, const Stem& b) {
    return acc_[std::size_t(a.mouthCell)] > acc_[std::size_t(b.mouthCell)] ||
           (acc_[std::size_t(a.mouthCell)] == acc_[std::size_t(b.mouthCell)] && a.mouthCell < b.mouthCell);
  });
  riverCells_.assign(n, 0);
  for (std::size_t wi = 0; wi < work.size(); ++wi) {
    // Copied, not referenced, because the push_back below can reallocate work.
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
    // The index this river will get. It holds because each stem adds exactly one river, at the end
    // of its turn.
    const int riverIndex = int(w_.rivers.size());
    for (int k : path) {
      riverCells_[std::size_t(k)] = 1;
      for (int q = start[std::size_t(k)]; q < start[std::size_t(k) + 1]; ++q) {
        const int dnr = donors[std::size_t(q)];
        if (std::find(path.begin(), path.end(), dnr) == path.end()) work.push_back({dnr, riverIndex});
      }
    }
    // From here on the line runs downstream, and the code below takes line.back() as the mouth.
    std::reverse(path.begin(), path.end());  // source first
    Polyline line;
    for (int k : path) line.push_back(CellPos(k));
    const int down = down_[std::size_t(stem.mouthCell)];
    if (stem.parent < 0) {
      // Run on to the coast or past the map edge.
      if (down == -2) {
        const Vec2 p = line.back();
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
        // Samples the last step in twentieths and stops half a sample before the first sea hit. If
        // s = 8 is the first in the sea, the line ends at 7.5/20 of the way.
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
    // Larger rivers swing wider and longer: size 0 gets amplitude 40 and wavelength 700, size 2
    // gets 160 and 1700.
    smooth = Meander(Densify(smooth, size >= 2 ? 55 : 70), 40 + 60 * size, 700 + 500 * size);
    if (stem.parent >= 0) {
      const Polyline& pl = w_.rivers[std::size_t(stem.parent)].line;
      std::size_t seg = 0;
      DistanceToPolyline(pl, smooth.back(), &seg);
      // When the nearest segment index is the last point, a and b coincide, l2 is 0 and t stays 0
      // instead of dividing by zero.
      Vec2 a = pl[seg], b = pl[std::min(seg + 1, pl.size() - 1)];
      const Vec2 ab = b - a;
      const double l2 = Dot(ab, ab);
      const double t = l2 > 0 ? std::clamp(Dot(smooth.back() - a, ab) / l2, 0.0, 1.0) : 0;
      const Vec2 snap = a + ab * t;
      // Bend the last stretch towards the snap point.
      const Vec2 delta = snap - smooth.back();
      const std::size_t m = std::min<std::size_t>(smooth.size() - 1, 12);
      // The shift fades from full at the mouth to none 12 points upstream, with half at the sixth,
      // so the join shows no kink.
      for (std::size_t q = 0; q <= m; ++q) {
        const double wgt = 1.0 - double(q) / double(m == 0 ? 1 : m);
        smooth[smooth.size() - 1 - q] = smooth[smooth.size() - 1 - q] + delta * wgt;
      }
    }
    River rv;
    rv.line = smooth;
    rv.drainedKm2 = accMouth / 1e6;
    const double len = PolylineLength(smooth);
    // The length needed for a name shrinks with detail: 18 km at 1, 9 km at 0.25. Size 2 and up is
    // named at any length.
    rv.named = len > 18000 * std::sqrt(std::max(0.2, w_.cfg.detail)) || size >= 2;
    if (rv.named) rv.name = names_.River();
    w_.rivers.push_back(rv);
    // Reaches: split where the size class changes along the (monotone) drained area.
    const std::size_t cells = path.size();
    int cur = -1;
    RiverReach reach;
    for (std::size_t q = 0; q < smooth.size(); ++q) {
      const double frac = double(q) / double(smooth.size() - 1);
      // Smoothing changed the number of points, so a point is matched to a path cell by its share
      // of the way. With 5 cells and 101 points, point 60 gives 0.6 * 4 = 2.4, hence cell 2.
      const std::size_t ci = std::min(cells - 1, std::size_t(std::lround(frac * double(cells - 1))));
      const int sz = std::max(SizeOf(acc_[std::size_t(path[ci])]), cur);
      if (sz != cur) {
        if (cur >= 0) {
          // The point of change ends one reach and starts the next, leaving no gap between them.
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

// Offsets are computed from the input line, so a shifted point doesn't affect its neighbours. The
// swing grows from zero at both ends over 1.5 wavelengths: at wavelength 700 it is half at 525 and
// full from 1050.
Polyline Builder::Meander(const Polyline& line, double amp, double wavelength) const {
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

void Builder::ReservoirOnMainRiver(Rng& r) {
  if (w_.rivers.empty()) return;
  std::size_t best = 0;
  for (std::size_t k = 1; k < w_.rivers.size(); ++k)
    if (w_.rivers[k].drainedKm2 > w_.rivers[best].drainedKm2) best = k;
  const Polyline& line = w_.rivers[best].line;
  const double total = PolylineLength(line);
  if (total < 8000) return;
  // Starts at 45% of the course and covers 18% of it, at most 22 km. A river of 100 km gets it
  // from 45 to 63 km.
  const double s0 = total * 0.45, s1 = s0 + std::min(total * 0.18, 22000.0);
  Polyline left, right;
  double s = 0;
  for (std::size_t k = 1; k + 1 < line.size(); ++k) {
    s += Distance(line[k - 1], line[k]);
    if (s < s0 || s > s1) continue;
    const double t = (s - s0) / (s1 - s0);
    // The square root moves the sine's peak from the middle to t = 0.25, so the lake is widest in
    // its upper part and narrows to a base of 250 at both ends.
    const double width = (250 + 1400 * std::sin(kPi * std::sqrt(t))) * (0.8 + 0.4 * r.Uniform());
    const Vec2 nrm = Perp(Normalized(line[k + 1] - line[k - 1]));
    left.push_back(line[k] + nrm * width);
    right.push_back(line[k] - nrm * width * 0.8);
  }
  if (left.size() < 4) return;
  // One bank is followed downstream and the other back upstream; without the reversal the ring
  // would cross itself.
  std::reverse(right.begin(), right.end());
  Polyline ring = left;
  ring.insert(ring.end(), right.begin(), right.end());
  ring = Chaikin(SimplifyRing(ring, 40), 2, true);
  if (SignedArea(ring) < 0) std::reverse(ring.begin(), ring.end());
  // One outline point in the sea drops the whole reservoir, before anything is stored.
  for (Vec2 p : ring)
    if (w_.IsSea(p)) return;
  AddWater(ring, WaterKind::Reservoir, r.Uniform(8, 25), r);
}

}  // namespace qx::gen::world
