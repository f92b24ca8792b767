// Land cover: forests, marshes, meadows, sand and the other patches.
#include "tools/demo/world_builder.h"

namespace qx::gen::world {

// Marks the samples where nothing may grow, then samples one field per kind of cover on the same
// grid, and the zero contour of each field becomes outlines in w_.cover. Settlements, water,
// heights and the river and coast distances must be ready first. bigForests_ keeps indices into
// w_.cover, so entries may be appended later but not removed or reordered.
void Builder::LandCover() {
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
    // The clearing grows with the settlement: a radius of 1000 m keeps 1400 m free.
    const double rad = s.radius * 1.15 + 250;
    const int i0 = std::max(0, int((s.centre.x - rad) / c)),
              i1 = std::min(nx - 1, int((s.centre.x + rad) / c) + 1);
    const int j0 = std::max(0, int((s.centre.y - rad) / c)),
              j1 = std::min(ny - 1, int((s.centre.y + rad) / c) + 1);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i)
        if (Distance(blocked.Pos(i, j), s.centre) < rad) blocked.at(i, j) = 1;
  }
  // Blocked samples get -1, below the contour level 0, so outlines close before they reach them.
  // Between a free sample of 0.5 and a blocked one the border falls a third of a cell from the
  // free one.
  auto field = [&](auto fn) {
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
  Grid<float> forest =
      field([&](Vec2 p) { return nf.Fbm(p.x / 14000, p.y / 14000, 5) + 0.25 * (HeightFn(p) / 400) - 0.12; });
  // With noise at 0, forest starts where HeightFn passes 192 m, since 0.25 * 192 / 400 = 0.12.
  for (Polyline& ring : IsoLines(forest, 0, true)) {
    const double area = SignedArea(ring);
    if (std::abs(area) < minArea) continue;
    Polyline shape = Roughen(Chaikin(ring, 1, true), c / 12, c * 0.3, 19);
    Cover kind = Cover::Glade;
    if (area > 0) {
      // A vertex of the outline stands for the whole forest, so each forest gets a single kind.
      const Vec2 ctr = ring[ring.size() / 2];
      const double g = ng.Fbm(ctr.x / 30000, ctr.y / 30000, 3);
      kind = (g > 0.12 || HeightFn(ctr) > 380) ? Cover::Conifer : g < -0.15 ? Cover::Broadleaf : Cover::Mixed;
    } else {
      // IsoLines runs holes clockwise; reversing them gives glades the same direction as forests.
      std::reverse(shape.begin(), shape.end());
    }
    w_.cover.push_back({shape, kind});
    if (area > 30e6 && r.Chance(0.8)) bigForests_.push_back(int(w_.cover.size()) - 1);
  }
  // Holes have a negative area, so the test for small patches drops them as well.
  auto patches = [&](const Grid<float>& f, Cover kind, double roughAmp, int noise) {
    for (Polyline& ring : IsoLines(f, 0, true)) {
      if (SignedArea(ring) < minArea) continue;
      Polyline shape = Roughen(Chaikin(ring, 1, true), c / 7, c * roughAmp, noise);
      w_.cover.push_back({shape, kind});
    }
  };
  patches(field([&](Vec2 p) { return ns.Fbm(p.x / 5000, p.y / 5000, 3) - 0.5; }), Cover::Sparse, 0.2, 21);
  patches(field([&](Vec2 p) { return nsh.Fbm(p.x / 4000, p.y / 4000, 3) - 0.52; }), Cover::Shrub, 0.1, 23);
  // On a river bank at height 0 the sum is 0.25 plus noise; 1500 m away it is about -0.1, and 65 m
  // of height also takes off 0.25.
  patches(field([&](Vec2 p) {
            return nm.Fbm(p.x / 9000, p.y / 9000, 4) * 0.8 + 0.55 * std::exp(-riverDist_.Sample(p) / 1500) -
                   HeightFn(p) / 260 - 0.3;
          }),
          Cover::Marsh, 0.12, 25);
  // With noise at 0 the meadow reaches about 530 m from the river.
  patches(field([&](Vec2 p) {
            return 0.7 * std::exp(-riverDist_.Sample(p) / 1200) + 0.3 * nmead.Fbm(p.x / 3000, p.y / 3000, 3) -
                   0.45;
          }),
          Cover::Meadow, 0.1, 27);
  // With noise at 0 the sand ends 1.125 cells from the coast, so the strip widens with the cell.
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
    const Vec2 dir{std::cos(t), std::sin(t)};
    if (r.Chance(0.35)) {
      const double rad = r.Uniform(140, 380);
      // With a settlement radius of 300 and rad 200 the centre lies 560 m out, leaving 60 m
      // between the two circles.
      const Vec2 ctr = s.centre + dir * (s.radius + rad + 60);
      if (!w_.IsWater(ctr) && w_.InCountry(ctr))
        w_.cover.push_back(
            {Blob(ctr, rad, r.Uniform(1, 1.6), r.Uniform(0, kPi), 14, 33, r.Uniform(0, 50)), Cover::Orchard});
    }
    if (r.Chance(0.4)) {
      // The minus sign puts the cemetery on the side opposite the orchard, so the two stay apart.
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

}  // namespace qx::gen::world
