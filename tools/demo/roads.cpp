// The road networks from highways to local roads, their bridges, and the railways.
#include "tools/demo/world_builder.h"

namespace qx::gen::world {

// Joins the settlements by roads and railways, then marks the bridges and the stations as
// features. Links are first chosen between settlement centres as straight segments, by length and
// by a water test; the chosen ones then get a bent, smoothed line. Roads and Railways both read
// w_.settlements, so the settlements must be placed first, and each works from its own fork of
// rng_. BridgeCrossings also needs the river reaches and runs last in Roads, when the road lines
// are final. The station search runs last in Railways for the same reason.
bool Builder::CrossesWater(Vec2 a, Vec2 b) const {
  const double len = Distance(a, b);
  // A 1000 m link gives 6 steps, so 5 inner points about 167 m apart are tested. The floor of 2
  // makes sure that even a very short link has its midpoint tested. The end points are left out.
  const int steps = std::max(2, int(len / 150));
  for (int s = 1; s < steps; ++s)
    if (w_.IsWater(Lerp(a, b, double(s) / steps))) return true;
  return false;
}

// The step passed to Displace grows with the length: 6 km gives 500 m, and below 3 km it stays at
// 250 m. The smoothing comes before Densify, so that the final spacing applies to the smoothed
// curve.
Polyline Builder::RoadLine(Vec2 a, Vec2 b, double roughness, Rng& r) const {
  const double len = Distance(a, b);
  Polyline l = Displace({a, b}, roughness, std::max(len / 12, 250.0), r);
  l = Chaikin(l, 2, false);
  return Densify(l, 70);
}

// Builds a shortest spanning forest over the candidate links (Kruskal), then adds links that spare
// a long way round. Candidates hold positions in nodes, not settlement indices; these are looked
// up only when positions or the shared graph are needed.
void Builder::Network(const std::vector<int>& nodes, int neighbours, double detour, double maxExtra,
                      RoadRank rank, const std::string& prefix, int& number, Rng& r, Graph* shared) {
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
    // A node has only n - 1 others, so the cap keeps the partial_sort range inside near.
    const std::size_t k = std::min<std::size_t>(std::size_t(neighbours), near.size());
    std::partial_sort(near.begin(), near.begin() + long(k), near.end());
    // While neighbours is below n, the smaller index goes first, so a pair found from both of its
    // ends gives two equal entries, which the unique below reduces to one.
    for (std::size_t q = 0; q < k; ++q)
      if (int(i) < near[q].second || neighbours >= int(n))
        cands.push_back({near[q].first, int(i), near[q].second});
      else
        cands.push_back({near[q].first, near[q].second, int(i)});
  }
  // Breaking ties by index puts equal pairs next to each other, as unique needs, and keeps the
  // result the same from run to run.
  std::sort(cands.begin(), cands.end(), [](const Cand& x, const Cand& y) {
    return x.len < y.len || (x.len == y.len && (x.a < y.a || (x.a == y.a && x.b < y.b)));
  });
  cands.erase(std::unique(cands.begin(), cands.end(),
                          [](const Cand& x, const Cand& y) { return x.a == y.a && x.b == y.b; }),
              cands.end());
  std::vector<int> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  // Union-find lookup with path halving: each step also points x at its grandparent, which keeps
  // the chains short.
  auto find = [&](int x) {
    while (parent[std::size_t(x)] != x)
      x = parent[std::size_t(x)] = parent[std::size_t(parent[std::size_t(x)])];
    return x;
  };
  Graph local(n);
  std::vector<Cand> chosen, rest;
  for (const Cand& c : cands) {
    // A link over water is dropped for good, so nodes split by water may stay in separate parts of
    // the network.
    if (CrossesWater(Pos(nodes[std::size_t(c.a)]), Pos(nodes[std::size_t(c.b)]))) continue;
    const int ra = find(c.a), rb = find(c.b);
    // Candidates come shortest first, so a link that joins two separate parts belongs to the
    // forest. One whose ends are already joined waits in rest for the second pass.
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
    // With a detour of 1.45 a 10 km link is added only if the way through the links chosen so far
    // is at least 14.5 km. Each added link enters local at once and so counts for the longer ones
    // after it.
    if (local.Dist(c.a, c.b, c.len * detour) < c.len * detour) continue;
    chosen.push_back(c);
    local.Add(c.a, c.b, c.len);
  }
  for (const Cand& c : chosen) {
    const int sa = nodes[std::size_t(c.a)], sb = nodes[std::size_t(c.b)];
    if (shared) shared->Add(sa, sb, c.len);
    Road road;
    road.rank = rank;
    road.line = RoadLine(Pos(sa), Pos(sb), rank <= RoadRank::Main ? 0.035 : 0.07, r);
    // The counter goes up before use, so a start value of 0 numbers the first road 1. An empty
    // prefix leaves the road without a number and the counter unchanged.
    if (!prefix.empty()) road.number = prefix + std::to_string(++number);
    road.surface = rank <= RoadRank::Regional ? (r.Chance(0.15) ? 1 : 0)
                                              : (rank == RoadRank::Local ? (r.Chance(0.6) ? 0 : 2) : 3);
    road.widthM = rank == RoadRank::Highway    ? 15
                  : rank == RoadRank::Main     ? 9
                  : rank == RoadRank::Regional ? 7
                                               : 5;
    w_.roads.push_back(std::move(road));
  }
}

void Builder::Roads() {
  Rng r = rng_.Fork(9);
  std::vector<int> big, mid, all, urbanUp;
  for (int k = 0; k < int(w_.settlements.size()); ++k) {
    // The lists are nested: a city is in all four, a town in three. Higher places therefore also
    // get links in the networks of lower rank.
    const SettlementRank rank = w_.settlements[std::size_t(k)].rank;
    if (rank <= SettlementRank::City) big.push_back(k);
    if (rank <= SettlementRank::Town) mid.push_back(k);
    if (rank <= SettlementRank::Urban) urbanUp.push_back(k);
    all.push_back(k);
  }
  int number = 0;
  const double sp = Spacing();
  // Passing the full count as neighbours makes every pair a candidate, and 1e12 in effect lifts
  // the length limit on extra links.
  Network(big, int(big.size()), 1.25, 1e12, RoadRank::Highway, "М-", number, r);
  number = 0;
  Network(mid, 5, 1.45, sp * 12, RoadRank::Main, "Р-", number, r);
  // Regional roads share their prefix with the main roads, so their count starts at 101.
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
      // A rejected end is not drawn again, so a settlement can end up with fewer tracks than the
      // number drawn.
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

// Files each river segment in a 2 km bucket by its midpoint, then tests each road segment against
// the 3 x 3 buckets around its own midpoint. This finds a crossing as long as half the lengths of
// the two segments add up to less than one bucket.
void Builder::BridgeCrossings() {
  const double bucket = 2000;
  const int bx = int(W / bucket) + 3, by = int(H / bucket) + 3;
  std::vector<std::vector<std::pair<int, int>>> grid(std::size_t(bx) * std::size_t(by));
  auto cellOf = [&](Vec2 p) {
    // Points off the map fall into the edge buckets instead of indexing outside the grid. x = 5000
    // gives 2 + 1 = column 3.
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
              // The value grows with the river width and is cut to whole metres: 12 m gives 15.6 +
              // 5 = 20.6, stored as 20.
              f.value = int(w_.reaches[std::size_t(rr)].widthM * 1.3 + 5);
              w_.features.push_back(f);
            }
          }
        }
    }
  }
}

// Links the capital, the cities and the largest towns by a spanning tree over all pairs, adds at
// most one loop, then narrow lines, then stations.
void Builder::Railways() {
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
  // Takes 35 % of the towns, rounded down but at least one: 10 towns give 3, and 2 towns give 1.
  for (std::size_t k = 0; k < towns.size() && k < std::size_t(std::max(1, int(towns.size() * 0.35))); ++k)
    nodes.push_back(towns[k]);
  // This return also skips the narrow-gauge lines and the stations.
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
      // Edges come in order of length, so this is the shortest one under the limit whose ends were
      // already joined when it was reached.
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
    // The chance is drawn only for single-track lines, so a change to the tracks rule also shifts
    // the later random draws.
    rw.electrified = rw.tracks == 2 || r.Chance(0.3);
    w_.railways.push_back(std::move(rw));
  }
  // Narrow-gauge lines from two towns into the country.
  for (std::size_t k = 0; k < towns.size() && k < 2; ++k) {
    // towns is sorted by falling population, so counting from the back picks the two smallest.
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
      // Projects the centre onto the nearest segment; t is clamped to keep the station on it, and
      // the 1e-9 avoids a division by zero when the segment has no length.
      const double t = std::clamp(Dot(s.centre - a, ab) / std::max(1e-9, Dot(ab, ab)), 0.0, 1.0);
      f.at = a + ab * t;
      f.name = s.name;
      w_.features.push_back(f);
      // One station per settlement: the first line in range wins, and the narrow lines come last
      // in w_.railways.
      break;
    }
  }
}

}  // namespace qx::gen::world
