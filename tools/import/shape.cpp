#include "tools/import/shape.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "tools/import/box_index.h"
#include "tools/import/divisions.h"
#include "tools/import/errors.h"
#include "tools/import/geo_ops.h"

namespace qx::import {

TGridPoint Grid::ToGrid(XY p) const {
  const double x = xMin + std::round((p.x - eastMin) / unit);
  const double y = yMin + std::round((p.y - northMin) / unit);
  return {std::int16_t(std::clamp(x, double(xMin), double(xMax))),
          std::int16_t(std::clamp(y, double(yMin), double(yMax)))};
}

Grid ChooseGrid(const Box& world) {
  constexpr double kSteps = 65000;
  Grid g;
  const double e0 = std::floor(world.x0), n0 = std::floor(world.y0);
  const double w = std::max(world.x1 - e0, 1.0), h = std::max(world.y1 - n0, 1.0);
  g.unit = std::max(1.0, std::ceil(std::max(w, h) / kSteps));
  const int nx = std::max(1, int(std::ceil(w / g.unit))), ny = std::max(1, int(std::ceil(h / g.unit)));
  g.xMin = std::int16_t(-(nx / 2));
  g.xMax = std::int16_t(g.xMin + nx);
  g.yMin = std::int16_t(-(ny / 2));
  g.yMax = std::int16_t(g.yMin + ny);
  g.eastMin = e0;
  g.northMin = n0;
  return g;
}

namespace {

constexpr double kBorderPointMetres = 10;
// Two place points of one name closer than this are one place mapped twice.
constexpr double kSameSpotMetres = 200;
// A settlement area of a place's name this close to its point, not holding it, is a piece
// of that place (its houses mapped beside the node).
constexpr double kStrayAreaMetres = 400;
constexpr double kSmallestDiskMetres = 30;
// Built-up areas of one place closer than this (across a street) are one area.
constexpr double kBuiltupGapMetres = 20;
// Houses of one place closer than this are one block of the settlement.
constexpr double kHouseGapMetres = 60;
// The least block of houses kept as a piece of a settlement.
constexpr double kLeastBlockM2 = 5000;

Path Closed(const Path& ring) {
  Path p = ring;
  if (!p.empty() && (p.front().x != p.back().x || p.front().y != p.back().y)) p.push_back(p.front());
  return p;
}

// A point at distance `at` along the line, and the direction of the line there.
void Along(const Path& line, double at, XY& point, XY& dir) {
  double done = 0;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const double dx = line[i].x - line[i - 1].x, dy = line[i].y - line[i - 1].y, len = std::hypot(dx, dy);
    if (len <= 0) continue;
    if (done + len >= at || i + 1 == line.size()) {
      const double t = std::clamp((at - done) / len, 0.0, 1.0);
      point = {line[i - 1].x + dx * t, line[i - 1].y + dy * t};
      dir = {dx / len, dy / len};
      return;
    }
    done += len;
  }
  point = line.front();
  dir = {1, 0};
}

class Preparer {
public:
  Preparer(const Style& style, const ClassifierPlan& plan, Prepared& out)
      : style_(style), plan_(plan), out_(out) {
    out_.byClass.resize(style.classes.size());
    coast_.resize(style.classes.size());
    clipAreas_.resize(style.clip.size());
    clipLines_.resize(style.clip.size());
  }

  // last: h is the feature's last hit, and its lines and areas may be moved from f.
  void Take(Feature& f, const Hit& h, bool last) {
    if (h.cls == kBuiltupClass) {
      for (const Polygon& p : f.shape.polygons) builtup_.push_back({p, BoxOf(p[0])});
      return;
    }
    if (h.cls == kBuildingsClass) {
      for (const Polygon& p : f.shape.polygons) buildings_.push_back({p, BoxOf(p[0])});
      return;
    }
    if (h.cls == kPlaceOutlineClass) {
      if (!h.name.empty())
        for (const Polygon& p : f.shape.polygons) outlines_.push_back({p, &h});
      return;
    }
    if (h.cls == kPlaceAreaClass) {
      if (!h.name.empty())
        for (const Polygon& p : f.shape.polygons) placeFromAreas_.push_back({p, &h});
      return;
    }
    if (h.cls <= kClipClass) {
      const std::size_t k = std::size_t(kClipClass - h.cls);
      for (const Polygon& p : f.shape.polygons) clipAreas_[k].push_back(p);
      for (const Path& l : f.shape.lines) clipLines_[k].push_back(l);
      return;
    }
    const StyleClass& c = style_.classes[std::size_t(h.cls)];
    const bool settlement = plan_.IsSettlement(h.cls);
    if ((settlement || c.kind == 4) && h.name.empty()) {
      ++out_.tally.unnamed;
      return;
    }
    if (c.derive == Derive::Sea) {
      for (const Path& l : f.shape.lines) coast_[std::size_t(h.cls)].push_back(l);
      for (const Polygon& p : f.shape.polygons)
        for (const Path& r : p) coast_[std::size_t(h.cls)].push_back(Closed(r));
      return;
    }
    auto item = [&]() {
      Item it;
      it.cls = h.cls;
      it.hit = &h;
      return it;
    };
    switch (c.kind) {
      case 1:
        for (XY p : f.shape.points) {
          Item it = item();
          it.points = {p};
          Add(std::move(it));
        }
        for (const Path& l : f.shape.lines) {
          Item it = item();
          XY at, dir;
          Along(l, Length(l) / 2, at, dir);
          it.points = {at};
          Add(std::move(it));
        }
        for (const Polygon& p : f.shape.polygons) {
          Item it = item();
          it.points = {PointOnSurface(p)};
          Add(std::move(it));
        }
        break;
      case 2:
        for (Path& l : f.shape.lines) {
          Item it = item();
          it.line = last ? std::move(l) : l;
          Add(std::move(it));
        }
        for (const Polygon& p : f.shape.polygons)
          for (const Path& r : p) {
            Item it = item();
            it.line = Closed(r);
            Add(std::move(it));
          }
        if (!f.shape.points.empty()) ++out_.tally.wrongShape;
        break;
      case 3: {
        std::vector<Polygon> polys = last ? std::move(f.shape.polygons) : f.shape.polygons;
        for (const Path& l : f.shape.lines)
          if (IsClosed(l)) polys.push_back({Path(l.begin(), l.end() - 1)});
        // Every part keeps the settlement's rank and name: the map writes a class's areas
        // largest first, so the city search finds the settlement where most of it is,
        // not at an outlying piece.
        std::sort(polys.begin(), polys.end(),
                  [](const Polygon& a, const Polygon& b) { return Area(a) > Area(b); });
        for (std::size_t k = 0; k < polys.size(); ++k) {
          Item it = item();
          it.poly = std::move(polys[k]);
          const int cls = it.cls;
          const std::size_t at = out_.byClass[std::size_t(cls)].size();
          Add(std::move(it));
          // Only an area Add kept: one without a valid outline is left out.
          if ((c.pointRadius > 0 || settlement) && out_.byClass[std::size_t(cls)].size() > at)
            placeAreas_.push_back({cls, at});
        }
        if (!f.shape.points.empty()) {
          if (c.pointRadius > 0) {
            for (XY p : f.shape.points) placePoints_.push_back({p, &h});
          } else {
            ++out_.tally.wrongShape;
          }
        }
        break;
      }
      case 4: {
        for (XY p : f.shape.points) Label(h, p, {1, 0}, false);
        for (const Polygon& p : f.shape.polygons) Label(h, PointOnSurface(p), {1, 0}, false);
        for (const Path& l : f.shape.lines) {
          const double len = Length(l);
          if (len <= 0) continue;
          const double spacing = c.labelSpacing > 0 ? c.labelSpacing : len;
          for (double at = std::min(len / 2, spacing / 2); at < len; at += spacing) {
            XY p, dir;
            Along(l, at, p, dir);
            Label(h, p, dir, true);
          }
        }
        break;
      }
    }
  }

  void Finish() {
    PlacePoints();
    Sea();
    ChooseCountry();
    out_.mainDivision = KeepMainDivision(style_, clip_, out_);
    Clip();
    MarkMainPieces();
    out_.placeNodes = nodeOf_;
    for (std::size_t c = 0; c < out_.byClass.size(); ++c)
      if (style_.classes[c].kind == 2) MergeLines(out_.byClass[c]);
  }

private:
  struct Builtup {
    Polygon poly;
    Box box;
  };
  struct Piece {
    std::size_t index;  // in builtup_ or buildings_
    bool houses;        // of buildings_
  };
  struct Place {
    XY at;
    const Hit* hit;
    double reach;
    std::vector<Piece> pieces;
    const Polygon* outline;  // its named outline, when it takes one
  };

  void Add(Item it) {
    Box b;
    if (!it.points.empty())
      b = BoxOf(it.points);
    else if (!it.line.empty())
      b = BoxOf(it.line);
    else if (!it.poly.empty())
      b = BoxOf(it.poly[0]);
    if (!b.Valid()) return;
    extent_.Add(b);
    out_.byClass[std::size_t(it.cls)].push_back(std::move(it));
  }

  // Texts read from left to right; one label of a name per spacing.
  void Label(const Hit& h, XY p, XY dir, bool along) {
    const StyleClass& c = style_.classes[std::size_t(h.cls)];
    auto& placed = labels_[{h.cls, h.name}];
    for (XY q : placed)
      if (std::hypot(q.x - p.x, q.y - p.y) < c.labelSpacing * 0.5) return;
    placed.push_back(p);
    Item it;
    it.cls = h.cls;
    it.hit = &h;
    it.points = {p};
    if (along) {
      if (dir.x < 0) dir = {-dir.x, -dir.y};
      it.points.push_back({p.x + dir.x * 1000, p.y + dir.y * 1000});
    }
    Add(std::move(it));
  }

  // A place point takes, in this order: the named outline of its name around it (a
  // quarter's boundary), the built-up areas within its reach merged where they touch,
  // the buildings within its reach merged into blocks, or a disk by its rank that stops
  // half way to the nearest other place. A place given twice at one spot is one place.
  void PlacePoints() {
    PlacesFromAreas();
    if (placePoints_.empty()) return;
    BoxIndex areas(2000);
    for (std::size_t k = 0; k < placeAreas_.size(); ++k)
      areas.Insert(BoxOf(PlaceItem(placeAreas_[k]).poly[0]), k);
    std::map<std::string, std::vector<std::size_t>> byName;
    for (const auto& point : placePoints_) {
      // Named copies: a lambda may not capture a structured binding in every compiler we build with.
      const XY p = point.first;
      const Hit* const hit = point.second;
      const Hit* area = nullptr;  // one place with the point, which says what it is
      areas.Query(p, [&](std::size_t k) {
        const Item& a = PlaceItem(placeAreas_[k]);
        return (area = a.hit->name == hit->name && InsidePolygon(a.poly, p) ? a.hit : nullptr) != nullptr;
      });
      if (area) {
        if (rankedBy_.emplace(area, hit).second) nodeOf_.emplace(hit, p);
        ++out_.tally.pointsInAreas;
        continue;
      }
      JoinStrayAreas(areas, p, hit);
      auto& same = byName[hit->name];
      const bool twice = std::any_of(same.begin(), same.end(), [&](std::size_t k) {
        return std::hypot(places_[k].at.x - p.x, places_[k].at.y - p.y) < kSameSpotMetres;
      });
      if (twice) {
        ++out_.tally.placesTwice;
        continue;
      }
      same.push_back(places_.size());
      nodeOf_.emplace(hit, p);
      places_.push_back({p, hit, style_.classes[std::size_t(hit->cls)].pointRadius, {}, nullptr});
    }
    RankAreasByPoints();
    if (places_.empty()) return;
    for (std::size_t k = 0; k < places_.size(); ++k) {
      const XY at = places_[k].at;
      placeAt_.Insert({at.x, at.y, at.x, at.y}, k);
    }

    Outlines();
    AssignByReach(builtup_, false);
    AssignByReach(buildings_, true);

    double widest = 0;
    for (const Place& pl : places_) widest = std::max(widest, pl.reach);
    // A disk is at most half the distance to another place: look that far.
    BoxIndex near(2000);
    for (std::size_t k = 0; k < places_.size(); ++k) {
      const XY at = places_[k].at;
      near.Insert({at.x - 2 * widest, at.y - 2 * widest, at.x + 2 * widest, at.y + 2 * widest}, k);
    }
    // Settlements drawn as their own areas: a disk ends at their frame.
    BoxIndex nearAreas(2000);
    for (std::size_t k = 0; k < placeAreas_.size(); ++k) {
      const Box b = BoxOf(PlaceItem(placeAreas_[k]).poly[0]);
      nearAreas.Insert({b.x0 - widest, b.y0 - widest, b.x1 + widest, b.y1 + widest}, k);
    }
    for (std::size_t k = 0; k < places_.size(); ++k) {
      Place& pl = places_[k];
      if (pl.outline) {
        Item it = PlaceShape(pl);
        it.poly = *pl.outline;
        Add(std::move(it));
        ++out_.tally.pointsAsOutlines;
        continue;
      }
      if (!pl.pieces.empty()) {
        if (MergedShapes(k, pl.pieces.front().houses ? buildings_ : builtup_)) continue;
      }
      // A place known by its point alone is drawn there, as small as its mark: a disk
      // would claim houses, fields and forest it does not know it has.
      if (const double mark = style_.classes[std::size_t(pl.hit->cls)].pointMark; mark > 0) {
        Item it = PlaceShape(pl);
        it.poly = Circle(pl.at, mark);
        ++out_.tally.pointsAsMarks;
        Add(std::move(it));
        continue;
      }
      // A disk stops half way to the nearest other place, so that it never covers it.
      double radius = pl.reach;
      near.Query(pl.at, [&](std::size_t o) {
        if (o != k)
          radius = std::min(radius, 0.5 * std::hypot(places_[o].at.x - pl.at.x, places_[o].at.y - pl.at.y));
        return false;
      });
      nearAreas.Query(pl.at, [&](std::size_t a) {
        const Item& other = PlaceItem(placeAreas_[a]);
        if (other.hit->name == pl.hit->name || InsidePolygon(other.poly, pl.at)) return false;
        const Box b = BoxOf(other.poly[0]);
        const double dx = std::max({b.x0 - pl.at.x, 0.0, pl.at.x - b.x1});
        const double dy = std::max({b.y0 - pl.at.y, 0.0, pl.at.y - b.y1});
        radius = std::min(radius, std::hypot(dx, dy));
        return false;
      });
      radius = std::max(radius, kSmallestDiskMetres);
      Item it = PlaceShape(pl);
      it.poly = Circle(pl.at, radius);
      // Within the municipality of its name, where the point lies in one: the disk does
      // not spill over into the next.
      if (const Polygon* own = OwnMunicipality(pl)) {
        std::vector<Polygon> inside = ClipRegion({*own}).ClipPolygon(it.poly);
        const auto holds = std::find_if(inside.begin(), inside.end(),
                                        [&](const Polygon& p) { return InsidePolygon(p, pl.at); });
        if (holds != inside.end() && Area(*holds) < 0.99 * Area(it.poly)) {
          it.poly = std::move(*holds);
          ++out_.tally.disksInMunicipalities;
        }
      }
      ++out_.tally.pointsAsCircles;
      Add(std::move(it));
    }
  }

  // Areas of the point's name near it that hold no point of that name take its rank.
  void JoinStrayAreas(const BoxIndex& areas, XY p, const Hit* hit) {
    const double r = kStrayAreaMetres;
    areas.QueryArea({p.x - r, p.y - r, p.x + r, p.y + r}, [&](std::size_t k) {
      const Item& a = PlaceItem(placeAreas_[k]);
      if (a.hit->name != hit->name || a.hit == hit || HoldsPointOfItsName(a)) return false;
      if (rankedBy_.emplace(a.hit, hit).second) ++out_.tally.strayAreasJoined;
      return false;
    });
  }
  bool HoldsPointOfItsName(const Item& a) const {
    return std::any_of(placePoints_.begin(), placePoints_.end(), [&](const auto& point) {
      return point.second->name == a.hit->name && InsidePolygon(a.poly, point.first);
    });
  }

  // The settlement areas holding a place point of their name take its class and values
  // (population, kind); placeAreas_ then indexes the classes anew.
  void RankAreasByPoints() {
    if (rankedBy_.empty()) return;
    std::vector<Item> moved;
    for (std::size_t c = 0; c < out_.byClass.size(); ++c) {
      if (!plan_.IsSettlement(int(c))) continue;
      std::vector<Item>& items = out_.byClass[c];
      std::size_t kept = 0;
      for (std::size_t i = 0; i < items.size(); ++i) {
        const auto by = rankedBy_.find(items[i].hit);
        if (by != rankedBy_.end()) {
          items[i].hit = by->second;
          items[i].cls = by->second->cls;
          ++out_.tally.areasRankedByPoints;
        }
        if (items[i].cls != int(c))
          moved.push_back(std::move(items[i]));
        else if (kept++ != i)
          items[kept - 1] = std::move(items[i]);
      }
      items.resize(kept);
    }
    for (Item& it : moved) out_.byClass[std::size_t(it.cls)].push_back(std::move(it));
    placeAreas_.clear();
    for (std::size_t c = 0; c < out_.byClass.size(); ++c)
      if (plan_.IsSettlement(int(c)) || style_.classes[c].pointRadius > 0)
        for (std::size_t i = 0; i < out_.byClass[c].size(); ++i)
          if (!out_.byClass[c][i].poly.empty()) placeAreas_.push_back({int(c), i});
  }

  const Polygon* OwnMunicipality(const Place& pl) const {
    for (const auto& [poly, hit] : placeFromAreas_)
      if (hit->name == pl.hit->name && BoxOf(poly[0]).Contains(pl.at) && InsidePolygon(poly, pl.at))
        return &poly;
    return nullptr;
  }

  Item PlaceShape(const Place& pl) const {
    Item it;
    it.cls = pl.hit->cls;
    it.hit = pl.hit;
    return it;
  }

  // The places other than `self` whose points lie inside poly and that rank at least as
  // high as `rank` (a hamlet inside a town's houses is a part of the town).
  bool HoldsNeighbour(const Polygon& poly, std::size_t self, double rank) const {
    bool holds = false;
    placeAt_.QueryArea(BoxOf(poly[0]), [&](std::size_t o) {
      const Place& other = places_[o];
      if (o == self || other.reach < rank || other.hit->name == places_[self].hit->name) return false;
      return holds = InsidePolygon(poly, other.at);
    });
    return holds;
  }

  // A place whose name an outline of place_outlines bears, and whose point it holds,
  // takes the outline, unless the outline holds another place as well.
  void Outlines() {
    if (outlines_.empty()) return;
    std::map<std::string, std::vector<std::size_t>> byName;
    for (std::size_t k = 0; k < outlines_.size(); ++k) byName[outlines_[k].second->name].push_back(k);
    for (std::size_t k = 0; k < places_.size(); ++k) {
      Place& pl = places_[k];
      const auto same = byName.find(pl.hit->name);
      if (same == byName.end()) continue;
      for (std::size_t o : same->second) {
        const Polygon& poly = outlines_[o].first;
        if (!InsidePolygon(poly, pl.at)) continue;
        if (HoldsNeighbour(poly, k, 0)) {
          ++out_.tally.outlinesOverNeighbours;
          continue;
        }
        pl.outline = &poly;
        break;
      }
    }
  }

  // Each area goes to the place inside it (the highest rank where several are), else
  // to the nearest place that reaches it; places with an outline, or with pieces
  // already, take none. An area inside a place's outline is that place's.
  void AssignByReach(const std::vector<Builtup>& pieces, bool houses) {
    if (pieces.empty()) return;
    BoxIndex reach(2000);
    for (std::size_t k = 0; k < places_.size(); ++k) {
      const Place& pl = places_[k];
      if (pl.outline || !pl.pieces.empty()) continue;
      // Found by an area's centre: wide enough for areas as large as the reach itself.
      const double r = 2 * pl.reach;
      reach.Insert({pl.at.x - r, pl.at.y - r, pl.at.x + r, pl.at.y + r}, k);
    }
    BoxIndex outlined(2000);
    for (std::size_t k = 0; k < places_.size(); ++k)
      if (places_[k].outline) outlined.Insert(BoxOf((*places_[k].outline)[0]), k);
    std::vector<long> owner(pieces.size(), -1);
    BoxIndex index(2000);
    for (std::size_t b = 0; b < pieces.size(); ++b) index.Insert(pieces[b].box, b);
    for (std::size_t k = 0; k < places_.size(); ++k)
      index.Query(places_[k].at, [&](std::size_t b) {
        if (!InsidePolygon(pieces[b].poly, places_[k].at)) return false;
        if (owner[b] < 0 || places_[std::size_t(owner[b])].reach < places_[k].reach) owner[b] = long(k);
        return false;
      });
    for (std::size_t b = 0; b < pieces.size(); ++b) {
      const Builtup& area = pieces[b];
      const XY centre{(area.box.x0 + area.box.x1) / 2, (area.box.y0 + area.box.y1) / 2};
      bool inOutline = false;
      outlined.Query(centre,
                     [&](std::size_t k) { return inOutline = InsidePolygon(*places_[k].outline, centre); });
      if (inOutline) continue;
      double best = 1e300;
      if (owner[b] < 0 || places_[std::size_t(owner[b])].outline)
        reach.Query(centre, [&](std::size_t k) {
          const Place& pl = places_[k];
          const double dx = std::max({area.box.x0 - pl.at.x, 0.0, pl.at.x - area.box.x1});
          const double dy = std::max({area.box.y0 - pl.at.y, 0.0, pl.at.y - area.box.y1});
          const double d = std::hypot(dx, dy);
          if (d <= pl.reach && d < best) best = d, owner[b] = long(k);
          return false;
        });
      if (owner[b] < 0) continue;
      Place& pl = places_[std::size_t(owner[b])];
      // Pieces of one kind per place: built-up areas where it has any, else buildings.
      if (pl.outline || (!pl.pieces.empty() && pl.pieces.front().houses != houses)) continue;
      pl.pieces.push_back({b, houses});
    }
  }

  // The place's pieces merged into its shapes, largest first; pieces that would cover a
  // neighbour's point are left out. False when nothing is left.
  bool MergedShapes(std::size_t k, const std::vector<Builtup>& from) {
    Place& pl = places_[k];
    const bool houses = pl.pieces.front().houses;
    std::vector<Polygon> polys;
    for (const Piece& p : pl.pieces) polys.push_back(from[p.index].poly);
    std::vector<Polygon> merged = MergeAreas(polys, houses ? kHouseGapMetres : kBuiltupGapMetres);
    if (houses && !merged.empty()) {
      // Blocks of houses, not every shed: a piece of the village is a few houses at least.
      const double least = std::max(kLeastBlockM2, Area(merged.front()) * 0.05);
      merged.erase(
          std::remove_if(merged.begin() + 1, merged.end(), [&](const Polygon& p) { return Area(p) < least; }),
          merged.end());
      if (Area(merged.front()) < kLeastBlockM2) merged.clear();
    }
    merged.erase(std::remove_if(merged.begin(), merged.end(),
                                [&](const Polygon& p) { return HoldsNeighbour(p, k, pl.reach); }),
                 merged.end());
    if (merged.empty()) return false;
    if (!houses && polys.size() > merged.size())
      out_.tally.builtupMerged += (long long)(polys.size() - merged.size());
    for (Polygon& p : merged) {
      Item it = PlaceShape(pl);
      it.poly = std::move(p);
      Add(std::move(it));
    }
    ++(houses ? out_.tally.pointsAsBuildings : out_.tally.pointsAsBuiltup);
    return true;
  }

  // A named area (a municipality) with no settlement of its name inside gives a place
  // point of the smallest settlement class at a point inside it.
  void PlacesFromAreas() {
    const int cls = plan_.Settlement(4);
    if (placeFromAreas_.empty() || cls < 0) return;
    std::map<std::string, std::vector<XY>> places;
    for (const auto& [p, hit] : placePoints_) places[hit->name].push_back(p);
    for (const PlaceArea& a : placeAreas_) {
      const Item& it = PlaceItem(a);
      places[it.hit->name].push_back(PointOnSurface(it.poly));
    }
    // An area in several parts (a municipality with exclaves) is one: its place, if it
    // lacks one, lies in its largest part.
    std::map<const Hit*, std::vector<const Polygon*>> parts;
    for (const auto& [poly, hit] : placeFromAreas_) parts[hit].push_back(&poly);
    for (const auto& [hit, polys] : parts) {
      const auto same = places.find(hit->name);
      const bool has =
          same != places.end() && std::any_of(polys.begin(), polys.end(), [&](const Polygon* poly) {
            return std::any_of(same->second.begin(), same->second.end(),
                               [&](XY p) { return InsidePolygon(*poly, p); });
          });
      if (has) continue;
      const Polygon* largest = *std::max_element(
          polys.begin(), polys.end(), [](const Polygon* a, const Polygon* b) { return Area(*a) < Area(*b); });
      auto made = std::make_unique<Hit>();
      made->cls = cls;
      made->name = hit->name;
      placePoints_.push_back({PointOnSurface(*largest), made.get()});
      out_.madeHits.push_back(std::move(made));
      ++out_.tally.placesFromAreas;
    }
  }

  void Sea() {
    for (std::size_t c = 0; c < coast_.size(); ++c) {
      if (coast_[c].empty()) continue;
      Box box = extent_;
      for (const Path& l : coast_[c]) box.Add(BoxOf(l));
      const double margin = std::max(100.0, 0.01 * std::max(box.Width(), box.Height()));
      box = {box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin};
      static const Hit kNoName{};
      for (Polygon& p : SeaFromCoastline(coast_[c], box)) {
        Item it;
        it.cls = int(c);
        it.hit = &kNoName;
        it.poly = std::move(p);
        ++out_.tally.seaFaces;
        Add(std::move(it));
      }
    }
  }

  // The first candidate of the style's "clip" that the sources hold: its areas, or its
  // lines closed along the data's box; none: the data's extent, uncut.
  void ChooseCountry() {
    Box box = extent_;
    for (const auto& lines : clipLines_)
      for (const Path& l : lines) box.Add(BoxOf(l));
    std::string& says = out_.country;
    for (std::size_t k = 0; k < style_.clip.size() && clip_.empty(); ++k) {
      const std::string what = "\"" + style_.clip[k].where + "\"";
      const std::string earlier = k == 0 ? "" : " (no closed outline of the earlier choices of \"clip\")";
      if (!clipAreas_[k].empty()) {
        clip_ = clipAreas_[k];
        says = "the areas of " + what + earlier;
      } else if (!clipLines_[k].empty()) {
        clip_ = CloseAlongBox(clipLines_[k], box);
        if (!clip_.empty()) says = "the lines of " + what + " closed along the data's box" + earlier;
      }
    }
    if (clip_.empty())
      says = style_.clip.empty() ? "the data's extent (the style gives no \"clip\")"
                                 : "the data's extent (no choice of \"clip\" found in the sources)";
    static const Hit kNoName{};
    for (std::size_t c = 0; c < style_.classes.size(); ++c) {
      const StyleClass& cls = style_.classes[c];
      if (cls.derive != Derive::Country) continue;
      std::vector<Polygon> country = clip_;
      if (country.empty()) {
        // The data's extent: its frame.
        const Box& b = extent_;
        if (b.Valid()) country.push_back({{{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}}});
      }
      for (const Polygon& p : country) {
        Item it;
        it.cls = int(c);
        it.hit = &kNoName;
        if (cls.kind == 3) {
          it.poly = p;
          Add(std::move(it));
          continue;
        }
        for (const Path& r : p) {
          Item ring = it;
          ring.line = Closed(r);
          Add(std::move(ring));
        }
      }
    }
  }

  void Clip() {
    if (clip_.empty()) {
      out_.extent = extent_;
      return;
    }
    const ClipRegion region(clip_);
    Box extent;
    for (std::size_t c = 0; c < out_.byClass.size(); ++c) {
      std::vector<Item>& items = out_.byClass[c];
      // The sea is the water side of the coastlines: a land outline would leave the harbours.
      if (!style_.classes[c].clip || style_.classes[c].derive == Derive::Sea) {
        for (const Item& it : items)
          extent.Add(it.poly.empty() ? (it.line.empty() ? BoxOf(it.points) : BoxOf(it.line))
                                     : BoxOf(it.poly[0]));
        continue;
      }
      const bool settlement = plan_.IsSettlement(int(c));
      std::vector<Item> kept;
      for (Item& it : items) {
        if (settlement && !it.poly.empty() && Abroad(region, it)) {
          ++out_.tally.foreignPlaces;
          continue;
        }
        if (!it.points.empty()) {
          // Summits and bridges on the border are mapped on it, give or take a few
          // metres to either side: they belong to the country.
          if (region.Contains(it.points[0], kBorderPointMetres))
            kept.push_back(std::move(it));
          else
            ++out_.tally.clippedAway;
        } else if (!it.line.empty()) {
          std::vector<Path> parts = region.ClipLine(it.line);
          if (parts.empty()) ++out_.tally.clippedAway;
          for (Path& p : parts) {
            Item part{it.cls, it.hit, {}, std::move(p), {}};
            kept.push_back(std::move(part));
          }
        } else {
          std::vector<Polygon> parts = region.ClipPolygon(it.poly);
          if (parts.empty()) ++out_.tally.clippedAway;
          // A clipped settlement stays one object: its largest part.
          if (plan_.IsSettlement(int(c)) && parts.size() > 1) {
            std::sort(parts.begin(), parts.end(),
                      [](const Polygon& a, const Polygon& b) { return Area(a) > Area(b); });
            parts.resize(1);
          }
          for (Polygon& p : parts) {
            Item part{it.cls, it.hit, {}, {}, std::move(p)};
            kept.push_back(std::move(part));
          }
        }
      }
      items = std::move(kept);
      for (const Item& it : items)
        extent.Add(it.poly.empty() ? (it.line.empty() ? BoxOf(it.points) : BoxOf(it.line))
                                   : BoxOf(it.poly[0]));
    }
    out_.extent = extent;
  }

  // A settlement whose place point (else its area's inner point) is abroad is a neighbour's.
  bool Abroad(const ClipRegion& country, const Item& it) const {
    const auto node = nodeOf_.find(it.hit);
    return !country.Contains(node != nodeOf_.end() ? node->second : PointOnSurface(it.poly),
                             kBorderPointMetres);
  }

  // A settlement in several pieces (built-up areas apart, a multipolygon's parts, an
  // island cut off by the border) is captioned and found by its largest piece only.
  void MarkMainPieces() {
    for (std::size_t c = 0; c < out_.byClass.size(); ++c) {
      if (!plan_.IsSettlement(int(c))) continue;
      std::vector<Item>& items = out_.byClass[c];
      std::unordered_map<const Hit*, std::pair<std::size_t, double>> largest;
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].poly.empty()) continue;
        const double area = Area(items[i].poly);
        auto [at, fresh] = largest.try_emplace(items[i].hit, i, area);
        if (!fresh && area > at->second.second) at->second = {i, area};
      }
      for (std::size_t i = 0; i < items.size(); ++i) {
        const auto at = largest.find(items[i].hit);
        items[i].mainPiece = at == largest.end() || at->second.first == i;
      }
    }
  }

  // Sources split long roads and rivers into many ways; pieces with the same name and
  // values that meet end to end, and only two at that point, become one line again.
  void MergeLines(std::vector<Item>& items) {
    struct EndHash {
      std::size_t operator()(const std::pair<double, double>& p) const {
        return std::hash<double>()(p.first) * 31 + std::hash<double>()(p.second);
      }
    };
    auto key = [](const Item& it) {
      std::string k = it.hit->name;
      for (const std::string& v : it.hit->values) k += '\x1f' + v;
      return k;
    };
    std::map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].line.size() >= 2) groups[key(items[i])].push_back(i);
    std::vector<char> merged(items.size(), 0);
    for (const auto& [k, members] : groups) {
      if (members.size() < 2) continue;
      std::unordered_map<std::pair<double, double>, std::vector<std::size_t>, EndHash> ends;
      for (std::size_t i : members) {
        ends[{items[i].line.front().x, items[i].line.front().y}].push_back(i);
        ends[{items[i].line.back().x, items[i].line.back().y}].push_back(i);
      }
      // The one other piece that ends at p, when exactly two pieces meet there.
      auto next = [&](XY p, std::size_t self) -> long {
        const auto& at = ends[{p.x, p.y}];
        if (at.size() != 2) return -1;
        const std::size_t other = at[0] == self ? at[1] : at[0];
        return other == self || merged[other] ? -1 : long(other);
      };
      for (std::size_t i : members) {
        if (merged[i]) continue;
        Path& line = items[i].line;
        for (bool forward : {true, false}) {
          std::size_t tail = i;
          for (;;) {
            const XY end = forward ? line.back() : line.front();
            const long o = next(end, tail);
            if (o < 0) break;
            merged[std::size_t(o)] = 1;
            Path piece = std::move(items[std::size_t(o)].line);
            const bool startsHere = piece.front().x == end.x && piece.front().y == end.y;
            if (forward != startsHere) std::reverse(piece.begin(), piece.end());
            if (forward)
              line.insert(line.end(), piece.begin() + 1, piece.end());
            else
              line.insert(line.begin(), piece.begin(), piece.end() - 1);
            tail = std::size_t(o);
            ++out_.tally.linesJoined;
            if (line.front().x == line.back().x && line.front().y == line.back().y) break;  // a ring
          }
        }
      }
    }
    std::vector<Item> kept;
    kept.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      if (!merged[i]) kept.push_back(std::move(items[i]));
    items = std::move(kept);
  }

  const Style& style_;
  const ClassifierPlan& plan_;
  Prepared& out_;
  Box extent_;
  std::vector<Builtup> builtup_, buildings_;
  std::vector<std::pair<Polygon, const Hit*>> outlines_;
  std::vector<Place> places_;
  BoxIndex placeAt_{2000};     // the places' points
  std::vector<Polygon> clip_;  // the country chosen
  std::vector<std::vector<Polygon>> clipAreas_;
  std::vector<std::vector<Path>> clipLines_;
  std::vector<std::vector<Path>> coast_;
  std::vector<std::pair<XY, const Hit*>> placePoints_;
  std::vector<std::pair<Polygon, const Hit*>> placeFromAreas_;
  struct PlaceArea {
    int cls;
    std::size_t index;  // in byClass[cls]
  };
  const Item& PlaceItem(const PlaceArea& a) const { return out_.byClass[std::size_t(a.cls)][a.index]; }
  std::vector<PlaceArea> placeAreas_;                    // the areas of the classes that take place points
  std::unordered_map<const Hit*, const Hit*> rankedBy_;  // a settlement area's hit: its point's
  std::unordered_map<const Hit*, XY> nodeOf_;            // a place's hit: its point
  std::map<std::pair<int, std::string>, std::vector<XY>> labels_;
};

}  // namespace

Prepared PrepareItems(const Style& style, const ClassifierPlan& plan, std::vector<Feature>& features,
                      Progress& progress) {
  Prepared out;
  Preparer p(style, plan, out);
  LetterVote letters;
  progress.Begin("shaping");
  for (std::size_t k = 0; k < features.size(); ++k) {
    const std::vector<Hit>& hits = features[k].hits;
    for (std::size_t i = 0; i < hits.size(); ++i) {
      p.Take(features[k], hits[i], i + 1 == hits.size());
      if (hits[i].cls >= 0 && !hits[i].name.empty()) letters.Add(hits[i].name);
    }
    // Its items hold copies: one country's worth of coordinates at a time, not two.
    features[k].shape = Shape{};
    if ((k & 4095) == 0) progress.Update(double(k) / double(features.size()), (long long)k);
  }
  p.Finish();
  out.germanCountry = letters.German();
  progress.End((long long)features.size());
  std::size_t items = 0;
  for (const auto& c : out.byClass) items += c.size();
  if (items == 0 || !out.extent.Valid())
    throw InputError("the sources hold no feature that the style's classes take, so there is nothing to map");
  return out;
}

}  // namespace qx::import
