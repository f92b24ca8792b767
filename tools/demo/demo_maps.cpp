/*
 * Turns the generated world into the object lists of two map sheets, a detailed main map and a
 * generalised overview, and then builds the city and name indexes. World geometry in metres passes
 * through a sink that cuts it to the sheet, rounds it to the grid, keeps each object within its
 * point limit and appends it to the result. Each object gets a settlement number stored at the
 * same position in a parallel list. The index builders run after a map is built and also need a
 * table from built position to index in the written map.
 */
#include "tools/demo/demo_maps.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "classifier/cp1251.h"
#include "mapdata/city_index_file.h"
#include "mapdata/name_index_builder.h"

namespace qx::gen {

// Scales metres from the sheet's corner linearly onto the grid range and rounds to the nearest
// grid unit. With a grid of 0..1000 over 4000 m, a p.x of 1001 gives 250.25 and so column 250.
TGridPoint SheetGrid::ToGrid(Vec2 p) const {
  const double x = xMin + p.x / width * (double(xMax) - xMin);
  const double y = yMin + p.y / height * (double(yMax) - yMin);
  // The clamp comes before the cast, so a position beyond the sheet lands on its edge instead of
  // wrapping round in 16 bits.
  return {std::int16_t(std::clamp(std::lround(x), long(xMin), long(xMax))),
          std::int16_t(std::clamp(std::lround(y), long(yMin), long(yMax)))};
}

namespace {

// Collects the objects of one map sheet, cutting geometry to the sheet and to the
// limits of an object (8192 points).
class ObjectSink {
public:
  static constexpr std::size_t kMaxPoints = 8192;

  // The sink keeps references to cls, grid and out, so all three must outlive it. The clipping box
  // starts at 0,0 and takes its size from the world, in metres, not from the grid.
  ObjectSink(const World& world, const DemoClassifier& cls, const SheetGrid& grid, BuiltMap& out)
      : cls_(cls), grid_(grid), out_(out), box_{0, 0, world.cfg.width, world.cfg.height} {}

  // Starts an attribute list with the name, or an empty list for an empty name. Callers append
  // further attributes after it, and BuildNameIndex finds a name only when it comes first.
  std::vector<std::uint8_t> Named(const std::string& utf8) const {
    std::vector<std::uint8_t> a;
    if (!utf8.empty()) AppendAttrText(a, cls_.AttrIndex(Attr::Name), Utf8ToCp1251(utf8));
    return a;
  }
  // Rounds to the nearest whole number, halves away from zero, and limits the result to 0..65535:
  // 2.5 is stored as 3, -4 as 0 and 70000 as 65535.
  void Number(std::vector<std::uint8_t>& a, Attr attr, double v) const {
    AppendAttrNumber(a, cls_.AttrIndex(attr), std::uint16_t(std::clamp(std::lround(v), 0l, 65535l)));
  }
  void Coded(std::vector<std::uint8_t>& a, Attr attr, Value v) const {
    AppendAttrCoded(a, cls_.AttrIndex(attr), cls_.ValueOffset(v));
  }

  // A point outside the sheet is dropped here, because ToGrid would otherwise move it onto the
  // edge.
  void Point(Cls c, Vec2 p, std::vector<std::uint8_t> attrs = {}) {
    if (!box_.Contains(p)) return;
    Emit(c, {grid_.ToGrid(p)}, std::move(attrs), -1);
  }

  // A line that leaves the sheet and returns becomes several objects, each with a full copy of the
  // attributes.
  void Line(Cls c, const Polyline& line, const std::vector<std::uint8_t>& attrs = {}) {
    for (const Polyline& piece : ClipLineToBox(line, box_)) {
      std::vector<TGridPoint> pts = Convert(piece);
      // A piece shorter than a grid unit can shrink to one point, which is no line.
      if (pts.size() < 2) continue;
      for (std::size_t start = 0; start + 1 < pts.size();) {
        // Each part starts at the last point of the one before, so the drawn line has no gap. A
        // piece of 10000 points gives points 0..8191 and then 8191..9999.
        const std::size_t end = std::min(pts.size() - 1, start + kMaxPoints - 1);
        Emit(c, std::vector<TGridPoint>(pts.begin() + long(start), pts.begin() + long(end) + 1), attrs, -1);
        start = end;
      }
    }
  }

  // An area of more points than an object holds is cut into strips (its classes draw
  // no outline, so the cuts do not show); a settlement part is simplified instead.
  void Area(Cls c, const Polyline& ring, const std::vector<std::uint8_t>& attrs = {}, int settlement = -1) {
    // The limit is tested on the converted points, since rounding to the grid merges neighbours
    // and may bring a long ring under it.
    Polyline clipped = ClipRingToBox(ring, box_);
    if (clipped.size() < 3) return;
    if (settlement < 0 && Convert(clipped).size() > kMaxPoints) {
      SplitArea(c, clipped, BoundsOf(clipped), attrs);
      return;
    }
    Piece(c, clipped, attrs, settlement);
  }

  // Halves the strip by east until the part of the ring inside it is small enough, then emits that
  // part. Water calls this directly for the sea with the whole sheet as the first strip.
  void SplitArea(Cls c, const Polyline& ring, Box strip, const std::vector<std::uint8_t>& attrs = {}) {
    Polyline piece = ClipRingToBox(ring, strip);
    if (piece.size() < 3) return;
    // Splitting stops at 8176 points or in a strip narrower than 1000 m, which bounds the
    // recursion: a strip of 64000 m is halved at most seven times, down to 500 m. A narrow strip
    // that still holds too many points is left to Piece to simplify.
    if (Convert(piece).size() <= kMaxPoints - 16 || strip.x1 - strip.x0 < 1000) {
      Piece(c, piece, attrs, -1);
      return;
    }
    const double mid = (strip.x0 + strip.x1) / 2;
    // Both halves are cut from the whole ring and share the edge at mid, which rounds to the same
    // grid column on either side, so the strips meet.
    SplitArea(c, ring, {strip.x0, strip.y0, mid, strip.y1}, attrs);
    SplitArea(c, ring, {mid, strip.y0, strip.x1, strip.y1}, attrs);
  }

  // Emits one ring as exactly one object, or none if fewer than three grid points remain.
  void Piece(Cls c, const Polyline& ring, const std::vector<std::uint8_t>& attrs, int settlement) {
    std::vector<TGridPoint> pts = Convert(ring);
    // The tolerance doubles (5, 10, 20 and so on) until the ring fits. Every try starts from the
    // full ring, so errors of earlier tries do not add up.
    for (double tol = 5; pts.size() > kMaxPoints; tol *= 2) pts = Convert(SimplifyRing(ring, tol));
    if (pts.size() < 3) return;
    Emit(c, std::move(pts), attrs, settlement);
  }

  // Horizontal texts have one point; rotated ones a second point along the baseline.
  void Text(Cls c, Vec2 at, Vec2 dir, const std::string& text, bool rotated) {
    if (!box_.Contains(at) || text.empty()) return;
    std::vector<TGridPoint> pts{grid_.ToGrid(at)};
    if (rotated) {
      // The second point only gives the direction, 2000 m on for a dir of length 1, and is held
      // inside the sheet. If it rounds to the same grid point as the first, it is left out and the
      // text is stored as a horizontal one.
      Vec2 end = at + dir * 2000.0;
      end.x = std::clamp(end.x, 0.0, box_.x1);
      end.y = std::clamp(end.y, 0.0, box_.y1);
      const TGridPoint q = grid_.ToGrid(end);
      if (q.x != pts[0].x || q.y != pts[0].y) pts.push_back(q);
    }
    Emit(c, std::move(pts), Named(text), -1);
  }

  // Counts the objects emitted so far, after cutting and splitting; BuildMainMap compares it with
  // its limit.
  int Count() const { return int(out_.objects.size()); }

private:
  // Converts to grid points and drops those equal to the point just before. Equal points further
  // apart stay, including the closing point of a ring, which Emit removes.
  std::vector<TGridPoint> Convert(const Polyline& line) const {
    std::vector<TGridPoint> pts;
    pts.reserve(line.size());
    for (Vec2 p : line) {
      const TGridPoint g = grid_.ToGrid(p);
      if (!pts.empty() && pts.back().x == g.x && pts.back().y == g.y) continue;
      pts.push_back(g);
    }
    return pts;
  }

  // The one place that adds to the map. It must append to objects and settlementOf together,
  // because both index builders look up an object's settlement by its position.
  void Emit(Cls c, std::vector<TGridPoint> pts, std::vector<std::uint8_t> attrs, int settlement) {
    MapObject o;
    o.classIndex = cls_.Index(c);
    o.kind = cls_.KindOf(c);
    // Areas are stored without the repeated closing point. The size test keeps the removal from
    // leaving fewer than three points.
    if (o.kind == 3 && pts.size() > 3 && pts.front().x == pts.back().x && pts.front().y == pts.back().y)
      pts.pop_back();
    o.points = std::move(pts);
    o.attrs = std::move(attrs);
    out_.objects.push_back(std::move(o));
    out_.settlementOf.push_back(settlement);
  }

  const DemoClassifier& cls_;
  const SheetGrid& grid_;
  BuiltMap& out_;
  Box box_;
};

Cls CoverClass(Cover c) {
  switch (c) {
    case Cover::Conifer: return Cls::Conifer;
    case Cover::Broadleaf: return Cls::Broadleaf;
    case Cover::Mixed: return Cls::Mixed;
    case Cover::Sparse: return Cls::Sparse;
    case Cover::Shrub: return Cls::Shrub;
    case Cover::Glade: return Cls::Glade;
    case Cover::Marsh: return Cls::Marsh;
    case Cover::Meadow: return Cls::Meadow;
    case Cover::Sand: return Cls::Sand;
    case Cover::Orchard: return Cls::Orchard;
    case Cover::Cemetery: return Cls::Cemetery;
    case Cover::Stones: return Cls::Stones;
  }
  return Cls::Meadow;
}

// The capital shares the class of the cities; its Status attribute tells it apart.
Cls SettlementClass(SettlementRank r) {
  switch (r) {
    case SettlementRank::Capital:
    case SettlementRank::City: return Cls::City;
    case SettlementRank::Town: return Cls::Town;
    case SettlementRank::Urban: return Cls::Urban;
    case SettlementRank::Village: return Cls::Village;
    case SettlementRank::Hamlet: return Cls::Hamlet;
  }
  return Cls::Hamlet;
}

Cls RoadClass(RoadRank r) {
  switch (r) {
    case RoadRank::Highway: return Cls::Highway;
    case RoadRank::Main: return Cls::MainRoad;
    case RoadRank::Regional: return Cls::RegionalRoad;
    case RoadRank::Local: return Cls::LocalRoad;
    case RoadRank::Track: return Cls::Track;
    case RoadRank::Path: return Cls::Path;
    case RoadRank::Street: return Cls::Street;
  }
  return Cls::LocalRoad;
}

Cls FeatureClass(FeatureKind k) {
  switch (k) {
    case FeatureKind::Church: return Cls::Church;
    case FeatureKind::Chapel: return Cls::Chapel;
    case FeatureKind::Tower: return Cls::Tower;
    case FeatureKind::Well: return Cls::Well;
    case FeatureKind::Station: return Cls::Station;
    case FeatureKind::Trig: return Cls::Trig;
    case FeatureKind::Windmill: return Cls::Windmill;
    case FeatureKind::Monument: return Cls::Monument;
    case FeatureKind::Factory: return Cls::Factory;
    case FeatureKind::Lighthouse: return Cls::Lighthouse;
    case FeatureKind::Spring: return Cls::Spring;
    case FeatureKind::Bridge: return Cls::Bridge;
    case FeatureKind::Mine: return Cls::Mine;
    case FeatureKind::School: return Cls::School;
    case FeatureKind::Hospital: return Cls::Hospital;
    case FeatureKind::PostOffice: return Cls::PostOffice;
    case FeatureKind::Airfield: return Cls::Airfield;
    case FeatureKind::Forester: return Cls::Forester;
    // Ferries have no class of their own and are shown with the bridge's.
    case FeatureKind::Ferry: return Cls::Bridge;
  }
  return Cls::Church;
}

Cls LabelClass(LabelKind k) {
  switch (k) {
    case LabelKind::Sea: return Cls::SeaName;
    case LabelKind::Bay: return Cls::BayName;
    case LabelKind::Region: return Cls::RegionName;
    case LabelKind::River: return Cls::RiverName;
    case LabelKind::Stream: return Cls::StreamName;
    // Lake names share the class of stream names, but BuildMainMap writes them horizontally.
    case LabelKind::Lake: return Cls::StreamName;
    case LabelKind::Hill: return Cls::HillName;
    case LabelKind::Height: return Cls::HeightMark;
    case LabelKind::Forest: return Cls::ForestName;
    case LabelKind::Tract: return Cls::TractName;
  }
  return Cls::TractName;
}

Cls ReachClass(int size) {
  return size >= 3   ? Cls::RiverLarge
         : size == 2 ? Cls::RiverMedium
         : size == 1 ? Cls::RiverSmall
                     : Cls::Stream;
}

// Picks a species from the patch number k, so the choice is repeatable and uses no random draw.
// For k = 7 a conifer patch gets Spruce, a broadleaf one Oak (7 % 3 = 1) and a mixed one Birch.
Value SpeciesOf(Cover c, std::size_t k) {
  static const Value conifer[] = {Value::Pine, Value::Spruce};
  static const Value broad[] = {Value::Birch, Value::Oak, Value::Aspen};
  if (c == Cover::Conifer) return conifer[k % 2];
  if (c == Cover::Broadleaf) return broad[k % 3];
  return k % 2 ? Value::Birch : Value::Pine;
}

void Settlements(const World& w, ObjectSink& sink, bool overview) {
  for (std::size_t k = 0; k < w.settlements.size(); ++k) {
    const Settlement& s = w.settlements[k];
    // Compares by the order of the enum: ranks declared after Town are left out of the overview.
    if (overview && s.rank > SettlementRank::Town) continue;
    // The main map's settlements are named by the city index, and their descriptions
    // say so once; the overview has no index and keeps the name on the object.
    std::vector<std::uint8_t> a = overview ? sink.Named(s.name) : std::vector<std::uint8_t>{};
    // A population that does not fit 16 bits is stored in thousands under another attribute: 65535
    // stays as it is, while 65536 becomes 66.
    if (s.population <= 65535)
      sink.Number(a, Attr::Population, s.population);
    else
      sink.Number(a, Attr::PopulationK, s.population / 1000.0);
    // The first match wins, so a capital that is also a region centre is marked as Capital.
    sink.Coded(a, Attr::Status,
               s.rank == SettlementRank::Capital ? Value::Capital
               : s.regionCentre                  ? Value::RegionCentre
               : s.districtCentre                ? Value::DistrictCentre
                                                 : Value::Ordinary);
    for (std::size_t p = 0; p < s.parts.size(); ++p) {
      if (overview && p > 0) break;
      // Outlying parts are drawn and captioned as the smallest settlements, so that the
      // name of a city shows once at the scales where its own caption is drawn.
      const Cls cls = p == 0 ? SettlementClass(s.rank) : SettlementClass(SettlementRank::Hamlet);
      // Passing k ties every part on the main map to its settlement. The overview passes -1, so
      // its objects have no settlement number and go by the name in their attributes.
      sink.Area(cls, overview ? SimplifyRing(s.parts[p], 150) : s.parts[p], a, overview ? -1 : int(k));
    }
  }
}

// A simplify of 0 keeps the outlines as they are, and a minArea of 0 keeps every water body.
void Water(const World& w, ObjectSink& sink, double simplify, double minArea) {
  const Box all{0, 0, w.cfg.width, w.cfg.height};
  sink.SplitArea(Cls::Sea, simplify > 0 ? Simplify(w.sea, simplify) : w.sea, all);
  for (const Polyline& island : w.islands)
    sink.Area(Cls::Island, simplify > 0 ? SimplifyRing(island, simplify) : island);
  for (const WaterBody& wb : w.waters) {
    // The size is measured on the full outline, before simplification. Reservoirs stay whatever
    // their size.
    if (std::abs(SignedArea(wb.outline)) < minArea && wb.kind != WaterKind::Reservoir) continue;
    std::vector<std::uint8_t> a = sink.Named(wb.name);
    sink.Number(a, Attr::Depth, wb.depthM);
    const Cls c = wb.kind == WaterKind::Reservoir ? Cls::Reservoir
                  : wb.kind == WaterKind::Pond    ? Cls::Pond
                                                  : Cls::Lake;
    sink.Area(c, simplify > 0 ? SimplifyRing(wb.outline, simplify) : wb.outline, a);
  }
}

}  // namespace

// Emits the whole world in detail, layer by layer. maxObjects holds back only the city blocks at
// the end; everything before them is written even if it passes the limit.
BuiltMap BuildMainMap(const World& w, const DemoClassifier& cls, const SheetGrid& grid, int maxObjects) {
  BuiltMap out;
  ObjectSink sink(w, cls, grid, out);
  // The reserves and then the power lines draw from this one generator, so an added, removed or
  // moved draw changes all shapes that come after it.
  Rng r(w.seed ^ 0xB0A7ull);
  // Land cover; the two largest forests are also nature reserves.
  std::vector<std::pair<double, std::size_t>> forests;
  for (std::size_t k = 0; k < w.cover.size(); ++k) {
    const CoverPatch& p = w.cover[k];
    std::vector<std::uint8_t> a;
    if (p.kind == Cover::Conifer || p.kind == Cover::Broadleaf || p.kind == Cover::Mixed) {
      sink.Coded(a, Attr::Species, SpeciesOf(p.kind, k));
      sink.Number(a, Attr::TreeHeight, 12 + double(k % 17));
      forests.push_back({std::abs(SignedArea(p.outline)), k});
    }
    sink.Area(CoverClass(p.kind), p.outline, a);
  }
  // Nature reserves: a stretch of each of the two largest forests.
  std::sort(forests.rbegin(), forests.rend());
  for (std::size_t k = 0; k < forests.size() && k < 2; ++k) {
    const Polyline& forest = w.cover[forests[k].second].outline;
    // The centre is a point of the forest's outline, so the reserve lies across the forest's edge.
    const Vec2 centre = forest[std::size_t(r.Below(int(forest.size())))];
    // The radius is 3.5 % of the sheet's shorter side, varied by 0.7 to 1.2: for 100 km, between
    // 2450 and 4200 m.
    const double radius = 0.035 * std::min(w.cfg.width, w.cfg.height) * r.Uniform(0.7, 1.2);
    Polyline ring;
    // Nine corners 40 degrees apart, each at its own distance from the centre, give an uneven ring
    // that is then roughened and smoothed.
    for (int a = 0; a < 9; ++a) {
      const double t = 2 * 3.14159265358979 * a / 9;
      ring.push_back(centre + Vec2{std::cos(t), std::sin(t)} * (radius * r.Uniform(0.6, 1.1)));
    }
    sink.Area(Cls::Reserve, Chaikin(DisplaceRing(ring, 0.05, radius / 20, r), 1, true));
  }
  Settlements(w, sink, false);
  Water(w, sink, 0, 0);
  for (const Contour& c : w.contours) {
    std::vector<std::uint8_t> a;
    sink.Number(a, Attr::ContourLevel, c.level);
    sink.Line(c.thick ? Cls::ContourThick : Cls::Contour, c.line, a);
  }
  for (const RiverReach& reach : w.reaches) {
    const River& rv = w.rivers[std::size_t(reach.river)];
    std::vector<std::uint8_t> a = sink.Named(rv.name);
    sink.Number(a, Attr::RiverWidth, reach.widthM);
    // The depth is derived from the width: 80 m gives 2.5, which Number stores as 3.
    sink.Number(a, Attr::Depth, 0.5 + reach.widthM / 40);
    sink.Line(ReachClass(reach.size), reach.line, a);
  }
  sink.Line(Cls::Coastline, w.coast);
  sink.Line(Cls::StateBorder, w.border);
  for (const Polyline& b : w.regionBorders) sink.Line(Cls::RegionBorder, b);
  for (const Railway& rw : w.railways) {
    std::vector<std::uint8_t> a;
    sink.Number(a, Attr::Tracks, rw.tracks);
    sink.Coded(a, Attr::Electrified, rw.electrified ? Value::Electric : Value::NotElectric);
    sink.Line(rw.narrow ? Cls::NarrowGauge : Cls::Railway, rw.line, a);
  }
  // Power lines from the capital to the large cities: straight spans between pylons.
  const Settlement* capital = nullptr;
  for (const Settlement& s : w.settlements)
    if (s.rank == SettlementRank::Capital) capital = &s;
  // Without a capital there are no power lines.
  if (capital)
    for (const Settlement& s : w.settlements) {
      if (s.rank != SettlementRank::City) continue;
      Polyline line;
      // One span for each full 4000 m, and at least two: 50 km gives 12 spans and 13 pylons.
      const int spans = std::max(2, int(Distance(capital->centre, s.centre) / 4000));
      // The line bows to one side by up to 1500 m; the sine below makes this largest halfway and
      // zero at both ends.
      const Vec2 side = Perp(Normalized(s.centre - capital->centre)) * 1500.0;
      for (int k = 0; k <= spans; ++k) {
        const double t = double(k) / spans;
        // The scatter of up to 150 m each way applies to the end pylons too, so lines from the
        // capital do not all start at one point.
        line.push_back(Lerp(capital->centre, s.centre, t) + side * std::sin(t * 3.14159265) +
                       Vec2{r.Uniform(-150, 150), r.Uniform(-150, 150)});
      }
      sink.Line(Cls::PowerLine, line);
    }
  for (const Road& road : w.roads) {
    std::vector<std::uint8_t> a;
    if (!road.number.empty()) AppendAttrText(a, cls.AttrIndex(Attr::RoadNumber), Utf8ToCp1251(road.number));
    // Streets carry neither width nor surface.
    if (road.rank != RoadRank::Street) {
      sink.Number(a, Attr::RoadWidth, road.widthM);
      static const Value surfaces[] = {Value::Asphalt, Value::Concrete, Value::Gravel, Value::Earth};
      // The clamp keeps the table index valid: a surface above 3 counts as Earth, a negative one
      // as Asphalt.
      sink.Coded(a, Attr::Surface, surfaces[std::clamp(road.surface, 0, 3)]);
    }
    sink.Line(RoadClass(road.rank), road.line, a);
  }
  for (const Feature& f : w.features) {
    std::vector<std::uint8_t> a = sink.Named(f.name);
    // What a feature's value means depends on its kind; for kinds not listed it is not stored.
    switch (f.kind) {
      case FeatureKind::Trig: sink.Number(a, Attr::Elevation, f.value); break;
      case FeatureKind::Tower:
      case FeatureKind::Factory:
      case FeatureKind::Lighthouse: sink.Number(a, Attr::StructureHeight, f.value); break;
      case FeatureKind::Bridge: sink.Number(a, Attr::BridgeLength, f.value); break;
      default: break;
    }
    sink.Point(FeatureClass(f.kind), f.at, a);
  }
  for (const Label& l : w.labels) {
    const bool rotated =
        l.kind == LabelKind::River || l.kind == LabelKind::Stream || l.kind == LabelKind::Sea;
    sink.Text(LabelClass(l.kind), l.at, l.direction, l.text, rotated);
  }
  // City blocks last: when the sheet would hold too many objects, the blocks of the
  // smallest places are left out.
  for (const Block& b : w.blocks) {
    // Checked before each block, so the blocks that come last in w.blocks are the ones dropped. A
    // block cut into strips can still take the count past the limit.
    if (sink.Count() >= maxObjects) break;
    const Cls c = b.kind == BlockKind::FireProof    ? Cls::BlockFireProof
                  : b.kind == BlockKind::Industrial ? Cls::BlockIndustrial
                                                    : Cls::BlockWooden;
    sink.Area(c, b.outline);
  }
  return out;
}

// Emits a thinned world: only large or important objects, with lines and outlines simplified by
// tol metres. Contours, point features, labels and blocks are absent, and settlements and water
// bodies are the only objects with attributes.
BuiltMap BuildOverviewMap(const World& w, const DemoClassifier& cls, const SheetGrid& grid) {
  BuiltMap out;
  ObjectSink sink(w, cls, grid, out);
  const double tol = 250;
  // Only forests and marshes over 15 square kilometres times cfg.detail are kept; a detail of 0.5
  // lowers this to 7.5.
  for (const CoverPatch& p : w.cover)
    if ((p.kind == Cover::Conifer || p.kind == Cover::Broadleaf || p.kind == Cover::Mixed ||
         p.kind == Cover::Marsh) &&
        std::abs(SignedArea(p.outline)) > 15e6 * w.cfg.detail)
      sink.Area(CoverClass(p.kind), SimplifyRing(p.outline, tol));
  Settlements(w, sink, true);
  Water(w, sink, tol, 1.5e6 * w.cfg.detail);
  // Streams and small rivers are left out, and the rest keep more of their bends through half the
  // tolerance.
  for (const RiverReach& reach : w.reaches)
    if (reach.size >= 2) sink.Line(ReachClass(reach.size), Simplify(reach.line, tol / 2));
  sink.Line(Cls::Coastline, Simplify(w.coast, tol));
  sink.Line(Cls::StateBorder, Simplify(w.border, tol));
  for (const Polyline& b : w.regionBorders) sink.Line(Cls::RegionBorder, Simplify(b, tol));
  for (const Railway& rw : w.railways)
    if (!rw.narrow) sink.Line(Cls::Railway, Simplify(rw.line, tol));
  for (const Road& road : w.roads)
    if (road.rank <= RoadRank::Main) sink.Line(RoadClass(road.rank), Simplify(road.line, tol));
  return out;
}

CityIndexData BuildCityIndex(const World& w, const BuiltMap& map, const std::vector<int>& objectIndex) {
  std::vector<std::string> names;
  // One name per settlement, in the world's order, so that a settlement number also indexes this
  // list. Settlements that produced no object are listed too.
  for (const Settlement& s : w.settlements) names.push_back(Utf8ToCp1251(s.name));
  std::vector<std::string> nameOfObject(map.settlementOf.size());
  for (std::size_t k = 0; k < map.settlementOf.size(); ++k)
    if (map.settlementOf[k] >= 0) nameOfObject[k] = names[std::size_t(map.settlementOf[k])];
  // The names are given away only now, after nameOfObject has taken its copies by position; once
  // sorted, the list no longer matches the settlement numbers.
  return MakeCityIndex(std::move(names), nameOfObject, objectIndex);
}

}  // namespace qx::gen

namespace qx::gen {

// Makes a record for each named object with its class code, written index and extent in metres.
// Objects past the end of objectIndex are not visited.
std::vector<TNameRecord> BuildNameIndex(const World& w, const BuiltMap& map, const DemoClassifier& cls,
                                        const SheetGrid& grid, const std::vector<int>& objectIndex) {
  // A name is recognised by the layout of the first attribute: its index, a length byte, then the
  // text. The length is checked against the list's size before the text is read.
  const std::uint8_t nameAttr = cls.AttrIndex(Attr::Name);
  const double unitE = grid.width / (double(grid.xMax) - grid.xMin);
  const double unitN = grid.height / (double(grid.yMax) - grid.yMin);
  TNameIndexBuilder builder;
  for (std::size_t k = 0; k < map.objects.size() && k < objectIndex.size(); ++k) {
    const MapObject& o = map.objects[k];
    TNamedPiece piece;
    const int settlement = k < map.settlementOf.size() ? map.settlementOf[k] : -1;
    if (settlement >= 0) {
      piece.Name = w.settlements[std::size_t(settlement)].name;
      // All parts of a settlement share its number as their Source. Other objects get one each,
      // starting at 2^40 to stay clear of the settlement numbers.
      piece.Source = std::uint64_t(settlement);
    } else if (o.attrs.size() >= 2 && o.attrs[0] == nameAttr && o.attrs.size() >= 2u + o.attrs[1]) {
      // The demo's names are all in the code page: its text is the name as written.
      piece.Name =
          Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(o.attrs.data() + 2), o.attrs[1]));
      piece.Source = (std::uint64_t(1) << 40) + k;
    }
    // Roads, contours and other objects without a name end here.
    if (piece.Name.empty() || o.points.empty() || o.classIndex >= cls.Data().classes.size()) continue;
    piece.ClassCode = cls.Data().classes[o.classIndex].Code();
    piece.Piece.Object = std::uint32_t(objectIndex[k]);
    // The start values are the opposite ends of the 16-bit range, so the first point sets all four
    // bounds. An object of one point gets an extent of zero size.
    int x0 = 32767, y0 = 32767, x1 = -32768, y1 = -32768;
    for (const TGridPoint p : o.points)
      x0 = std::min<int>(x0, p.x), y0 = std::min<int>(y0, p.y), x1 = std::max<int>(x1, p.x),
      y1 = std::max<int>(y1, p.y);
    // Reverses ToGrid and adds the map origin. At 4 m per unit and an xMin of 0, column 250 lies
    // 1000 m east of the origin, so a position of 1001 m comes back rounded to the grid.
    piece.East0 = kEastOrigin + (x0 - grid.xMin) * unitE,
    piece.East1 = kEastOrigin + (x1 - grid.xMin) * unitE;
    piece.North0 = kNorthOrigin + (y0 - grid.yMin) * unitN;
    piece.North1 = kNorthOrigin + (y1 - grid.yMin) * unitN;
    builder.Add(std::move(piece));
  }
  return builder.Build();
}

}  // namespace qx::gen
