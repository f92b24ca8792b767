/*
 * Turns the importer's plain paths into OGR geometries, runs a GEOS operation on them and copies
 * the lines or polygons of the result back into plain paths. The Make helpers lead in and the
 * Collect helpers lead out; the latter take a null result as empty, so a failed operation usually
 * ends as an empty list. ClipRegion alone keeps a geometry between calls, merged and prepared once
 * in its constructor. Areas, lengths, point-in-polygon tests and the closing of border lines along
 * a box are worked out on the coordinates, without OGR.
 */
#include "tools/import/geo_ops.h"

#include <ogr_api.h>
#include <ogr_geometry.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace qx::import {
namespace {

using GeomPtr = std::unique_ptr<OGRGeometry>;

// The caller owns the returned geometry: it goes either into a GeomPtr or to an
// addGeometryDirectly call, which takes it over.
OGRLineString* MakeLine(const Path& p) {
  auto* l = new OGRLineString;
  l->setNumPoints(int(p.size()), FALSE);
  for (std::size_t i = 0; i < p.size(); ++i) l->setPoint(int(i), p[i].x, p[i].y);
  return l;
}

// OGR wants a ring's first point repeated at its end, while plain rings may leave it out: an open
// square of 4 points becomes a ring of 5. The path must not be empty, as front() and back() are
// read at once.
OGRLinearRing* MakeRing(const Path& p) {
  auto* r = new OGRLinearRing;
  const bool closed = p.front().x == p.back().x && p.front().y == p.back().y;
  r->setNumPoints(int(p.size() + (closed ? 0 : 1)), FALSE);
  for (std::size_t i = 0; i < p.size(); ++i) r->setPoint(int(i), p[i].x, p[i].y);
  if (!closed) r->setPoint(int(p.size()), p[0].x, p[0].y);
  return r;
}

OGRPolygon* MakePolygon(const Polygon& poly) {
  auto* g = new OGRPolygon;
  // The first ring added becomes the outer one and later ones holes, so the order within the
  // Polygon carries meaning. addRingDirectly takes ownership of the ring.
  for (const Path& r : poly)
    if (r.size() >= 3) g->addRingDirectly(MakeRing(r));
  return g;
}

Path ReadCurve(const OGRSimpleCurve* c, bool dropClosing) {
  Path p;
  int n = c->getNumPoints();
  // The inverse of MakeRing's closing. The n > 1 test keeps a single point from being compared
  // with itself and dropped.
  if (dropClosing && n > 1 && c->getX(0) == c->getX(n - 1) && c->getY(0) == c->getY(n - 1)) --n;
  p.reserve(std::size_t(std::max(n, 0)));
  for (int i = 0; i < n; ++i) p.push_back({c->getX(i), c->getY(i)});
  return p;
}

// Appends to out and leaves what is already there. Collections are walked recursively, since a cut
// or a repair may return polygons mixed with lines and points; those other kinds are ignored.
void CollectPolygons(const OGRGeometry* g, std::vector<Polygon>& out) {
  if (!g || g->IsEmpty()) return;
  switch (wkbFlatten(g->getGeometryType())) {
    case wkbPolygon: {
      Polygon poly;
      for (const OGRLinearRing* r : *g->toPolygon()) {
        Path ring = ReadCurve(r, true);
        // With the closing point gone, a ring needs 3 points to enclose anything. poly is still
        // empty only while the outer ring is being read, so a collapsed hole is merely left out.
        if (ring.size() >= 3)
          poly.push_back(std::move(ring));
        else if (poly.empty())
          return;  // a collapsed outer ring: nothing is left
      }
      if (!poly.empty()) out.push_back(std::move(poly));
      break;
    }
    case wkbMultiPolygon:
    case wkbGeometryCollection:
      for (const OGRGeometry* part : *g->toGeometryCollection()) CollectPolygons(part, out);
      break;
    default: break;
  }
}

// The counterpart of CollectPolygons for lines. The closing point is kept here, so a closed line
// stays closed.
void CollectLines(const OGRGeometry* g, std::vector<Path>& out) {
  if (!g || g->IsEmpty()) return;
  switch (wkbFlatten(g->getGeometryType())) {
    case wkbLineString: {
      Path p = ReadCurve(g->toLineString(), false);
      if (p.size() >= 2) out.push_back(std::move(p));
      break;
    }
    case wkbMultiLineString:
    case wkbGeometryCollection:
      for (const OGRGeometry* part : *g->toGeometryCollection()) CollectLines(part, out);
      break;
    default: break;
  }
}

OGRPolygon* BoxPolygon(const Box& b) {
  return MakePolygon({{{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}}});
}

}  // namespace

Path SimplifyLine(const Path& line, double tolerance) {
  if (line.size() <= 2 || tolerance <= 0) return line;
  GeomPtr l(MakeLine(line));
  GeomPtr s(l->Simplify(tolerance));
  std::vector<Path> out;
  CollectLines(s.get(), out);
  // Reached when the simplification failed or left no line: the straight line between the ends
  // stands in, so the caller still gets both ends.
  if (out.empty()) return {line.front(), line.back()};
  return out.front();
}

std::vector<Polygon> SimplifyPolygon(const Polygon& poly, double tolerance) {
  if (tolerance <= 0) return {poly};
  GeomPtr p(MakePolygon(poly));
  GeomPtr s(p->SimplifyPreserveTopology(tolerance));
  std::vector<Polygon> out;
  CollectPolygons(s.get(), out);
  return out;
}

// The prepared geometry refers to geom. The destructor's body runs before the members are
// destroyed, so prepared is released first.
struct ClipRegion::Impl {
  GeomPtr geom;
  OGRPreparedGeometryH prepared = nullptr;
  ~Impl() {
    if (prepared) OGRDestroyPreparedGeometry(prepared);
  }
};

ClipRegion::ClipRegion(const std::vector<Polygon>& polygons) {
  // With no polygons geom_ stays null, which the methods read differently: Contains answers false,
  // while ClipLine and ClipPolygon return their input uncut.
  if (polygons.empty()) return;
  auto* multi = new OGRMultiPolygon;
  for (const Polygon& p : polygons) {
    multi->addGeometryDirectly(MakePolygon(p));
    box_.Add(BoxOf(p[0]));
  }
  GeomPtr raw(multi);
  // Only valid input is given to the union. If it is invalid or the union fails, the repaired
  // geometry is used, and failing that a copy of the raw one, so merged is set before it is
  // prepared.
  GeomPtr merged(raw->IsValid() ? raw->UnionCascaded() : nullptr);
  if (!merged) {
    GeomPtr fixed(raw->MakeValid());
    merged.reset(fixed ? fixed->clone() : raw->clone());
  }
  geom_ = std::make_unique<Impl>();
  geom_->geom = std::move(merged);
  geom_->prepared = OGRCreatePreparedGeometry(OGRGeometry::ToHandle(geom_->geom.get()));
}

// Defined here because Impl is incomplete in the header, where unique_ptr could not delete it.
ClipRegion::~ClipRegion() = default;

bool ClipRegion::Contains(XY p, double edge) const {
  if (!geom_) return false;
  // The box is grown by edge too, or points just outside it but within the allowed distance would
  // be turned away early.
  const Box near{box_.x0 - edge, box_.y0 - edge, box_.x1 + edge, box_.y1 + edge};
  if (!near.Contains(p)) return false;
  OGRPoint pt(p.x, p.y);
  // Intersects rather than Contains, because a point exactly on the boundary is not contained in
  // GEOS's sense. The distance, which cannot use the prepared geometry here, is measured only for
  // points that fail this test.
  if (OGRPreparedGeometryIntersects(geom_->prepared, OGRGeometry::ToHandle(&pt))) return true;
  return edge > 0 && geom_->geom->Distance(&pt) <= edge;
}

std::vector<Path> ClipRegion::ClipLine(const Path& line) const {
  if (!geom_) return {line};
  // The tests run from cheap to dear: boxes, then the prepared geometry, and the real intersection
  // only for lines that cross the boundary. A line wholly inside comes back with its points
  // untouched.
  if (!box_.Overlaps(BoxOf(line))) return {};
  GeomPtr l(MakeLine(line));
  if (OGRPreparedGeometryContains(geom_->prepared, OGRGeometry::ToHandle(l.get()))) return {line};
  if (!OGRPreparedGeometryIntersects(geom_->prepared, OGRGeometry::ToHandle(l.get()))) return {};
  GeomPtr cut(l->Intersection(geom_->geom.get()));
  std::vector<Path> pieces;
  CollectLines(cut.get(), pieces);
  // GEOS hands the inside back in pieces that meet end to end; join them again.
  std::vector<Path> out;
  for (Path& p : pieces) {
    // Only a piece that starts exactly where the previous one ended is joined, and its first point
    // is skipped as a duplicate: A-B and B-C become A-B-C.
    if (!out.empty() && out.back().back().x == p.front().x && out.back().back().y == p.front().y) {
      out.back().insert(out.back().end(), p.begin() + 1, p.end());
    } else {
      out.push_back(std::move(p));
    }
  }
  return out;
}

std::vector<Polygon> ClipRegion::ClipPolygon(const Polygon& poly) const {
  if (!geom_) return {poly};
  if (!box_.Overlaps(BoxOf(poly[0]))) return {};
  GeomPtr p(MakePolygon(poly));
  if (OGRPreparedGeometryContains(geom_->prepared, OGRGeometry::ToHandle(p.get()))) return {poly};
  if (!OGRPreparedGeometryIntersects(geom_->prepared, OGRGeometry::ToHandle(p.get()))) return {};
  // Mending waits until a cut is needed, so a polygon found wholly inside is returned as it came.
  if (!p->IsValid()) p.reset(p->MakeValid());
  GeomPtr cut(p ? p->Intersection(geom_->geom.get()) : nullptr);
  std::vector<Polygon> out;
  CollectPolygons(cut.get(), out);
  return out;
}

std::vector<Polygon> MergeAreas(const std::vector<Polygon>& pieces, double gap) {
  OGRMultiPolygon all;
  // One piece has nothing to merge with: its outline stays as drawn.
  if (pieces.size() == 1) gap = 0;
  for (const Polygon& poly : pieces) {
    if (poly.empty() || poly[0].size() < 3) continue;
    GeomPtr g(MakePolygon(poly));
    if (!g->IsValid()) g.reset(g->MakeValid());
    if (!g || g->IsEmpty()) continue;
    // Each piece grows by half the gap, so with a gap of 10 two walls 8 apart each advance 5 and
    // overlap, while walls 12 apart stay 2 apart. The second argument draws a quarter circle with
    // 2 segments, which keeps the point count low.
    if (gap > 0) g.reset(g->Buffer(gap / 2, 2));
    std::vector<Polygon> mended;
    // A repair or a buffer may return several polygons or a mixed collection; a multipolygon takes
    // only polygons, so they are picked out first.
    CollectPolygons(g.get(), mended);
    for (const Polygon& m : mended) all.addGeometryDirectly(MakePolygon(m));
  }
  if (all.IsEmpty()) return {};
  GeomPtr merged(all.UnionCascaded());
  // Grown by half the gap and shrunk back: what lay closer than the gap is joined, the
  // rest keeps its outline (rounded at the corners by the gap's measure).
  if (merged && gap > 0) {
    merged.reset(merged->Buffer(-gap / 2, 2));
    // The corners the growing rounded come back as runs of nearly straight points.
    if (merged) merged.reset(merged->SimplifyPreserveTopology(gap / 20));
  }
  std::vector<Polygon> out;
  CollectPolygons(merged.get(), out);
  std::sort(out.begin(), out.end(), [](const Polygon& a, const Polygon& b) { return Area(a) > Area(b); });
  return out;
}

std::vector<Polygon> ClipPolygonToBox(const Polygon& poly, const Box& box) {
  GeomPtr p(MakePolygon(poly));
  GeomPtr b(BoxPolygon(box));
  // GEOS may refuse to intersect an invalid polygon, so it is mended first. If either step fails,
  // the result is empty.
  if (!p->IsValid()) p.reset(p->MakeValid());
  GeomPtr cut(p ? p->Intersection(b.get()) : nullptr);
  std::vector<Polygon> out;
  CollectPolygons(cut.get(), out);
  return out;
}

std::vector<Polygon> SeaFromCoastline(const std::vector<Path>& coast, const Box& box) {
  if (coast.empty() || !box.Valid()) return {};
  // Loose ends: an end that no other coast piece shares.
  std::map<std::pair<double, double>, int> ends;
  for (const Path& c : coast) {
    if (c.size() < 2) continue;
    // Ends match only when their coordinates are exactly equal. A closed piece counts its single
    // end point twice, so it is not taken for a loose end.
    ends[{c.front().x, c.front().y}]++;
    ends[{c.back().x, c.back().y}]++;
  }
  auto* lines = new OGRMultiLineString;
  GeomPtr all(lines);
  auto toEdge = [&](XY p) -> XY {
    const double dl = p.x - box.x0, dr = box.x1 - p.x, db = p.y - box.y0, dt = box.y1 - p.y;
    // The smallest distance picks the side. In a box from 0 to 100, (10, 40) goes to (0, 40); so
    // does (-5, 40), whose distance to the left side is negative and therefore smallest.
    const double m = std::min({dl, dr, db, dt});
    if (m == dl) return {box.x0, p.y};
    if (m == dr) return {box.x1, p.y};
    if (m == db) return {p.x, box.y0};
    return {p.x, box.y1};
  };
  for (const Path& c : coast) {
    if (c.size() < 2) continue;
    Path extended = c;
    if (ends[{c.front().x, c.front().y}] == 1) extended.insert(extended.begin(), toEdge(c.front()));
    if (ends[{c.back().x, c.back().y}] == 1) extended.push_back(toEdge(c.back()));
    lines->addGeometryDirectly(MakeLine(extended));
  }
  GeomPtr frame(
      MakeLine({{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}, {box.x0, box.y0}}));
  // The union splits the lines wherever they cross or touch, which Polygonize needs to find faces.
  // The frame supplies the sides of the faces that lie along the box.
  GeomPtr noded(all->Union(frame.get()));
  if (!noded) return {};
  GeomPtr faces(noded->Polygonize());
  std::vector<Polygon> polys;
  CollectPolygons(faces.get(), polys);
  if (polys.empty()) return {};
  std::vector<GeomPtr> faceGeoms;
  std::vector<OGRPreparedGeometryH> prepared;
  std::vector<Box> boxes;
  for (const Polygon& p : polys) {
    // polys, faceGeoms, prepared, boxes and votes share one index. The geometries must stay alive
    // as long as their prepared forms are used.
    faceGeoms.emplace_back(MakePolygon(p));
    prepared.push_back(OGRCreatePreparedGeometry(OGRGeometry::ToHandle(faceGeoms.back().get())));
    boxes.push_back(BoxOf(p[0]));
  }
  // Votes: a point a little to the right of the coast is water, to the left land.
  std::vector<int> votes(polys.size(), 0);
  auto vote = [&](XY p, int v) {
    OGRPoint pt(p.x, p.y);
    for (std::size_t i = 0; i < polys.size(); ++i)
      if (boxes[i].Contains(p) && OGRPreparedGeometryContains(prepared[i], OGRGeometry::ToHandle(&pt))) {
        votes[i] += v;
        return;
      }
  };
  for (const Path& c : coast) {
    const std::size_t n = c.size();
    if (n < 2) continue;
    const std::size_t samples = std::min<std::size_t>(n - 1, 5);
    for (std::size_t s = 0; s < samples; ++s) {
      // Takes the middle segment of each of up to 5 equal shares of the piece: with 11 points, i
      // is 1, 3, 5, 7 and 9. It stays below n - 1, so c[i + 1] exists.
      const std::size_t i = (n - 1) * (2 * s + 1) / (2 * samples);
      const XY a = c[i], b = c[i + 1];
      const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
      if (len <= 0) continue;
      // The test points keep close to their segment, at most 2 units away and nearer for short
      // ones, so that they are less likely to land beyond another stretch of coast.
      const double d = std::min(len / 4, 2.0);
      const XY mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
      // (dy, -dx) is the direction turned clockwise by a right angle: for a coast running north it
      // points east.
      vote({mid.x + dy / len * d, mid.y - dx / len * d}, +1);  // right: water
      vote({mid.x - dy / len * d, mid.y + dx / len * d}, -1);  // left: land
    }
  }
  std::vector<Polygon> sea;
  for (std::size_t i = 0; i < polys.size(); ++i) {
    OGRDestroyPreparedGeometry(prepared[i]);
    // A face needs more water votes than land votes; a tie, or a face no vote reached, is not sea.
    if (votes[i] > 0) sea.push_back(std::move(polys[i]));
  }
  return sea;
}

XY PointOnSurface(const Polygon& poly) {
  GeomPtr p(MakePolygon(poly));
  OGRPoint pt;
  if (static_cast<OGRSurface*>(p.get())->PointOnSurface(&pt) == OGRERR_NONE && !pt.IsEmpty())
    return {pt.getX(), pt.getY()};
  // The middle of the outer ring's box stands in when OGR finds no point.
  const Box b = BoxOf(poly[0]);
  return {(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
}

// The shoelace formula: positive for anticlockwise rings, negative for clockwise ones. The index
// wraps round, so the closing point may be present or not. The ring (0,0), (2,0), (2,1), (0,1)
// sums to 4 and gives 2.
double SignedArea(const Path& ring) {
  double a = 0;
  for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
    const XY p = ring[i], q = ring[(i + 1) % n];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

double Area(const Polygon& poly) {
  double a = 0;
  // Absolute values make the result independent of the direction in which rings are drawn.
  for (std::size_t i = 0; i < poly.size(); ++i) a += (i == 0 ? 1 : -1) * std::abs(SignedArea(poly[i]));
  return std::max(a, 0.0);
}

namespace {
// Counts the edges crossed by a ray from p towards larger x; an odd count means inside. In a
// square from 0 to 10, (5, 5) crosses only the right-hand edge.
bool InsideRing(const Path& r, XY p) {
  bool in = false;
  for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
    // Comparing both ends with the same strict test counts a corner at the ray's height
    // consistently, and it rules out horizontal edges, whose height difference would be a zero
    // divisor below.
    if ((r[i].y > p.y) != (r[j].y > p.y) &&
        p.x < (r[j].x - r[i].x) * (p.y - r[i].y) / (r[j].y - r[i].y) + r[i].x)
      in = !in;
  }
  return in;
}
}  // namespace

bool InsidePolygon(const Polygon& poly, XY p) {
  if (poly.empty() || !InsideRing(poly[0], p)) return false;
  for (std::size_t i = 1; i < poly.size(); ++i)
    if (InsideRing(poly[i], p)) return false;
  return true;
}

bool IsValidPolygon(const Polygon& poly) {
  GeomPtr p(MakePolygon(poly));
  return p->IsValid();
}

double Length(const Path& line) {
  double l = 0;
  for (std::size_t i = 1; i < line.size(); ++i)
    l += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
  return l;
}

Polygon Circle(XY c, double r) {
  Path ring;
  // The points lie 15 degrees apart and the first is not repeated; MakeRing closes the ring when
  // needed.
  for (int k = 0; k < 24; ++k) {
    const double t = 2 * M_PI * k / 24;
    ring.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
  }
  return {ring};
}

}  // namespace qx::import

namespace qx::import {
namespace {

bool Same(XY a, XY b) { return a.x == b.x && a.y == b.y; }

// Joins lines that meet end to end, either way round, into as few chains as it can.
std::vector<Path> Chains(std::vector<Path> lines) {
  std::vector<Path> out;
  // The joining below reads both ends of each line and skips a shared point, so it relies on 2
  // points or more.
  std::erase_if(lines, [](const Path& l) { return l.size() < 2; });
  while (!lines.empty()) {
    Path chain = std::move(lines.back());
    lines.pop_back();
    // Ends when the chain has closed into a ring or a full pass finds nothing to attach.
    for (bool grown = true; grown && !Same(chain.front(), chain.back());) {
      grown = false;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        Path& l = lines[i];
        if (Same(l.front(), chain.back())) {
          chain.insert(chain.end(), l.begin() + 1, l.end());
        } else if (Same(l.back(), chain.back())) {
          // This line runs the other way, so it is added reversed, less the shared point.
          chain.insert(chain.end(), l.rbegin() + 1, l.rend());
        } else if (Same(l.back(), chain.front())) {
          chain.insert(chain.begin(), l.begin(), l.end() - 1);
        } else if (Same(l.front(), chain.front())) {
          chain.insert(chain.begin(), l.rbegin(), l.rend() - 1);
        } else {
          continue;
        }
        // Erasing invalidates l and shifts the indexes, and the chain has a new end, so the search
        // starts afresh.
        lines.erase(lines.begin() + long(i));
        grown = true;
        break;
      }
    }
    out.push_back(std::move(chain));
  }
  return out;
}

// The place of p on the box's edge, counted anticlockwise from the south-west corner,
// with p moved onto the nearest side.
double EdgeParameter(const Box& b, XY p) {
  // In a box 10 wide and 5 high the south side covers 0 to 10, the east 10 to 15, the north 15 to
  // 25 and the west 25 to 30. The point (10, 2), measured from the south-west corner, gives 12.
  const double w = b.Width(), h = b.Height();
  const double dSouth = p.y - b.y0, dEast = b.x1 - p.x, dNorth = b.y1 - p.y, dWest = p.x - b.x0;
  const double m = std::min({dSouth, dEast, dNorth, dWest});
  if (m == dSouth) return std::clamp(p.x - b.x0, 0.0, w);
  if (m == dEast) return w + std::clamp(p.y - b.y0, 0.0, h);
  if (m == dNorth) return w + h + std::clamp(b.x1 - p.x, 0.0, w);
  return 2 * w + h + std::clamp(b.y1 - p.y, 0.0, h);
}

// The inverse of EdgeParameter for t from 0 to the full way round; its ranges must follow the same
// order of sides.
XY EdgePoint(const Box& b, double t) {
  const double w = b.Width(), h = b.Height();
  if (t <= w) return {b.x0 + t, b.y0};
  if (t <= w + h) return {b.x1, b.y0 + (t - w)};
  if (t <= 2 * w + h) return {b.x1 - (t - w - h), b.y1};
  return {b.x0, b.y1 - (t - 2 * w - h)};
}

// The chain closed from its end back to its start along the box's edge, one way round.
Path CloseOneWay(const Path& chain, const Box& b, bool anticlockwise) {
  const double w = b.Width(), h = b.Height(), round = 2 * (w + h);
  const double corners[] = {0, w, w + h, 2 * w + h};
  const double from = EdgeParameter(b, chain.back()), to = EdgeParameter(b, chain.front());
  Path ring = chain;
  ring.push_back(EdgePoint(b, from));
  // Corners passed on the way, in walking order.
  double span = anticlockwise ? to - from : from - to;
  // The way may pass the south-west corner, where the count restarts. With 30 all round, going
  // anticlockwise from 28 to 4 gives -24, hence 6, and passes only the corner at 0; the other way
  // is 24 long and passes the other three.
  if (span < 0) span += round;
  std::vector<std::pair<double, XY>> passed;
  for (double c : corners) {
    double d = anticlockwise ? c - from : from - c;
    if (d < 0) d += round;
    // Corners that coincide with either end are left out, as the end points are added themselves.
    if (d > 0 && d < span) passed.push_back({d, EdgePoint(b, c)});
  }
  // Walking order depends on the start and the direction, so the corners are sorted by distance
  // walked.
  std::sort(passed.begin(), passed.end(), [](const auto& a, const auto& c) { return a.first < c.first; });
  for (const auto& [d, corner] : passed) ring.push_back(corner);
  ring.push_back(EdgePoint(b, to));
  return ring;
}

}  // namespace

std::vector<Polygon> CloseAlongBox(const std::vector<Path>& lines, const Box& box) {
  std::vector<Polygon> out;
  if (!box.Valid() || box.Width() <= 0 || box.Height() <= 0) return out;
  for (Path& chain : Chains(lines)) {
    // Four points are the least for a closed ring: three corners and the repeated first, which is
    // then removed.
    if (chain.size() >= 4 && Same(chain.front(), chain.back())) {
      chain.pop_back();
      out.push_back({std::move(chain)});
      continue;
    }
    // Of the two ways round, the country is taken to be the larger side: an extract is
    // cut around the country, so most of its box is the country.
    Path a = CloseOneWay(chain, box, true), b = CloseOneWay(chain, box, false);
    Path& ring = std::abs(SignedArea(a)) >= std::abs(SignedArea(b)) ? a : b;
    // A chain that encloses nothing, such as one lying along the box's edge, can leave a ring of
    // no area, which is dropped.
    if (std::abs(SignedArea(ring)) > 0) out.push_back({std::move(ring)});
  }
  return out;
}

}  // namespace qx::import
