#include "tools/sample/osm_sample.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/demo/noise.h"
#include "tools/demo/place_names.h"
#include "tools/demo/prng.h"
#include "tools/sample/osm_xml_writer.h"

namespace qx::sample {
namespace {

struct P {
  double x, y;  // metres east and north of the region's centre
};

constexpr double kLat0 = 59.3, kLon0 = 26.0, kMetresPerDegree = 111320.0;

class Region {
public:
  Region(const std::string& path, const SampleOptions& o)
      : w_(path),
        rng_(o.seed),
        noise_(o.seed * 31 + 7),
        names_(o.seed * 17 + 3),
        s_(o.size),
        d_(std::max(1.0, o.detail)) {
    width_ = 60000 * s_;
    height_ = 40000 * s_;
  }

  SampleStats Build() {
    Coast();
    Country();
    Settlements();
    Rivers();
    Waters();
    Cover();
    Roads();
    Railway();
    Points();
    w_.Close();
    SampleStats st;
    st.nodes = w_.NodeCount();
    st.ways = w_.WayCount();
    st.relations = w_.RelationCount();
    st.settlements = int(places_.size());
    return st;
  }

private:
  struct Place {
    P at;
    int rank;  // 0 city, 1 town, 2 village, 3 hamlet
    std::string name;
    double radius;
  };

  long long Node(P p, const OsmTags& tags = {}) {
    const double lat = kLat0 + p.y / kMetresPerDegree;
    const double lon = kLon0 + p.x / (kMetresPerDegree * std::cos(kLat0 * M_PI / 180));
    return w_.Node(lat, lon, tags);
  }
  std::vector<long long> Nodes(const std::vector<P>& pts) {
    std::vector<long long> ids;
    ids.reserve(pts.size());
    for (P p : pts) ids.push_back(Node(p));
    return ids;
  }
  // Ways of at most `chunk` nodes that share their ends, as mappers split long features.
  std::vector<long long> Chain(const std::vector<long long>& ids, std::size_t chunk, const OsmTags& tags) {
    std::vector<long long> ways;
    for (std::size_t start = 0; start + 1 < ids.size();) {
      const std::size_t end = std::min(ids.size() - 1, start + chunk);
      ways.push_back(
          w_.Way(std::vector<long long>(ids.begin() + long(start), ids.begin() + long(end) + 1), tags));
      start = end;
    }
    return ways;
  }

  double CoastY(double x) const {
    return -0.28 * height_ + 3500 * s_ * noise_.Fbm(x / (7000 * s_), 0.5, 3) +
           900 * noise_.Fbm(x / 1500, 3.5, 3);
  }
  bool OnLand(P p, double margin) const {
    return p.y > CoastY(p.x) + margin && std::abs(p.x) < width_ / 2 - margin && p.y < height_ / 2 - margin;
  }

  // A blob of about radius r: a wobbly ring, anticlockwise, a vertex every `step` metres.
  std::vector<P> Blob(P c, double r, double step, double wobble = 0.35) {
    const int n = std::max(8, int(2 * M_PI * r / step));
    const double phase = rng_.Uniform(0, 100);
    std::vector<P> ring;
    for (int k = 0; k < n; ++k) {
      const double t = 2 * M_PI * k / n;
      const double rr =
          r * (1 + wobble * noise_.Fbm(phase + std::cos(t) * 1.3, phase + std::sin(t) * 1.3, 3));
      ring.push_back({c.x + rr * std::cos(t), c.y + rr * std::sin(t)});
    }
    return ring;
  }

  // A wandering line from a to b, a vertex every `step` metres.
  std::vector<P> Wander(P a, P b, double step, double amplitude) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const int n = std::max(2, int(len / step));
    const double nx = -(b.y - a.y) / len, ny = (b.x - a.x) / len;
    const double phase = rng_.Uniform(0, 100);
    std::vector<P> pts;
    for (int k = 0; k <= n; ++k) {
      const double t = double(k) / n;
      const double off =
          amplitude * std::sin(M_PI * t) * noise_.Fbm(phase + t * len / (4000 * std::max(s_, 1.0)), phase, 3);
      pts.push_back({a.x + (b.x - a.x) * t + nx * off, a.y + (b.y - a.y) * t + ny * off});
    }
    return pts;
  }

  void Coast() {
    std::vector<P> coast;
    for (double x = -width_ / 2 - 3000; x <= width_ / 2 + 3000; x += 80) coast.push_back({x, CoastY(x)});
    Chain(Nodes(coast), 400, {{"natural", "coastline"}});
    std::vector<std::pair<P, double>> islands;
    for (int k = 0; k < 2 + int(s_ * s_); ++k) {
      const double x = rng_.Uniform(-0.4, 0.4) * width_;
      const P c{x, CoastY(x) - rng_.Uniform(3000, 7000) * std::max(1.0, s_ * 0.5)};
      const double r = rng_.Uniform(600, 1800);
      bool apart = true;  // islands do not overlap (a coast never crosses another)
      for (const auto& [o, ro] : islands) apart &= std::hypot(o.x - c.x, o.y - c.y) > 1.6 * (r + ro);
      if (!apart) continue;
      islands.push_back({c, r});
      std::vector<P> ring = Blob(c, r, 60, 0.3);
      std::vector<long long> ids = Nodes(ring);
      ids.push_back(ids.front());
      w_.Way(ids, {{"natural", "coastline"}, {"place", "island"}, {"name", names_.Hill()}});
    }
    const double x = 0.15 * width_;
    Node({x, CoastY(x) - 0.07 * height_}, {{"place", "sea"}, {"name", "Тихий залив"}});
  }

  void Country() {
    // The border runs through the sea some way off the coast.
    const double x0 = -width_ / 2, x1 = width_ / 2, y0 = -0.45 * height_, y1 = height_ / 2;
    auto edge = [&](P a, P b) { return Wander(a, b, 150, 600 * s_); };
    std::vector<P> north = edge({x1, y1}, {x0, y1}), west = edge({x0, y1}, {x0, y0}),
                   south = edge({x0, y0}, {x1, y0}), east = edge({x1, y0}, {x1, y1});
    auto ring = [](std::vector<std::vector<P>> parts) {
      std::vector<P> r;
      for (auto& p : parts) r.insert(r.end(), p.begin(), p.end() - 1);
      return r;
    };
    std::vector<P> outline = ring({north, west, south, east});
    std::vector<long long> ids = Nodes(outline);
    ids.push_back(ids.front());
    const long long way = w_.Way(ids, {});
    w_.Relation({{"way", way, "outer"}}, {{"type", "boundary"},
                                          {"boundary", "administrative"},
                                          {"admin_level", "2"},
                                          {"name", "Приморская Республика"}});
    // Two regions, split by a wandering line from the sea to the northern border.
    std::vector<P> middle = Wander({0.05 * width_, y0}, {-0.05 * width_, y1}, 150, 3000 * s_);
    std::vector<P> westPart{{x0, y0}}, eastPart{{x1, y1}};
    westPart.insert(westPart.end(), middle.begin(), middle.end());
    westPart.push_back({x0, y1});
    eastPart.insert(eastPart.end(), middle.rbegin(), middle.rend());
    eastPart.push_back({x1, y0});
    const std::string regions[2] = {"Западная область", "Восточная область"};
    int k = 0;
    for (auto* part : {&westPart, &eastPart}) {
      std::vector<long long> r = Nodes(*part);
      r.push_back(r.front());
      w_.Way(r, {{"boundary", "administrative"}, {"admin_level", "4"}, {"name", regions[k++]}});
    }
  }

  P FreeSpot(double margin, double spacing) {
    for (int tries = 0; tries < 400; ++tries) {
      const P p{rng_.Uniform(-0.47, 0.47) * width_, rng_.Uniform(-0.25, 0.47) * height_};
      if (!OnLand(p, margin)) continue;
      bool ok = true;
      for (const Place& q : places_) ok &= std::hypot(q.at.x - p.x, q.at.y - p.y) > spacing + q.radius;
      if (ok) return p;
    }
    return {rng_.Uniform(-0.4, 0.4) * width_, 0.3 * height_};
  }

  void Streets(const Place& pl, double spacing) {
    for (double d = -pl.radius * 0.8; d <= pl.radius * 0.8; d += spacing) {
      const double half = std::sqrt(std::max(0.0, pl.radius * pl.radius * 0.64 - d * d));
      if (half < spacing) continue;
      const std::string street = names_.Settlement(5) + (rng_.Chance(0.5) ? " улица" : " переулок");
      w_.Way(Nodes(Wander({pl.at.x - half, pl.at.y + d}, {pl.at.x + half, pl.at.y + d}, 60, 40)),
             {{"highway", "residential"}, {"name", street}});
      OsmTags cross{{"highway", "residential"}};
      if (d_ > 1) cross.push_back({"name", names_.Settlement(5) + " проезд"});
      w_.Way(Nodes(Wander({pl.at.x + d, pl.at.y - half}, {pl.at.x + d, pl.at.y + half}, 60, 40)), cross);
    }
  }

  void Settlements() {
    // The port city: on the coast, with a place polygon and its built-up area.
    {
      const double x = -0.12 * width_;
      Place city{
          {x, CoastY(x) + 3500 * std::max(1.0, s_ * 0.6)}, 0, "Новоморск", 3000 * std::max(1.0, s_ * 0.6)};
      places_.push_back(city);
      Node(city.at, {{"place", "city"}, {"name", city.name}, {"population", "248000"}, {"capital", "yes"}});
      std::vector<long long> ring = Nodes(Blob(city.at, city.radius * 1.15, 50, 0.25));
      ring.push_back(ring.front());
      w_.Way(ring, {{"place", "city"}, {"name", city.name}, {"population", "248000"}});
      Streets(city, 280 / std::pow(d_, 1.5));
    }
    const int towns = std::max(4, int(4 * s_ * s_ * d_));
    for (int k = 0; k < towns; ++k) {
      Place t{FreeSpot(2500, 9000 * std::min(s_, 1.5)), 1, names_.Settlement(k == 0 ? 1 : 2),
              rng_.Uniform(900, 1500)};
      places_.push_back(t);
      OsmTags tags{
          {"place", "town"}, {"name", t.name}, {"population", std::to_string(rng_.Range(11, 70) * 1000)}};
      if (k < 2) tags.push_back({"capital", "4"});
      Node(t.at, tags);
      std::vector<long long> ring = Nodes(Blob(t.at, t.radius, 40, 0.3));
      ring.push_back(ring.front());
      w_.Way(ring, {{"landuse", "residential"}});
      Streets(t, 220 / std::pow(d_, 1.5));
    }
    const int villages = int(28 * s_ * s_), hamlets = int(30 * s_ * s_);
    for (int k = 0; k < villages + hamlets; ++k) {
      const bool village = k < villages;
      Place v{FreeSpot(800, village ? 2200 : 1200), village ? 2 : 3, names_.Settlement(village ? 4 : 5),
              village ? rng_.Uniform(250, 450) : 120};
      places_.push_back(v);
      OsmTags tags{{"place", village ? "village" : "hamlet"}, {"name", v.name}};
      if (village && rng_.Chance(0.6)) tags.push_back({"population", std::to_string(rng_.Range(120, 1900))});
      Node(v.at, tags);
      if (village && rng_.Chance(0.6)) {
        std::vector<long long> ring = Nodes(Blob(v.at, v.radius, 30, 0.3));
        ring.push_back(ring.front());
        w_.Way(ring, {{"landuse", "residential"}});
      }
    }
  }

  void Rivers() {
    const int rivers = std::max(3, int(3 * s_));
    for (int k = 0; k < rivers; ++k) {
      const double x0 = (-0.4 + 0.8 * (k + 0.5) / rivers) * width_;
      const P source{x0 + rng_.Uniform(-3000, 3000), 0.48 * height_};
      double x = source.x;
      std::vector<P> course;
      for (double y = source.y; y > CoastY(x) + 50; y -= 100) {
        x += 180 * noise_.Fbm(x / 3000.0, y / 3000.0 + k * 10, 3);
        course.push_back({x, y});
      }
      const std::string name = names_.River();
      const std::vector<long long> ids = Nodes(course);
      Chain(ids, 300, {{"waterway", "river"}, {"name", name}});
      rivers_.push_back(course);
      // Streams into it from both banks.
      for (int t = 0; t < int(6 * s_ * d_ * d_); ++t) {
        const std::size_t at = std::size_t(rng_.Range(int(course.size() / 10), int(course.size() * 8 / 10)));
        const double side = rng_.Chance(0.5) ? 1 : -1;
        const P mouth = course[at];
        const P start{mouth.x + side * rng_.Uniform(2000, 6000), mouth.y + rng_.Uniform(1000, 5000)};
        std::vector<P> stream = Wander(start, mouth, 70, 500);
        std::vector<long long> sid = Nodes(std::vector<P>(stream.begin(), stream.end() - 1));
        sid.push_back(ids[at]);
        OsmTags tags{{"waterway", "stream"}};
        if (rng_.Chance(0.4)) tags.push_back({"name", names_.River()});
        w_.Way(sid, tags);
      }
    }
  }

  void Waters() {
    for (int k = 0; k < int(6 * s_ * s_); ++k) {
      const P c = FreeSpot(1500, 1200);
      std::vector<long long> ring = Nodes(Blob(c, rng_.Uniform(300, 1100), 40, 0.4));
      ring.push_back(ring.front());
      w_.Way(ring, {{"natural", "water"}, {"name", "озеро " + names_.Lake()}});
    }
    const std::vector<P>& r = rivers_[rivers_.size() / 2];
    const P c = r[r.size() / 3];
    std::vector<long long> ring = Nodes(Blob(c, 1600, 50, 0.3));
    ring.push_back(ring.front());
    w_.Way(ring, {{"natural", "water"}, {"water", "reservoir"}, {"name", names_.Lake() + " водохранилище"}});
    for (int k = 0; k < int(8 * s_ * s_); ++k) {
      const P c2 = FreeSpot(300, 300);
      std::vector<long long> pond = Nodes(Blob(c2, rng_.Uniform(40, 90), 12, 0.3));
      pond.push_back(pond.front());
      w_.Way(pond, {{"natural", "water"}, {"water", "pond"}});
    }
  }

  void Cover() {
    const char* const leaves[] = {"needleleaved", "broadleaved", "mixed", ""};
    for (int k = 0; k < int(70 * s_ * s_ * d_ * d_); ++k) {
      const P c = FreeSpot(1000, 600);
      std::vector<long long> ring = Nodes(Blob(c, rng_.Uniform(600, 2600), 35 / (d_ * d_), 0.45));
      ring.push_back(ring.front());
      OsmTags tags{{rng_.Chance(0.7) ? "landuse" : "natural", ""}};
      tags[0].second = tags[0].first == "landuse" ? "forest" : "wood";
      const char* leaf = leaves[rng_.Below(4)];
      if (*leaf) tags.push_back({"leaf_type", leaf});
      if (rng_.Chance(0.15)) tags.push_back({"name", names_.Forest()});
      w_.Way(ring, tags);
    }
    for (int k = 0; k < int(16 * s_ * s_); ++k) {
      const std::vector<P>& r = rivers_[std::size_t(rng_.Below(int(rivers_.size())))];
      const P c = r[std::size_t(rng_.Below(int(r.size())))];
      std::vector<long long> ring =
          Nodes(Blob({c.x + rng_.Uniform(-800, 800), c.y}, rng_.Uniform(300, 1200), 30, 0.4));
      ring.push_back(ring.front());
      w_.Way(ring, {{"natural", "wetland"}, {"wetland", rng_.Chance(0.5) ? "bog" : "marsh"}});
    }
    for (const Place& p : places_) {
      if (p.rank != 2) continue;
      for (int k = 0; k < 2; ++k) {
        const double a = rng_.Uniform(0, 2 * M_PI), d = p.radius + rng_.Uniform(500, 1200);
        std::vector<long long> ring = Nodes(
            Blob({p.at.x + d * std::cos(a), p.at.y + d * std::sin(a)}, rng_.Uniform(300, 700), 40, 0.25));
        ring.push_back(ring.front());
        w_.Way(ring, {{"landuse", k == 0 ? "farmland" : "meadow"}});
      }
    }
  }

  void Road(P a, P b, const char* kind, const std::string& ref, double step = 100) {
    OsmTags tags{{"highway", kind}};
    if (!ref.empty()) tags.push_back({"ref", ref});
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    Chain(Nodes(Wander(a, b, step, std::min(1500.0, len * 0.08))), 250, tags);
  }

  void Roads() {
    const Place& city = places_[0];
    std::vector<const Place*> towns, villages;
    for (const Place& p : places_) {
      if (p.rank == 1) towns.push_back(&p);
      if (p.rank >= 2) villages.push_back(&p);
    }
    Road(city.at, towns[0]->at, "motorway", "A-1");
    Road(city.at, towns[1]->at, "trunk", "M-2");
    for (std::size_t k = 1; k + 1 < towns.size(); ++k)
      Road(towns[k]->at, towns[k + 1]->at, "primary", "P-" + std::to_string(10 + k));
    auto nearest = [&](P p, const std::vector<const Place*>& among, const Place* self) {
      const Place* best = nullptr;
      double bd = 1e18;
      for (const Place* q : among) {
        if (q == self) continue;
        const double d = std::hypot(q->at.x - p.x, q->at.y - p.y);
        if (d < bd) bd = d, best = q;
      }
      return best;
    };
    int n = 0;
    for (const Place* v : villages) {
      const Place* town = nearest(v->at, towns, nullptr);
      const double dt = std::hypot(town->at.x - v->at.x, town->at.y - v->at.y);
      const Place* other = nearest(v->at, villages, v);
      if (v->rank == 2 && dt < 12000 * s_)
        Road(v->at, town->at, "secondary", "C-" + std::to_string(100 + n++));
      else if (other)
        Road(v->at, other->at, v->rank == 2 ? "tertiary" : "unclassified", "");
      if (rng_.Chance(0.5)) {
        const double a = rng_.Uniform(0, 2 * M_PI);
        Road(v->at, {v->at.x + 2500 * std::cos(a), v->at.y + 2500 * std::sin(a)}, "track", "", 60);
      }
    }
  }

  void Railway() {
    std::vector<const Place*> stops{&places_[0]};
    for (const Place& p : places_)
      if (p.rank == 1 && stops.size() < 4) stops.push_back(&p);
    for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
      Chain(Nodes(Wander(stops[k]->at, stops[k + 1]->at, 100, 800)), 300,
            {{"railway", "rail"}, {"name", "Приморская железная дорога"}});
    }
    for (const Place* s : stops)
      Node({s->at.x + 300, s->at.y - 200}, {{"railway", "station"}, {"name", s->name}});
  }

  void Points() {
    for (int k = 0; k < int(6 * s_ * s_); ++k) {
      const P p = FreeSpot(2000, 800);
      Node(p, {{"natural", "peak"},
               {"name", "гора " + names_.Hill()},
               {"ele", std::to_string(rng_.Range(120, 460))}});
    }
    for (const Place& p : places_)
      if (p.rank <= 2 && rng_.Chance(0.7))
        Node({p.at.x - 120, p.at.y + 90}, {{"amenity", "place_of_worship"}});
    const double x = 0.3 * width_;
    Node({x, CoastY(x) - 30}, {{"man_made", "lighthouse"}, {"name", "Северный маяк"}});
  }

  OsmXmlWriter w_;
  gen::Rng rng_;
  gen::Noise2 noise_;
  gen::NameGenerator names_;
  double s_, d_, width_ = 0, height_ = 0;
  std::vector<Place> places_;
  std::vector<std::vector<P>> rivers_;
};

}  // namespace

SampleStats WriteSampleRegion(const std::string& path, const SampleOptions& options) {
  return Region(path, options).Build();
}

}  // namespace qx::sample
