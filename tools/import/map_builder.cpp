/*
 * Turns classified features into map objects on a 16-bit grid, in two stages. PrepareItems feeds
 * hits to Preparer, which sorts shapes by the kind of their class and then, once it has seen them
 * all, settles place points, builds the sea, clips and joins lines. BuildSheet takes that result
 * with a grid from ChooseGrid, simplifies shapes on several threads and has SheetBuilder round
 * them to the grid and append objects. KeepWithinObjectLimit can then thin a finished sheet.
 * Prepared items point at the hits inside the features, so the features must stay alive and
 * unmoved until the sheets are built.
 */
#include "tools/import/map_builder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <thread>
#include <unordered_map>

#include "mapdata/map_header.h"
#include "tools/import/errors.h"
#include "tools/import/geo_ops.h"

namespace qx::import {

TGridPoint Grid::ToGrid(XY p) const {
  const double x = xMin + std::round((p.x - eastMin) / unit);
  const double y = yMin + std::round((p.y - northMin) / unit);
  return {std::int16_t(std::clamp(x, double(xMin), double(xMax))),
          std::int16_t(std::clamp(y, double(yMin), double(yMax)))};
}

// Picks the smallest whole unit that fits the longer side into 65000 steps, and centres the steps
// on zero so that both ends fit 16 bits. A side of 100000 gives 1.54, so unit 2, 50000 steps and
// the range -25000 to 25000; at the full 65000 steps the range is -32500 to 32500.
Grid ChooseGrid(const Box& world) {
  constexpr double kSteps = 65000;
  Grid g;
  // The origin moves down to a whole number and the size is measured from there, so the far edge
  // stays covered: 10.7 to 20.2 becomes origin 10, width 10.2 and 11 steps at unit 1.
  const double e0 = std::floor(world.x0), n0 = std::floor(world.y0);
  // The floor of 1.0 keeps a world of a single point or a straight line from having a side of
  // zero.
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

Path Closed(const Path& ring) {
  Path p = ring;
  if (!p.empty() && (p.front().x != p.back().x || p.front().y != p.back().y)) p.push_back(p.front());
  return p;
}

// Four points are the least a closed ring can have: a triangle and its repeated first point. The
// ends are compared exactly, without a tolerance.
bool IsClosed(const Path& p) {
  return p.size() >= 4 && p.front().x == p.back().x && p.front().y == p.back().y;
}

// A point at distance `at` along the line, and the direction of the line there.
void Along(const Path& line, double at, XY& point, XY& dir) {
  // The line needs at least one point. For (0,0), (10,0), (10,10) and a distance of 15, the first
  // segment uses up 10, the second gives t = 0.5, and the result is (10,5) with direction (0,1).
  double done = 0;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const double dx = line[i].x - line[i - 1].x, dy = line[i].y - line[i - 1].y, len = std::hypot(dx, dy);
    // A repeated vertex has no direction, and dividing by its length of zero would spoil both
    // results.
    if (len <= 0) continue;
    if (done + len >= at || i + 1 == line.size()) {
      const double t = std::clamp((at - done) / len, 0.0, 1.0);
      point = {line[i - 1].x + dx * t, line[i - 1].y + dy * t};
      dir = {dx / len, dy / len};
      return;
    }
    done += len;
  }
  // Reached when the loop found no segment to stop on, as with a line of one point: the start and
  // an eastward direction stand in.
  point = line.front();
  dir = {1, 0};
}

// Finds the boxes that hold a point through a grid of cells; a box over many cells
// is kept aside and looked at for every point.
class BoxIndex {
public:
  explicit BoxIndex(double cell) : cell_(cell) {}
  void Insert(const Box& b, std::size_t id) {
    const long x0 = Cell(b.x0), x1 = Cell(b.x1), y0 = Cell(b.y0), y1 = Cell(b.y1);
    // A very wide box would fill the map with copies of itself. With cells of 2000, a box from 0
    // to 40000 both ways covers 21 by 21 = 441 cells and goes to big_ instead.
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 256) {
      big_.push_back({b, id});
      return;
    }
    for (long x = x0; x <= x1; ++x)
      for (long y = y0; y <= y1; ++y) cells_[Key(x, y)].push_back({b, id});
  }
  // Calls found(id) for each box holding p, in the order they were inserted per cell,
  // until it answers true.
  template <typename F>
  void Query(XY p, F&& found) const {
    // One cell is enough to look in: Insert put a box into the whole range of cells between its
    // corners, so a box that holds p is listed in p's cell or is in big_. The big boxes come last
    // and are not reached if an earlier one is accepted.
    const auto it = cells_.find(Key(Cell(p.x), Cell(p.y)));
    if (it != cells_.end())
      for (const auto& [b, id] : it->second)
        if (b.Contains(p) && found(id)) return;
    for (const auto& [b, id] : big_)
      if (b.Contains(p) && found(id)) return;
  }

private:
  long Cell(double v) const { return long(std::floor(v / cell_)); }
  // Both halves pass through 32 unsigned bits so that negative cells work; without that, a
  // negative y would spread its sign bits over the half that belongs to x.
  static std::uint64_t Key(long x, long y) {
    return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(y);
  }
  double cell_;
  std::unordered_map<std::uint64_t, std::vector<std::pair<Box, std::size_t>>> cells_;
  std::vector<std::pair<Box, std::size_t>> big_;
};

// Collects shapes through Take and completes them in Finish, which is called once after the last
// Take. It writes straight into the Prepared it was given and keeps references to the style and
// the plan, so these must outlive it.
class Preparer {
public:
  Preparer(const Style& style, const ClassifierPlan& plan, Prepared& out)
      : style_(style), plan_(plan), out_(out) {
    out_.byClass.resize(style.classes.size());
    coast_.resize(style.classes.size());
  }

  void Take(const Feature& f, const Hit& h) {
    // The built-up and clip marks are handled before h.cls is used as an index into the style's
    // classes. Their polygons are not drawn themselves; they serve PlacePoints and Clip.
    if (h.cls == kBuiltupClass) {
      for (const Polygon& p : f.shape.polygons) builtup_.push_back({p, BoxOf(p[0]), false});
      return;
    }
    if (h.cls == kClipClass) {
      for (const Polygon& p : f.shape.polygons) clip_.push_back(p);
      return;
    }
    const StyleClass& c = style_.classes[std::size_t(h.cls)];
    const bool settlement = plan_.IsSettlement(h.cls);
    // A settlement or a caption without a name would have nothing to show, so it is counted and
    // left out before it can affect the extent.
    if ((settlement || c.kind == 4) && h.name.empty()) {
      ++out_.tally.unnamed;
      return;
    }
    // Coast is only gathered here, because the sea has to be cut to a frame around the whole map,
    // and its extent is not known until the last feature is in.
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
        // A class of points still takes other shapes: a line gives the point halfway along it and
        // a polygon gives one point from PointOnSurface.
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
        for (const Path& l : f.shape.lines) {
          Item it = item();
          it.line = l;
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
        std::vector<Polygon> polys = f.shape.polygons;
        // A closed line counts as an area here. Its repeated last point is left off when it
        // becomes a ring.
        for (const Path& l : f.shape.lines)
          if (IsClosed(l)) polys.push_back({Path(l.begin(), l.end() - 1)});
        // The largest part keeps the class; a settlement's outlying parts are drawn as
        // the smallest settlements, so that its caption shows once.
        std::sort(polys.begin(), polys.end(),
                  [](const Polygon& a, const Polygon& b) { return Area(a) > Area(b); });
        for (std::size_t k = 0; k < polys.size(); ++k) {
          Item it = item();
          if (settlement && k > 0 && plan_.Settlement(4) >= 0) it.cls = plan_.Settlement(4);
          it.poly = std::move(polys[k]);
          // The current size of the class's list is the index the item gets when Add appends it,
          // so this has to come before Add. An index is kept rather than a pointer because the
          // list moves in memory as it grows.
          if (c.pointRadius > 0 || settlement)
            placeAreas_.push_back({it.cls, out_.byClass[std::size_t(it.cls)].size()});
          Add(std::move(it));
        }
        if (!f.shape.points.empty()) {
          // Place points wait for Finish, since the area or built-up polygon that covers one may
          // belong to a feature that comes later.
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
          // Without a spacing the whole length is used, which gives one label in the middle. A
          // line of 1000 with spacing 400 starts at 200 and gets labels at 200 and 600; the next,
          // at 1000, is no longer inside the line.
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

  // The order matters. PlacePoints looks items up by index, which Clip invalidates by rebuilding
  // the lists; Sea needs the extent with the places in it, and its faces must exist before Clip to
  // be cut too; lines are joined last, from the pieces that clipping left.
  void Finish() {
    PlacePoints();
    Sea();
    Clip();
    for (std::size_t c = 0; c < out_.byClass.size(); ++c)
      if (style_.classes[c].kind == 2) MergeLines(out_.byClass[c]);
  }

private:
  struct Builtup {
    Polygon poly;
    Box box;
    bool used;
  };

  // The one way into byClass before clipping, so extent_ covers whatever was accepted. An item
  // whose box is not valid is dropped here without being counted.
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
    // Placed labels are remembered by class and name across features, so a road split into many
    // ways is not labelled on each short piece. With a spacing of 400 a new label within 200 of an
    // earlier one is skipped; with a spacing of 0 none is.
    auto& placed = labels_[{h.cls, h.name}];
    for (XY q : placed)
      if (std::hypot(q.x - p.x, q.y - p.y) < c.labelSpacing * 0.5) return;
    placed.push_back(p);
    Item it;
    it.cls = h.cls;
    it.hit = &h;
    it.points = {p};
    if (along) {
      // Turning the direction round when it points left keeps the text upright: (-1, 0) becomes
      // (1, 0).
      if (dir.x < 0) dir = {-dir.x, -dir.y};
      // The second point carries nothing but the direction of the text. It lies 1000 away so that
      // rounding to the grid hardly turns it, and it counts towards the extent like other points.
      it.points.push_back({p.x + dir.x * 1000, p.y + dir.y * 1000});
    }
    Add(std::move(it));
  }

  // Gives a place point the first of three outcomes that fits: nothing, when an area of the same
  // name already holds it; the outline of an unused built-up polygon around it; or a circle of the
  // class's radius. Shapes made here are not entered in the index of areas, so they do not
  // suppress later points of the same name.
  void PlacePoints() {
    if (placePoints_.empty()) return;
    BoxIndex areas(2000), builtup(2000);
    for (std::size_t k = 0; k < placeAreas_.size(); ++k)
      areas.Insert(BoxOf(PlaceItem(placeAreas_[k]).poly[0]), k);
    for (std::size_t k = 0; k < builtup_.size(); ++k) builtup.Insert(builtup_[k].box, k);
    for (const auto& place : placePoints_) {
      const XY p = place.first;
      const Hit* hit = place.second;
      // Already drawn as an area of its own name?
      bool inArea = false;
      areas.Query(p, [&](std::size_t k) {
        const Item& a = PlaceItem(placeAreas_[k]);
        // The assignment is intended: its value is kept for the test below and also tells Query
        // whether to stop.
        return inArea = a.hit->name == hit->name && InsidePolygon(a.poly, p);
      });
      if (inArea) {
        ++out_.tally.pointsInAreas;
        continue;
      }
      Item it;
      it.cls = hit->cls;
      it.hit = hit;
      builtup.Query(p, [&](std::size_t k) {
        Builtup& b = builtup_[k];
        // A built-up polygon goes to one place at most. A second point inside it gets another
        // polygon that holds it, or a circle, so that two places do not share one outline.
        if (b.used || !InsidePolygon(b.poly, p)) return false;
        b.used = true;
        it.poly = b.poly;
        ++out_.tally.pointsAsBuiltup;
        return true;
      });
      if (it.poly.empty()) {
        it.poly = Circle(p, style_.classes[std::size_t(hit->cls)].pointRadius);
        ++out_.tally.pointsAsCircles;
      }
      Add(std::move(it));
    }
  }

  void Sea() {
    for (std::size_t c = 0; c < coast_.size(); ++c) {
      if (coast_[c].empty()) continue;
      // The frame reaches beyond both the map's items and the coast by 1 percent of the longer
      // side, but at least 100: a side of 20000 gives 200 and a side of 5000 gives 100. The coast
      // therefore does not touch the frame.
      Box box = extent_;
      for (const Path& l : coast_[c]) box.Add(BoxOf(l));
      const double margin = std::max(100.0, 0.01 * std::max(box.Width(), box.Height()));
      box = {box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin};
      // Sea faces come from no single feature, yet an item needs a hit to point to. Being static,
      // this empty one outlives the items.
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

  void Clip() {
    // With no clip polygons the running extent is already right. Otherwise it is worked out again
    // from what remains, because extent_ still includes the parts cut away.
    if (clip_.empty()) {
      out_.extent = extent_;
      return;
    }
    const ClipRegion region(clip_);
    Box extent;
    for (std::size_t c = 0; c < out_.byClass.size(); ++c) {
      std::vector<Item>& items = out_.byClass[c];
      // Classes that opt out of clipping stay whole and still widen the final extent.
      if (!style_.classes[c].clip) {
        for (const Item& it : items)
          extent.Add(it.poly.empty() ? (it.line.empty() ? BoxOf(it.points) : BoxOf(it.line))
                                     : BoxOf(it.poly[0]));
        continue;
      }
      std::vector<Item> kept;
      for (Item& it : items) {
        if (!it.points.empty()) {
          // The first point alone decides. A caption's second point gives its direction and may
          // lie outside the region.
          if (region.Contains(it.points[0]))
            kept.push_back(std::move(it));
          else
            ++out_.tally.clippedAway;
        } else if (!it.line.empty()) {
          std::vector<Path> parts = region.ClipLine(it.line);
          if (parts.empty()) ++out_.tally.clippedAway;
          for (Path& p : parts) {
            // The fields are filled by position, so this and the polygon case below depend on the
            // order of Item's members: class, hit, points, line, polygon.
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

  // Sources split long roads and rivers into many ways; pieces with the same name and
  // values that meet end to end, and only two at that point, become one line again.
  void MergeLines(std::vector<Item>& items) {
    struct EndHash {
      std::size_t operator()(const std::pair<double, double>& p) const {
        return std::hash<double>()(p.first) * 31 + std::hash<double>()(p.second);
      }
    };
    // Pieces join when the name and the values agree. The separator keeps different splits apart:
    // without it, the values "ab", "c" and "a", "bc" would give the same key.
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
      // Every piece is entered under both of its ends, by exact coordinates, and the table is not
      // updated as lines grow. That is why the loop below remembers in tail which original piece
      // holds the current end.
      std::unordered_map<std::pair<double, double>, std::vector<std::size_t>, EndHash> ends;
      for (std::size_t i : members) {
        ends[{items[i].line.front().x, items[i].line.front().y}].push_back(i);
        ends[{items[i].line.back().x, items[i].line.back().y}].push_back(i);
      }
      // The one other piece that ends at p, when exactly two pieces meet there.
      auto next = [&](XY p, std::size_t self) -> long {
        const auto& at = ends[{p.x, p.y}];
        // One entry is a loose end and three or more are a junction, where it would be unclear
        // which way to go on. A piece that is a ring by itself fills both places, and the test for
        // self below refuses it.
        if (at.size() != 2) return -1;
        const std::size_t other = at[0] == self ? at[1] : at[0];
        return other == self || merged[other] ? -1 : long(other);
      };
      for (std::size_t i : members) {
        if (merged[i]) continue;
        Path& line = items[i].line;
        // The line first grows from its back, then from its front, so it does not matter which
        // piece of a chain comes first in the list.
        for (bool forward : {true, false}) {
          std::size_t tail = i;
          for (;;) {
            const XY end = forward ? line.back() : line.front();
            const long o = next(end, tail);
            if (o < 0) break;
            merged[std::size_t(o)] = 1;
            Path piece = std::move(items[std::size_t(o)].line);
            const bool startsHere = piece.front().x == end.x && piece.front().y == end.y;
            // Going forward a piece must start at the shared point, going backward it must end
            // there. Appending (2,0), (1,0) to (0,0), (1,0) reverses the piece first; the
            // insertion then skips the shared vertex and leaves three points.
            if (forward != startsHere) std::reverse(piece.begin(), piece.end());
            if (forward)
              line.insert(line.end(), piece.begin() + 1, piece.end());
            else
              line.insert(line.begin(), piece.begin(), piece.end() - 1);
            tail = std::size_t(o);
            ++out_.tally.linesJoined;
            // Stopping here is essential: the starting piece is not marked as merged, so the next
            // step round a ring would find it and try to join the line to itself.
            if (line.front().x == line.back().x && line.front().y == line.back().y) break;  // a ring
          }
        }
      }
    }
    // The absorbed pieces had their points moved out and must go. The others keep their order.
    std::vector<Item> kept;
    kept.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      if (!merged[i]) kept.push_back(std::move(items[i]));
    items = std::move(kept);
  }

  const Style& style_;
  const ClassifierPlan& plan_;
  Prepared& out_;
  // Covers the items accepted by Add, including what Clip removes later.
  Box extent_;
  std::vector<Builtup> builtup_;
  std::vector<Polygon> clip_;
  std::vector<std::vector<Path>> coast_;
  std::vector<std::pair<XY, const Hit*>> placePoints_;
  struct PlaceArea {
    int cls;
    std::size_t index;  // in byClass[cls]
  };
  // Valid until Clip or MergeLines replaces the lists that the index refers to.
  const Item& PlaceItem(const PlaceArea& a) const { return out_.byClass[std::size_t(a.cls)][a.index]; }
  std::vector<PlaceArea> placeAreas_;  // the areas of the classes that take place points
  std::map<std::pair<int, std::string>, std::vector<XY>> labels_;
};

}  // namespace

Prepared PrepareItems(const Style& style, const ClassifierPlan& plan, const std::vector<Feature>& features,
                      Progress& progress) {
  Prepared out;
  Preparer p(style, plan, out);
  progress.Begin("shaping");
  for (std::size_t k = 0; k < features.size(); ++k) {
    for (const Hit& h : features[k].hits) p.Take(features[k], h);
    if ((k & 4095) == 0) progress.Update(double(k) / double(features.size()), (long long)k);
  }
  p.Finish();
  progress.End((long long)features.size());
  std::size_t items = 0;
  for (const auto& c : out.byClass) items += c.size();
  // Checked after Finish, so a clip region that leaves nothing ends here as well, not just sources
  // without matching features.
  if (items == 0 || !out.extent.Valid())
    throw InputError("the sources hold no feature that the style's classes take, so there is nothing to map");
  return out;
}

namespace {

// A grid point takes 4 bytes, two coordinates of 16 bits.
constexpr std::size_t kMaxPoints = kMaxGeometryBytes / 4;

double AreaOf(const Polygon& p) { return Area(p); }

// Neighbours that round to the same step become one point, and a closing point equal to the first
// is removed. A small ring may shrink to one or two points, so callers check the count before
// using the result.
std::vector<TGridPoint> RingToGrid(const Path& ring, const Grid& g) {
  std::vector<TGridPoint> pts;
  pts.reserve(ring.size());
  for (XY p : ring) {
    const TGridPoint q = g.ToGrid(p);
    if (!pts.empty() && pts.back().x == q.x && pts.back().y == q.y) continue;
    pts.push_back(q);
  }
  while (pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
  return pts;
}

// One outline for a polygon with holes: each hole is entered from the nearest vertex
// of the outline and left the same way. The two passes over the bridge cancel in the
// even-odd fill.
std::vector<TGridPoint> PolygonToGrid(const Polygon& poly, const Grid& g) {
  // An outline that rounds to fewer than three points takes the whole polygon with it, while a
  // hole that small is just filled in.
  std::vector<TGridPoint> out = RingToGrid(poly[0], g);
  if (out.size() < 3) return {};
  for (std::size_t h = 1; h < poly.size(); ++h) {
    std::vector<TGridPoint> hole = RingToGrid(poly[h], g);
    if (hole.size() < 3) continue;
    std::size_t best = 0;
    long long bestD = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < out.size(); ++i) {
      // Needs 64 bits: a difference of 65000 steps squared is about 4.2 billion, more than a
      // 32-bit int holds.
      const long long dx = out[i].x - hole[0].x, dy = out[i].y - hole[0].y, d = dx * dx + dy * dy;
      if (d < bestD) bestD = d, best = i;
    }
    // The bridge vertex and the hole's first point both appear twice, so an outline of 4 and a
    // hole of 4 make 10 points. A later hole is joined to this longer outline and may be bridged
    // from an earlier hole.
    std::vector<TGridPoint> bridged;
    bridged.reserve(out.size() + hole.size() + 2);
    bridged.insert(bridged.end(), out.begin(), out.begin() + long(best) + 1);
    bridged.insert(bridged.end(), hole.begin(), hole.end());
    bridged.push_back(hole[0]);
    bridged.insert(bridged.end(), out.begin() + long(best), out.end());
    out = std::move(bridged);
  }
  return out;
}

struct ClassLimits {
  double tolerance = 0;  // metres
  double minSize = 0;    // metres: smaller objects are dropped
};

// An overview uses half a pixel as tolerance and a full pixel as the smallest size. Otherwise the
// two come from opposite ends of the scale range: the tolerance from the finest scale at which the
// class is drawn, but at least half a grid step, and the smallest size from the coarsest. With a
// view of 200000 and a class limit of 100000, the size is taken at 100000; a limit of 0 means
// none.
ClassLimits LimitsOf(const StyleClass& cls, const Grid& grid, const SheetParams& params) {
  ClassLimits l;
  if (params.overview) {
    l.tolerance = params.overviewPixel / 2 * params.factor;
    l.minSize = params.overviewPixel * params.factor;
  } else {
    l.tolerance = std::max(PixelMetres(std::max<double>(cls.minDenominator, params.finestDenominator)) / 2,
                           grid.unit / 2) *
                  params.factor;
    double coarsest = params.viewDenominator;
    if (cls.maxDenominator > 0) coarsest = std::min(coarsest, double(cls.maxDenominator));
    l.minSize = PixelMetres(coarsest) * params.factor;
  }
  return l;
}

// The longer side decides, not the area, so a stream 500 long and 2 wide passes a minimum of 50.
// Items made of points must be sorted out beforehand, since they have no ring to measure.
bool TooSmall(const Item& it, double minSize) {
  const Box b = it.line.empty() ? BoxOf(it.poly[0]) : BoxOf(it.line);
  return std::max(b.Width(), b.Height()) < minSize;
}

// The simplified shape of one item, worked out ahead (on several threads: GEOS does
// the work and each call has a context of its own).
struct Simplified {
  Path line;
  std::vector<Polygon> parts;
};

// The result has the same indexes as byClass. Points and objects that are too small get an empty
// entry, and SheetBuilder::Class repeats the same size test before it reads one, so the two tests
// must stay in step.
std::vector<std::vector<Simplified>> SimplifyAll(const Style& style, const ClassifierPlan& plan,
                                                 const Prepared& prepared, const Grid& grid,
                                                 const SheetParams& params) {
  std::vector<std::vector<Simplified>> out(style.classes.size());
  std::vector<std::pair<std::size_t, std::size_t>> work;
  std::vector<ClassLimits> limits(style.classes.size());
  for (std::size_t c = 0; c < style.classes.size(); ++c) {
    if (params.overview && !style.classes[c].overview) continue;
    limits[c] = LimitsOf(style.classes[c], grid, params);
    out[c].resize(prepared.byClass[c].size());
    for (std::size_t i = 0; i < prepared.byClass[c].size(); ++i) {
      const Item& it = prepared.byClass[c][i];
      if (it.points.empty() && (plan.IsSettlement(int(c)) || !TooSmall(it, limits[c].minSize)))
        work.push_back({c, i});
    }
  }
  // Large shapes first, so that the threads finish together.
  auto size = [&](const std::pair<std::size_t, std::size_t>& w) {
    const Item& it = prepared.byClass[w.first][w.second];
    std::size_t n = it.line.size();
    for (const Path& r : it.poly) n += r.size();
    return n;
  };
  std::stable_sort(work.begin(), work.end(), [&](const auto& a, const auto& b) { return size(a) > size(b); });
  // Threads draw positions from this counter and write to the entry of the item they drew. No two
  // share an entry and the lists were sized beforehand, so no lock is needed.
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < work.size();) {
      const auto [c, i] = work[k];
      const Item& it = prepared.byClass[c][i];
      Simplified& s = out[c][i];
      if (!it.line.empty())
        s.line = SimplifyLine(it.line, limits[c].tolerance);
      else
        s.parts = SimplifyPolygon(it.poly, limits[c].tolerance);
    }
  };
  // The library may report 0 when it cannot tell the number of cores, hence the lower bound. The
  // calling thread works too, so the pool holds one fewer, and none are started for 64 shapes or
  // less.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads && work.size() > 64; ++t) pool.emplace_back(run);
  run();
  for (std::thread& t : pool) t.join();
  return out;
}

// Turns the items of one class into objects at the end of a shared BuiltSheet, where objects,
// settlementName and styleClass run in parallel: one index describes the same object in all three.
class SheetBuilder {
public:
  SheetBuilder(const Style& style, const ClassifierPlan& plan, const Grid& grid, AttributeEncoder& encoder,
               const SheetParams& params, BuiltSheet& out)
      : style_(style), plan_(plan), grid_(grid), encoder_(encoder), params_(params), out_(out) {}

  void Class(int c, const std::vector<Item>& items, std::vector<Simplified>& simplified) {
    ClassResult& r = out_.perClass[std::size_t(c)];
    const bool settlement = plan_.IsSettlement(c);
    const ClassLimits limits = LimitsOf(style_.classes[std::size_t(c)], grid_, params_);
    const double tolerance = limits.tolerance, minSize = limits.minSize;
    r.tolerance = tolerance;
    // Large areas first, so that the small ones are drawn over them.
    std::vector<Pending> areas;
    for (std::size_t index = 0; index < items.size(); ++index) {
      const Item& it = items[index];
      if (!it.points.empty()) {
        MapObject o = Object(c, it);
        o.points.push_back(grid_.ToGrid(it.points[0]));
        if (it.points.size() > 1) {
          const TGridPoint q = grid_.ToGrid(it.points[1]);
          // When both points fall on the same grid step the direction is lost, and the object
          // keeps a single point.
          if (q.x != o.points[0].x || q.y != o.points[0].y) o.points.push_back(q);
        }
        r.sourceVertices += (long long)it.points.size();
        Emit(c, std::move(o), NameOf(c, it));
      } else if (!it.line.empty()) {
        r.sourceVertices += (long long)it.line.size();
        if (TooSmall(it, minSize)) {
          ++r.small;
          continue;
        }
        std::vector<TGridPoint> pts = RingToGrid(simplified[index].line, grid_);
        // RingToGrid drops a closing point; a closed line keeps it.
        if (IsClosed(it.line) && !pts.empty()) pts.push_back(pts.front());
        if (pts.size() < 2) {
          ++r.collapsed;
          continue;
        }
        if (pts.size() > kMaxPoints) ++r.split;
        // Consecutive pieces share a vertex so that the drawn line has no gap. If the limit were
        // 100, a line of 250 points would give 0 to 99, 99 to 198 and 198 to 249.
        for (std::size_t start = 0; start + 1 < pts.size();) {
          const std::size_t end = std::min(pts.size() - 1, start + kMaxPoints - 1);
          MapObject o = Object(c, it);
          o.points.assign(pts.begin() + long(start), pts.begin() + long(end) + 1);
          Emit(c, std::move(o), NameOf(c, it));
          start = end;
        }
      } else {
        for (const Path& ring : it.poly) r.sourceVertices += (long long)ring.size();
        if (!settlement && TooSmall(it, minSize)) {
          ++r.small;
          continue;
        }
        std::vector<Polygon> parts = std::move(simplified[index].parts);
        if (settlement && parts.size() > 1) {
          std::sort(parts.begin(), parts.end(),
                    [](const Polygon& x, const Polygon& y) { return Area(x) > Area(y); });
          parts.resize(1);
        }
        // If simplification leaves nothing of a settlement, its full shape is used, since losing
        // it would also lose the place's name. It can still collapse on the grid, and is then
        // counted below.
        if (parts.empty() && settlement) parts = {it.poly};
        std::size_t made = 0;
        for (const Polygon& part : parts) made += AddArea(c, it, part, tolerance, settlement, areas, 0);
        if (made == 0) ++r.collapsed;
        if (made > 1 && !settlement) ++r.split;
      }
    }
    // Areas are held back until the class is complete because this order needs all of them. Equal
    // areas stay in the order of the items.
    std::stable_sort(areas.begin(), areas.end(),
                     [](const Pending& x, const Pending& y) { return x.area > y.area; });
    for (Pending& p : areas) Emit(c, std::move(p.object), p.name);
  }

private:
  struct Pending {
    double area;
    MapObject object;
    std::string name;
  };

  MapObject Object(int c, const Item& it) {
    MapObject o;
    o.classIndex = plan_.ClassIndex(c);
    o.kind = style_.classes[std::size_t(c)].kind;
    // An object the city index names is described by that name; its own would say
    // "Название:" a second time.
    o.attrs = encoder_.Encode(c, *it.hit, !NamedByCityIndex(c, it));
    return o;
  }

  bool NamedByCityIndex(int c, const Item& it) const {
    return plan_.IsSettlement(c) && !params_.overview && !it.hit->name.empty();
  }
  // The name the city index gives a settlement object.
  std::string NameOf(int c, const Item& it) {
    return NamedByCityIndex(c, it) ? encoder_.Name(it.hit->name) : std::string();
  }

  // The single place where objects are added, which keeps the parallel lists and the totals in
  // step. Objects without an index name still add an empty string. KeepWithinObjectLimit subtracts
  // with the same formulas, so change both together.
  void Emit(int c, MapObject o, const std::string& name) {
    ClassResult& r = out_.perClass[std::size_t(c)];
    r.objects++;
    r.vertices += (long long)o.points.size();
    out_.vertices += (long long)o.points.size();
    out_.dataBytes += o.points.size() * 4 + o.attrs.size();
    out_.objects.push_back(std::move(o));
    out_.settlementName.push_back(CutCp1251(name, 30));
    out_.styleClass.push_back(c);
  }

  // Adds the objects of one simplified polygon; a polygon over the point limit of an
  // object is cut in halves (a settlement is simplified further instead, so that it
  // keeps one caption). Returns the number of objects made.
  std::size_t AddArea(int c, const Item& it, const Polygon& part, double tolerance, bool settlement,
                      std::vector<Pending>& areas, int depth) {
    // The limit is tested on the bridged grid outline, since the bridges to the holes add points
    // of their own.
    std::vector<TGridPoint> pts = PolygonToGrid(part, grid_);
    if (pts.size() < 3) return 0;
    if (pts.size() <= kMaxPoints) {
      MapObject o = Object(c, it);
      o.points = std::move(pts);
      areas.push_back({AreaOf(part), std::move(o), NameOf(c, it)});
      return 1;
    }
    // Halving normally ends by itself; the depth bounds it for shapes that do not get smaller.
    // From there on the tolerance doubles with each call: with tolerance 2 and unit 5 it goes 10,
    // 20, 40. Only the largest piece is carried on.
    if (settlement || depth > 24) {
      std::vector<Polygon> coarser = SimplifyPolygon(part, std::max(tolerance, grid_.unit) * 2);
      if (coarser.empty()) return 0;
      std::sort(coarser.begin(), coarser.end(),
                [](const Polygon& x, const Polygon& y) { return AreaOf(x) > AreaOf(y); });
      return AddArea(c, it, coarser[0], std::max(tolerance, grid_.unit) * 2, settlement, areas, depth + 1);
    }
    // The cut runs across the longer side, so the halves stay compact: a box of 100 by 40 becomes
    // two of 50 by 40. A half may hold several pieces, and each is tested against the limit again.
    const Box b = BoxOf(part[0]);
    Box lo = b, hi = b;
    if (b.Width() >= b.Height())
      lo.x1 = hi.x0 = (b.x0 + b.x1) / 2;
    else
      lo.y1 = hi.y0 = (b.y0 + b.y1) / 2;
    std::size_t made = 0;
    for (const Box& half : {lo, hi})
      for (const Polygon& piece : ClipPolygonToBox(part, half))
        made += AddArea(c, it, piece, tolerance, settlement, areas, depth + 1);
    return made;
  }

  const Style& style_;
  const ClassifierPlan& plan_;
  const Grid& grid_;
  AttributeEncoder& encoder_;
  const SheetParams& params_;
  BuiltSheet& out_;
};

}  // namespace

// Removes the smallest objects of the most detailed classes until the sheet fits, and returns how
// many went. Settlements are not candidates, so a sheet with too few other objects stays over the
// limit.
long long KeepWithinObjectLimit(const Style& style, const ClassifierPlan& plan, BuiltSheet& sheet,
                                std::size_t maxObjects) {
  if (sheet.objects.size() <= maxObjects) return 0;
  std::size_t excess = sheet.objects.size() - maxObjects;
  std::vector<int> order;
  for (std::size_t c = 0; c < style.classes.size(); ++c)
    if (!plan.IsSettlement(int(c))) order.push_back(int(c));
  // A class without a limit counts as infinitely coarse and is thinned last. Limits of 10000, 0
  // and 50000 are handled in the order 10000, 50000, 0.
  auto coarsest = [&](int c) {
    const std::uint64_t d = style.classes[std::size_t(c)].maxDenominator;
    return d == 0 ? std::numeric_limits<double>::infinity() : double(d);
  };
  // Equally detailed classes: the one drawn last (the style's later entries) first.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return coarsest(a) < coarsest(b) || (coarsest(a) == coarsest(b) && a > b);
  });
  std::vector<char> drop(sheet.objects.size(), 0);
  for (int c : order) {
    if (excess == 0) break;
    std::vector<std::pair<long, std::size_t>> bySize;
    for (std::size_t k = 0; k < sheet.objects.size(); ++k) {
      if (sheet.styleClass[k] != c) continue;
      // The bounds start reversed so that the first point sets all four. The size is the longer
      // side in grid steps, and objects of equal size go in sheet order.
      int x0 = 32767, x1 = -32768, y0 = 32767, y1 = -32768;
      for (TGridPoint p : sheet.objects[k].points)
        x0 = std::min<int>(x0, p.x), x1 = std::max<int>(x1, p.x), y0 = std::min<int>(y0, p.y),
        y1 = std::max<int>(y1, p.y);
      bySize.push_back({std::max(x1 - x0, y1 - y0), k});
    }
    std::stable_sort(bySize.begin(), bySize.end());
    // With an excess of 3 and a class of two objects, both go and the next class loses its
    // smallest one.
    for (std::size_t i = 0; i < bySize.size() && excess > 0; ++i, --excess) {
      const std::size_t k = bySize[i].second;
      drop[k] = 1;
      ClassResult& r = sheet.perClass[std::size_t(c)];
      r.objects--;
      r.vertices -= (long long)sheet.objects[k].points.size();
      r.overLimit++;
      sheet.vertices -= (long long)sheet.objects[k].points.size();
      sheet.dataBytes -= sheet.objects[k].points.size() * 4 + sheet.objects[k].attrs.size();
    }
  }
  long long dropped = 0;
  // Closes the gaps in place: n never passes k, so nothing unread is overwritten. The three lists
  // must move together, and the test for n != k avoids moving an object onto itself.
  std::size_t n = 0;
  for (std::size_t k = 0; k < sheet.objects.size(); ++k) {
    if (drop[k]) {
      ++dropped;
      continue;
    }
    if (n != k) {
      sheet.objects[n] = std::move(sheet.objects[k]);
      sheet.settlementName[n] = std::move(sheet.settlementName[k]);
      sheet.styleClass[n] = sheet.styleClass[k];
    }
    ++n;
  }
  sheet.objects.resize(n);
  sheet.settlementName.resize(n);
  sheet.styleClass.resize(n);
  return dropped;
}

// Prepared is only read, so one result can serve several sheets with different parameters. Objects
// follow the order of the style's classes, and perClass has an entry even for classes an overview
// skips, so that it can be indexed by class.
BuiltSheet BuildSheet(const Style& style, const ClassifierPlan& plan, const Prepared& prepared,
                      const Grid& grid, AttributeEncoder& encoder, const SheetParams& params,
                      Progress& progress) {
  BuiltSheet out;
  out.perClass.resize(style.classes.size());
  progress.Begin(params.overview ? "overview" : "generalising", "objects");
  std::vector<std::vector<Simplified>> simplified = SimplifyAll(style, plan, prepared, grid, params);
  progress.Update(0.5, 0);
  for (std::size_t c = 0; c < style.classes.size(); ++c) {
    if (params.overview && !style.classes[c].overview) continue;
    SheetBuilder b(style, plan, grid, encoder, params, out);
    b.Class(int(c), prepared.byClass[c], simplified[c]);
    progress.Update(double(c + 1) / double(style.classes.size()), (long long)out.objects.size());
  }
  progress.End((long long)out.objects.size());
  return out;
}

// One class whose limit lies below the usual finest scale is enough to switch the whole style to
// the street scale. A limit of 0 means no limit and does not count.
double FinestDenominator(const Style& style) {
  for (const StyleClass& c : style.classes)
    if (c.maxDenominator > 0 && double(c.maxDenominator) < kFinestDenominator) return kStreetDenominator;
  return kFinestDenominator;
}

}  // namespace qx::import
