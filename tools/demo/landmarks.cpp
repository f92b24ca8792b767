// Point features (churches, towers, heights ...) and the labels of seas, regions,
// rivers, hills and forests.
#include "tools/demo/world_builder.h"

namespace qx::gen::world {

// Fills w_.features from the settlements, relief, rivers, coast and large forests. It has to run
// after LandCover, which sets bigForests_, and before Labels, which reads the hills_ list built
// here. All steps draw from the one stream r, so an extra draw in an early step changes the places
// chosen in later ones.
void Builder::Features() {
  Rng r = rng_.Fork(12);
  // The square root spreads points evenly over the disc: a draw of 0.25 gives half the largest
  // distance, and that inner circle holds a quarter of the area.
  auto near = [&](const Settlement& s, double frac) {
    const double t = r.Uniform(0, 2 * kPi), d = s.radius * frac * std::sqrt(r.Uniform());
    return s.centre + Vec2{std::cos(t) * d, std::sin(t) * d};
  };
  // Points in water or outside the box are dropped without a retry, so the counts below are upper
  // limits.
  auto add = [&](Vec2 at, FeatureKind kind, int value = 0, std::string name = {}) {
    if (!box_.Contains(at) || w_.IsWater(at)) return;
    w_.features.push_back({at, kind, value, std::move(name)});
  };
  for (const Settlement& s : w_.settlements) {
    switch (s.rank) {
      case SettlementRank::Capital:
      case SettlementRank::City:
      case SettlementRank::Town: {
        // A capital tries for 8 churches, 4 hospitals and 5 monuments, a town for 2, 1 and 2.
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
        // A factor of 1.3 lets the windmill stand outside the settlement's radius.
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
  // The window is 3000 m to each side but at least two samples: a cell of 500 m gives 6, a cell of
  // 2000 m gives 2.
  const int rad = std::max(2, int(3000 / h.cell));
  // Staying rad samples away from the border keeps every h.at below inside the grid.
  for (int j = rad; j < h.ny - rad; j += 1)
    for (int i = rad; i < h.nx - rad; i += 1) {
      const float v = h.at(i, j);
      if (v < 60) continue;
      bool top = true;
      // Equality also disqualifies, so a flat summit with two equal samples yields no top, and of
      // two peaks in one window at most the higher survives.
      for (int b = -rad; b <= rad && top; ++b)
        for (int a = -rad; a <= rad && top; ++a)
          if ((a || b) && h.at(i + a, j + b) >= v) top = false;
      if (!top) continue;
      const Vec2 p = h.Pos(i, j);
      hills_.push_back({p, v});
    }
  // Highest first; Labels relies on this order when it names only the front of the list.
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
  // Only a point that ends up off the sea counts towards lights. The limit on tries ends the loop
  // when too few coast points qualify.
  for (int k = 0, tries = 0; k < lights && tries < 500; ++tries) {
    const Vec2 p = w_.coast[std::size_t(r.Below(int(w_.coast.size())))];
    if (!box_.Contains(p)) continue;
    // A little inland from the shore.
    Vec2 q = p;
    // Up to eight steps of 60 m east and 60 m south look for land, about 680 m in total.
    for (int s = 0; s < 8 && w_.IsSea(q); ++s) q = q + Vec2{60, -60};
    if (w_.IsSea(q)) continue;
    add(q, FeatureKind::Lighthouse, r.Range(15, 40));
    ++k;
  }
  // Forester's houses in the large forests.
  for (int idx : bigForests_) {
    const Polyline& ring = w_.cover[std::size_t(idx)].outline;
    const Vec2 c = Centroid(ring);
    // The centroid of a crescent-shaped outline can lie outside it; such a forest gets no house.
    if (PointInPolygon(ring, c)) add(c, FeatureKind::Forester);
  }
}

// Places captions using hills_ and bigForests_ from the earlier stages. Names are drawn before
// label tests the box, so a caption that is dropped has still used up its name, and reordering the
// blocks changes which names go where.
void Builder::Labels() {
  Rng r = rng_.Fork(13);
  auto label = [&](Vec2 at, Vec2 dir, LabelKind kind, std::string text) {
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
        // The sea caption starts 5% of the width west of the chosen point, so keeping 8% free
        // leaves it at least 3% inside the western edge.
        if (p.x < W * 0.08 || p.y > H * 0.95) continue;
        if (landDist_.at(i, j) > bd) bd = landDist_.at(i, j), best = p;
      }
    // If no sample is away from land, there is no sea to name.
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
    // The drained area is converted to square metres to match riverArea.
    const bool big = rv.drainedKm2 * 1e6 >= w_.cfg.riverArea * 40;
    const double every = big ? 30000 : 22000;
    const double textLen = 2500;
    // A big river of 40 km gets names at 6 and 36 km. Below about 3.6 km the text does not fit
    // after the 30% start, and the river stays without a name.
    for (double s = std::min(total * 0.3, 6000.0); s + textLen < total; s += every) {
      Vec2 a = PointAt(rv.line, s), b = PointAt(rv.line, s + textLen);
      // Swapping the ends makes the text read from west to east, and Perp then never points south,
      // so the offset does not put the name below the river.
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
    // Only the highest hills get names: of 20 hills, the first 4.
    if (k < hills_.size() / 6 + 1) label(p + Vec2{-500, 250}, {1, 0}, LabelKind::Hill, "г. " + names_.Hill());
  }
  for (int idx : bigForests_) {
    const Vec2 c = Centroid(w_.cover[std::size_t(idx)].outline);
    label(c + Vec2{-1500, 400}, {1, 0}, LabelKind::Forest, names_.Forest());
  }
  // Deserted places.
  const int tracts = std::max(2, int(25 * w_.cfg.detail));
  // Rejected points use up a try but not a place, so a map with little dry land gets fewer
  // captions instead of an endless loop.
  for (int k = 0, tries = 0; k < tracts && tries < 400; ++tries) {
    const Vec2 p{r.Uniform(0, W), r.Uniform(0, H)};
    if (!w_.InCountry(p) || w_.IsWater(p)) continue;
    // Rank 5 selects village-like names, and the shared set of places keeps a tract from repeating
    // a settlement's name.
    label(p, {1, 0}, LabelKind::Tract, "ур. " + names_.Settlement(5));
    ++k;
  }
}

// Walks the line, taking each segment's length off s until the rest falls within one. With
// segments of 100 and 50 m, s = 120 leaves 20, which is 0.4 of the second. Past the end it returns
// the last point, so the line must not be empty. The test on d avoids dividing by zero at repeated
// points.
Vec2 Builder::PointAt(const Polyline& l, double s) {
  for (std::size_t k = 1; k < l.size(); ++k) {
    const double d = Distance(l[k - 1], l[k]);
    if (s <= d) return Lerp(l[k - 1], l[k], d > 0 ? s / d : 0);
    s -= d;
  }
  return l.back();
}

}  // namespace qx::gen::world
