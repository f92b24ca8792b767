// The builder of the invented country. Its stages run in the order Build() gives, each
// adding to the world what the ones before it allow for (rivers drain the relief,
// settlements keep off the water, roads link the settlements ...); they share the
// builder's state and live in one file each by what they make: terrain.cpp (coast, sea,
// border, relief, drainage, contours), water.cpp (lakes and rivers), settlements.cpp
// (settlements, their blocks, regions), roads.cpp (roads and railways), land_cover.cpp
// and landmarks.cpp (point features and labels).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <queue>
#include <string>
#include <vector>

#include "tools/demo/geography.h"
#include "tools/demo/noise.h"
#include "tools/demo/place_names.h"

namespace qx::gen::world {

class Builder {
public:
  Builder(const WorldConfig& cfg, std::uint64_t seed) : rng_(seed), names_(seed ^ 0x5EEDull) {
    w_.cfg = cfg;
    w_.seed = seed;
    W = cfg.width;
    H = cfg.height;
    box_ = {0, 0, W, H};
    std::uint64_t s = seed;
    for (auto& n : noiseSeeds_) n = SplitMix64(s);
  }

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
  static constexpr double kPi = 3.14159265358979323846;

  Vec2 F(double fx, double fy) const { return {fx * W, fy * H}; }
  Noise2 N(int k) const { return Noise2(noiseSeeds_[std::size_t(k)]); }
  // Spacing of settlements for the configured density.
  double Spacing() const { return std::sqrt(W * H * 0.62 / std::max(1, w_.cfg.settlements)); }

  // ---------------------------------------------------------------- coast and sea (terrain.cpp)
  void Coast();

  static Grid<std::uint8_t> Invert(const Grid<std::uint8_t>& g);

  std::size_t NearestCoastIndex(Vec2 p) const;

  // ---------------------------------------------------------------- state border (terrain.cpp)
  void Border();

  // ---------------------------------------------------------------- relief (terrain.cpp)
  void Terrain();

  double HeightFn(Vec2 p) const;

  // ---------------------------------------------------------------- drainage (terrain.cpp)
  void Drainage();

  int Idx(int i, int j) const { return j * w_.height.nx + i; }
  bool HasLandNeighbour(int i, int j) const;
  Vec2 CellPos(int k) const { return w_.height.Pos(k % w_.height.nx, k / w_.height.nx); }

  // ---------------------------------------------------------------- lakes (water.cpp)
  void Lakes();

  void AddWater(const Polyline& ring, WaterKind kind, double depth, Rng& r);

  // Densifies a ring or line and moves its points by a smooth noise of amplitude amp.
  Polyline Roughen(const Polyline& line, double step, double amp, int noise, bool closed = true) const;

  // ---------------------------------------------------------------- rivers (water.cpp)
  int SizeOf(double acc) const;

  void Rivers();

  Polyline Meander(const Polyline& line, double amp, double wavelength) const;

  void ReservoirOnMainRiver(Rng& r);

  // ---------------------------------------------------------------- settlements (settlements.cpp)
  void Settlements();

  Polyline Blob(Vec2 c, double radius, double elongation, double angle, int vertices, int noiseIndex,
                double seedOffset) const;

  void Outline(Settlement& s, Rng& r);

  void Blocks(int si, Rng& r);

  // ---------------------------------------------------------------- regions (settlements.cpp)
  void Regions();

  // ---------------------------------------------------------------- roads (roads.cpp)
  struct Graph {
    std::vector<std::vector<std::pair<int, double>>> adj;
    explicit Graph(std::size_t n) : adj(n) {}
    void Add(int a, int b, double w) {
      adj[std::size_t(a)].push_back({b, w});
      adj[std::size_t(b)].push_back({a, w});
    }
    // Shortest distance from a to b, giving up past limit.
    double Dist(int a, int b, double limit) const {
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

  bool CrossesWater(Vec2 a, Vec2 b) const;

  Polyline RoadLine(Vec2 a, Vec2 b, double roughness, Rng& r) const;

  // Links nodes (settlement indexes) by a minimum spanning tree over candidate edges,
  // then adds the candidates whose detour through the network is long.
  void Network(const std::vector<int>& nodes, int neighbours, double detour, double maxExtra, RoadRank rank,
               const std::string& prefix, int& number, Rng& r, Graph* shared = nullptr);

  Vec2 Pos(int settlement) const { return w_.settlements[std::size_t(settlement)].centre; }

  void Roads();

  void BridgeCrossings();

  // ---------------------------------------------------------------- railways (roads.cpp)
  void Railways();

  // ---------------------------------------------------------------- land cover (land_cover.cpp)
  void LandCover();

  // ---------------------------------------------------------------- contours (terrain.cpp)
  void Contours();

  // ---------------------------------------------------------------- point features (landmarks.cpp)
  void Features();

  // ---------------------------------------------------------------- labels (landmarks.cpp)
  void Labels();

  static Vec2 PointAt(const Polyline& l, double s);

  Rng rng_;
  NameGenerator names_;
  World w_;
  double W = 0, H = 0;
  Box box_;
  std::uint64_t noiseSeeds_[40]{};
  Grid<float> coastDist_, landDist_, riverDist_, regionLabel_;
  std::vector<std::uint8_t> land_, riverCells_;
  std::vector<int> down_, order_;
  std::vector<float> filled_, rawHeight_;
  std::vector<double> acc_;
  std::vector<int> bigForests_;
  std::vector<std::pair<Vec2, float>> hills_;
};

}  // namespace qx::gen::world
