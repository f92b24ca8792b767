// Settlements with their outlines and blocks, and the regions around the capitals
// of the regions.
#include "tools/demo/world_builder.h"

namespace qx::gen::world {

// Places the settlements by weighted random draws over the cells of the height grid, gives them
// outlines and, if configured, blocks and streets, and divides the country into regions. It needs
// the results of the terrain steps: height, land_, acc_, riverCells_ and coastDist_. Ranks are
// placed from the capital down, because every later candidate must keep its distance from all
// settlements already there. Blocks runs once the list is complete, as it refers to settlements by
// index. Regions depends on the regionCentre flags set here and labels each cell with one of those
// centres.
void Builder::Settlements() {
  Rng r = rng_.Fork(6);
  const Grid<float>& h = w_.height;
  Grid<std::uint8_t> river(h.nx, h.ny, h.x0, h.y0, h.cell, 0);
  // Only cells that drain at least three times riverArea count here, so small streams do not draw
  // settlements.
  for (std::size_t k = 0; k < acc_.size(); ++k)
    river.v[k] = (riverCells_[k] && acc_[k] >= w_.cfg.riverArea * 3) ? 1 : 0;
  riverDist_ = DistanceFrom(river);
  std::vector<double> cum(acc_.size(), 0);
  double total = 0;
  for (std::size_t k = 0; k < acc_.size(); ++k) {
    const Vec2 p = CellPos(int(k));
    // A cell that fails the test keeps weight 0. Its running total then equals the one before it,
    // so upper_bound does not pick it.
    double s = 0;
    if (land_[k] && w_.InCountry(p) && !w_.IsWater(p) && h.v[k] < 650) {
      // A cell at sea level right by a river and the coast gets 0.3 + 1.3 + 0.9 + 0.4 = 2.9; one
      // far from both and above 400 m gets about 0.3, so it is drawn about ten times less often.
      s = 0.3 + 1.3 * std::exp(-riverDist_.v[k] / 2500) + 0.9 * std::exp(-coastDist_.v[k] / 4000) +
          0.4 * std::max(0.0, 1 - h.v[k] / 400.0);
    }
    total += s;
    cum[k] = total;
  }
  if (total <= 0) return;
  // Draws a cell in proportion to its weight by binary search in the running totals, then moves
  // the point by up to half a cell each way. The shifted point can land in water or abroad, so the
  // caller tests it again.
  auto sample = [&]() {
    const double u = r.Uniform() * total;
    const std::size_t k = std::size_t(std::upper_bound(cum.begin(), cum.end(), u) - cum.begin());
    return CellPos(int(std::min(k, cum.size() - 1))) +
           Vec2{r.Uniform(-0.5, 0.5), r.Uniform(-0.5, 0.5)} * h.cell;
  };
  const int N = w_.cfg.settlements;
  struct RankPlan {
    SettlementRank rank;
    int count;
    double spacing;  // times Spacing()
    int popLo, popHi;
    double density;  // people per km^2 of built-up area
  };
  const int cities = std::max(1, int(std::lround(N * 0.0035)));
  const int towns = std::max(1, int(std::lround(N * 0.027)));
  const int urban = std::max(1, int(std::lround(N * 0.07)));
  const int villages = std::max(2, int(std::lround(N * 0.37)));
  // Hamlets take what is left: N = 2000 gives 7 cities, 54 towns, 140 urban places, 740 villages
  // and 1058 hamlets. For a very small N the minimums above win, and the rest is held at 0.
  const int hamlets = std::max(0, N - 1 - cities - towns - urban - villages);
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
        // Every 80th attempt cuts the wanted distance by a fifth, so a crowded rank can still find
        // room. If all 400 attempts fail, the settlement is left out.
        if (attempt % 80 == 79) minDist *= 0.8;
        Vec2 p = sample();
        if (plan.rank == SettlementRank::Capital) {
          // The capital: the best of many samples, away from the border.
          double bs = -1;
          for (int q = 0; q < 300; ++q) {
            const Vec2 c2 = sample();
            const double dB = DistanceToPolyline(w_.border, c2);
            // Each of the three terms is at most 1; the border term reaches that at a fifth of the
            // map width from the border.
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
          // A large neighbour can ask for more than the rank does: a radius of 5000 m keeps others
          // 8000 m from its centre, even when minDist is 3000.
          const double need = std::max(minDist, (s.radius + 0.0) * 1.6);
          if (Distance(s.centre, p) < need) ok = false;
        }
        if (ok) best = p, found = true;
      }
      if (!found) continue;
      Settlement s;
      s.centre = best;
      s.rank = plan.rank;
      // The product of two uniform draws favours small exponents, so most places lie near popLo.
      // For a town at scale 1, an exponent of 0.25 gives about 18300 people.
      s.population = std::max(
          15, int(std::lround(plan.popLo * w_.cfg.populationScale *
                              std::pow(double(plan.popHi) / plan.popLo, r.Uniform() * r.Uniform()))));
      // The radius of a circle with the built-up area: 26000 people at 2600 per km^2 need 10 km^2,
      // so about 1784 m. The floor of 220 m applies to the smallest hamlets.
      s.radius = std::max(220.0, std::sqrt(s.population / plan.density / kPi) * 1000);
      s.name = names_.Settlement(int(plan.rank));
      s.regionCentre = plan.rank <= SettlementRank::City;
      s.districtCentre = plan.rank == SettlementRank::Town;
      Outline(s, r);
      w_.settlements.push_back(std::move(s));
    }
  }
  if (w_.cfg.cityBlocks)
    for (std::size_t k = 0; k < w_.settlements.size(); ++k) Blocks(int(k), r);
}

// The noise is read along a circle, so the ring closes without a jump, and seedOffset selects
// another part of the noise. Elongation stretches one axis and shrinks the other by the same
// factor, which roughly keeps the area.
Polyline Builder::Blob(Vec2 c, double radius, double elongation, double angle, int vertices, int noiseIndex,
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

// The main body must go in first, because Blocks takes parts[0] as the outline to fill; satellites
// follow it.
void Builder::Outline(Settlement& s, Rng& r) {
  const int verts = std::clamp(int(s.radius / 90), 14, 96);
  const double angle = r.Uniform(0, kPi), elong = r.Uniform(1.0, 1.45);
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
    const double t = r.Uniform(0, 2 * kPi), d = s.radius * r.Uniform(1.35, 1.8);
    const Vec2 c = s.centre + Vec2{std::cos(t) * d, std::sin(t) * d};
    // A satellite at sea or abroad is skipped and not drawn again, so the count above is an upper
    // limit.
    if (!w_.InCountry(c) || w_.IsWater(c)) continue;
    const double rad = s.radius * r.Uniform(0.22, 0.38);
    s.parts.push_back(Blob(c, rad, r.Uniform(1.0, 1.4), r.Uniform(0, kPi), std::clamp(int(rad / 80), 10, 48),
                           7, r.Uniform(0, 100)));
  }
}

// Works in a turned frame with axes u and v. Villages and hamlets get two rows of houses; larger
// places get a grid of blocks and then streets in the gaps.
void Builder::Blocks(int si, Rng& r) {
  const Settlement& s = w_.settlements[std::size_t(si)];
  const Polyline& outline = s.parts[0];
  const double angle = r.Uniform(0, kPi / 2);
  const Vec2 u{std::cos(angle), std::sin(angle)}, v = Perp(u);
  auto addBlock = [&](Vec2 c, double bu, double bv, BlockKind kind) {
    Polyline b = {c + u * (-bu / 2) + v * (-bv / 2), c + u * (bu / 2) + v * (-bv / 2),
                  c + u * (bu / 2) + v * (bv / 2), c + u * (-bu / 2) + v * (bv / 2)};
    // A block is dropped as a whole when one of its corners is outside the outline or in water.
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
        // The 18 m offset on each side leaves a 36 m strip between the two rows for the street.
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
  // The grid reaches at least 1.6 radii each way to cover an outline that bulges. A town of 1784 m
  // radius with a pitch of 280 m gives n = 11.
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
      // Blocks are centred on whole multiples of the pitch, so the half step puts the street
      // midway between two rows.
      const Vec2 base = s.centre + across * ((a + 0.5) * pitch);
      Polyline run;
      for (int t = -2 * n; t <= 2 * n; ++t) {
        const Vec2 p = base + along * (t * pitch / 2);
        if (PointInPolygon(outline, p) && !w_.IsWater(p)) {
          run.push_back(p);
        } else if (!run.empty()) {
          // Points are half a pitch apart, so three of them make a street at least one pitch long.
          // The run is straight, so its two ends are enough.
          if (run.size() >= 3)
            w_.roads.push_back({Polyline{run.front(), run.back()}, RoadRank::Street, "", 0, 10});
          run.clear();
        }
      }
      // Writes the run that is still open when the scan ends inside the outline.
      if (run.size() >= 3)
        w_.roads.push_back({Polyline{run.front(), run.back()}, RoadRank::Street, "", 0, 10});
    }
}

// Gives each cell in the country to the nearest centre by a distorted distance, then traces each
// region with IsoLines and keeps the borders between regions.
void Builder::Regions() {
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
        // The noise changes distances by a varying factor, so borders bend instead of running
        // straight. Adding c shifts the noise for each centre; the same factor for all would
        // cancel out.
        const double d = Distance(p, centres[c]) * (1 + 0.25 * nz.Fbm(p.x / 25000 + c, p.y / 25000, 3));
        if (d < best) best = d, bi = int(c);
      }
      label.at(i, j) = float(bi);
    }
  regionLabel_ = label;
  for (std::size_t a = 0; a < centres.size(); ++a) {
    Grid<float> f = label;
    // Labels are small whole numbers, which float holds exactly, so the equality test is reliable.
    // With 1 and -1, level 0 falls midway between samples.
    for (auto& v : f.v) v = (v == float(a)) ? 1.0f : -1.0f;
    for (const Polyline& ring : IsoLines(f, 0, true)) {
      if (SignedArea(ring) <= 0) continue;
      // Keep the stretches that face a region with a higher number.
      Polyline run;
      auto flush = [&] {
        if (run.size() >= 4) w_.regionBorders.push_back(Roughen(Chaikin(run, 2, false), 200, 120, 9, false));
        run.clear();
      };
      for (std::size_t k = 0; k < ring.size(); ++k) {
        const Vec2 p = ring[k], q = ring[(k + 1) % ring.size()];
        const Vec2 out = p + Perp(Normalized(q - p)) * (-h.cell * 0.8);  // right side = outside
        const float other = label.Near(out);
        // A border between regions 1 and 3 is kept only in the pass for 1, so it is not drawn
        // twice. Cells outside the country are labelled -1 and so fail this test too. Stretches
        // along the state border or the coast are left out.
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

}  // namespace qx::gen::world
