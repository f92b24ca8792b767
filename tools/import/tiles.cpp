/*
 * Splits a classifier's classes between a country map and detail sheets, and cuts the country's
 * shapes into the tiles those sheets cover. SplitClasses comes first, since its parallel vectors
 * tell the later steps which source class, role and outline class belong to each new class.
 * BuildDetailSheets then simplifies the shapes once, estimates their load per grid cell, lets
 * TileLayout divide the cells into tiles, cuts each item with CutItem and passes the pieces
 * through TileSpill's files to the sheet builder. A tile that turns out over the limits raises the
 * load of its cells, and layout, cutting and building start again.
 */
#include "tools/import/tiles.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "classifier/data_error.h"
#include "tools/import/errors.h"
#include "tools/import/geo_ops.h"
#include "tools/import/parallel.h"

namespace qx::import {

namespace {

constexpr std::uint8_t kClearPen = 5;
constexpr char kCodeDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A code and kind no class has yet, near the given code: the last digits changed,
// from the end.
std::string FreeCode(const std::string& code, std::uint8_t kind, std::set<std::string>& taken) {
  // A code is taken together with its kind, so an area and a line may share the same code.
  auto key = [&](const std::string& c) { return c + char('0' + kind); };
  if (!taken.count(key(code))) {
    taken.insert(key(code));
    return code;
  }
  // One digit differs from the given code at a time, and the first character is left alone. With
  // 31110000 taken, 31110009 is tried first, then 31110008. The code must have at least eight
  // characters, as position 7 is written without a check.
  for (int pos = 7; pos >= 1; --pos)
    for (char d = '9'; d >= '0'; --d) {
      std::string c = code;
      c[std::size_t(pos)] = d;
      if (taken.count(key(c))) continue;
      taken.insert(key(c));
      return c;
    }
  throw StyleError(code + ": no free code for its copy in the detail sheets");
}

// The vertices where the segment p-q crosses the tile edges, in order from p. The
// vertex on an edge is worked out from the segment's end nearer the origin along the
// axis of the edge, so the same segment gives the same vertex whichever way it runs.
void AppendCrossings(XY p, XY q, const TileLayout& tiles, Path& out, std::vector<char>* added) {
  struct Crossing {
    double t;
    XY at;
  };
  std::vector<Crossing> found;
  auto along = [&](const std::vector<double>& edges, double pv, double qv, bool xAxis) {
    // A segment parallel to the edges cannot cross them, and would divide by zero below.
    if (pv == qv) return;
    const double lo = std::min(pv, qv), hi = std::max(pv, qv);
    const XY a = (xAxis ? p.x < q.x : p.y < q.y) ? p : q;
    const XY b = (xAxis ? p.x < q.x : p.y < q.y) ? q : p;
    // Both comparisons are strict: an end that lies on an edge is already a vertex and needs no
    // crossing.
    for (auto e = std::upper_bound(edges.begin(), edges.end(), lo); e != edges.end() && *e < hi; ++e) {
      XY at;
      if (xAxis)
        at = {*e, a.y + (b.y - a.y) * ((*e - a.x) / (b.x - a.x))};
      else
        at = {a.x + (b.x - a.x) * ((*e - a.y) / (b.y - a.y)), *e};
      found.push_back({(*e - pv) / (qv - pv), at});
    }
  };
  along(tiles.EdgesX(), p.x, q.x, true);
  along(tiles.EdgesY(), p.y, q.y, false);
  // Crossings of the x edges and of the y edges were found separately; sorting by the share of the
  // way from p merges them into the order of travel.
  std::sort(found.begin(), found.end(), [](const Crossing& x, const Crossing& y) { return x.t < y.t; });
  for (const Crossing& c : found) {
    // A segment through a tile corner meets an x edge and a y edge in the same point, which is
    // wanted once.
    if (!out.empty() && out.back().x == c.at.x && out.back().y == c.at.y) continue;
    out.push_back(c.at);
    if (added) added->push_back(1);
  }
}

}  // namespace

// Two digits in base 36: 0 gives 00, 35 gives 0Z, 36 gives 10. From 1296 on the codes repeat, so
// the caller must keep the index below that.
std::string DetailSheetCode(int index) { return {kCodeDigits[(index / 36) % 36], kCodeDigits[index % 36]}; }

std::vector<char> SheetClasses::Takes(bool detail) const {
  std::vector<char> out(role.size());
  for (std::size_t c = 0; c < role.size(); ++c)
    out[c] = detail ? (role[c] == ClassRole::Detail || role[c] == ClassRole::Outline)
                    : (role[c] == ClassRole::Country || role[c] == ClassRole::Once);
  return out;
}

// An outline class gets -1, for no source of attributes; the area it belongs to carries them.
std::vector<int> SheetClasses::AttrClasses() const {
  std::vector<int> out(role.size());
  for (std::size_t c = 0; c < role.size(); ++c) out[c] = role[c] == ClassRole::Outline ? -1 : source[c];
  return out;
}

// The pointers lead into the given Prepared, which must outlive the result. Outline classes point
// to an empty list, because their lines are made from the areas in CutItem.
ClassItems SheetClasses::Items(const Prepared& prepared) const {
  static const std::vector<Item> kNone;
  ClassItems out;
  for (std::size_t c = 0; c < role.size(); ++c)
    out.push_back(role[c] == ClassRole::Outline ? &kNone : &prepared.byClass[std::size_t(source[c])]);
  return out;
}

// Links a class to its source where the split changed its code or kind. A class that kept both
// needs no link.
std::vector<TClassBaseLink> SheetClasses::Bases(const Style& sourceStyle) const {
  std::vector<TClassBaseLink> out;
  for (std::size_t c = 0; c < role.size(); ++c) {
    const StyleClass& own = style.classes[c];
    const StyleClass& of = sourceStyle.classes[std::size_t(source[c])];
    if (own.code != of.code || own.kind != of.kind) out.push_back({own.code, own.kind, of.code, of.kind});
  }
  return out;
}

// Each source class becomes a country copy, a detail copy or both, and an outlined area in the
// detail gets a line class as well. The new classes stay in style order.
SheetClasses SplitClasses(const Style& style, const ClassifierPlan& sourcePlan, double threshold) {
  SheetClasses out;
  out.style = style;
  out.style.classes.clear();
  out.thresholdScale = ScaleNumberOf(threshold);
  const std::uint32_t s = out.thresholdScale;
  // round(sqrt(d)) is s up to s * s + s.
  out.detailHi = s * s + s;
  std::set<std::string> taken;
  // All source codes are reserved before any copy is named, or a copy could take the code of a
  // class further down the style.
  for (const StyleClass& c : style.classes) taken.insert(c.code + char('0' + c.kind));
  // Appends to the style and to its parallel vectors together, so that one index fits them all,
  // and returns that index.
  auto add = [&](const StyleClass& c, ClassRole role, std::size_t source) {
    out.style.classes.push_back(c);
    out.role.push_back(role);
    out.source.push_back(int(source));
    out.outline.push_back(-1);
    return out.style.classes.size() - 1;
  };
  for (std::size_t k = 0; k < style.classes.size(); ++k) {
    const StyleClass& c = style.classes[k];
    if (c.once || sourcePlan.IsSettlement(int(k))) {
      add(c, ClassRole::Once, k);
      continue;
    }
    // With s = 100, a class drawn from 50 to 200 is both: its country copy takes 101 to 200 and
    // its detail copy 50 to 100, so the two do not overlap.
    const bool country = c.maxScale > s, detail = c.minScale <= s;
    if (country) {
      StyleClass cc = c;
      if (detail) {
        cc.minScale = std::uint16_t(s + 1);
        cc.minDenominator = std::max<std::uint32_t>(c.minDenominator, out.detailHi + 1);
      }
      add(cc, ClassRole::Country, k);
    }
    if (!detail) continue;
    StyleClass dc = c;
    dc.overview = false;
    if (country) {
      dc.maxScale = std::uint16_t(s);
      dc.maxDenominator = out.detailHi;
      // The country copy keeps the source code, so the detail copy needs another. A class drawn in
      // the detail alone keeps its own.
      dc.code = FreeCode(c.code, c.kind, taken);
      dc.entry = c.entry + " below 1:" + std::to_string(out.detailHi);
    }
    // A clipped area has sides along the tile edges, and its pen would draw them. The area
    // therefore gets the clear pen, and a line class with the old pen draws the true outline.
    const bool outlined = c.kind == 3 && c.pen != kClearPen;
    if (outlined) dc.pen = kClearPen;
    const std::size_t d = add(dc, ClassRole::Detail, k);
    if (!outlined) continue;
    StyleClass lc = dc;
    lc.kind = 2;
    lc.code = FreeCode(dc.code, 2, taken);
    lc.color = c.outline;
    lc.pen = c.pen;
    lc.width = c.width;
    lc.fill = 0;
    lc.nameFields.clear();
    lc.attributes.clear();
    lc.derive = Derive::None;
    lc.entry = c.entry + ", its outline";
    // The call to add grows the same vector that is assigned to. This relies on the right side
    // being evaluated first, as C++17 guarantees.
    out.outline[d] = int(add(lc, ClassRole::Outline, k));
  }
  // One source class can become three: country, detail and outline. So a style well below 255
  // classes can still exceed the limit here.
  if (out.style.classes.size() > 255)
    throw StyleError(
        style.file + ": cut into sheets, the style would need " + std::to_string(out.style.classes.size()) +
        " classes (a copy of each class drawn on both sides of 1:" + std::to_string(std::lround(threshold)) +
        "), more than the 255 a classifier holds");
  return out;
}

// Cuts the grid of cells in two again and again until each rectangle is small enough and within
// the load limit, then numbers the rectangles as tiles and records the tile of every cell.
TileLayout::TileLayout(XY origin, double cell, int cols, int rows, const std::vector<Load>& load, Load limit,
                       double maxSide)
    : origin_(origin), cell_(cell), cols_(std::max(cols, 1)), rows_(std::max(rows, 1)) {
  // Sums over the cells left of and below each corner.
  const std::size_t w = std::size_t(cols_) + 1;
  // One more row and column than there are cells: the first of each stays zero, so the sums need
  // no special case at the border.
  std::vector<Load> sum(w * (std::size_t(rows_) + 1));
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c) {
      const std::size_t k = std::size_t(r) * std::size_t(cols_) + std::size_t(c);
      // Cells beyond the end of a short load vector count as empty.
      const Load l = k < load.size() ? load[k] : Load{};
      auto at = [&](int rr, int cc) -> Load& { return sum[std::size_t(rr) * w + std::size_t(cc)]; };
      at(r + 1, c + 1).objects = l.objects + at(r, c + 1).objects + at(r + 1, c).objects - at(r, c).objects;
      at(r + 1, c + 1).bytes = l.bytes + at(r, c + 1).bytes + at(r + 1, c).bytes - at(r, c).bytes;
    }
  // The load of columns c0 up to but not including c1, and rows likewise, from four corner sums
  // whatever the size of the rectangle.
  auto total = [&](int c0, int r0, int c1, int r1) {
    auto at = [&](int rr, int cc) { return sum[std::size_t(rr) * w + std::size_t(cc)]; };
    Load l;
    l.objects = at(r1, c1).objects - at(r0, c1).objects - at(r1, c0).objects + at(r0, c0).objects;
    l.bytes = at(r1, c1).bytes - at(r0, c1).bytes - at(r1, c0).bytes + at(r0, c0).bytes;
    return l;
  };
  // The fuller of the two limits decides, and 1 means just full. With limits of 100 objects and
  // 1000 bytes, 50 objects and 1500 bytes weigh 1.5.
  auto weight = [&](const Load& l) {
    return std::max(l.objects / std::max(limit.objects, 1.0), l.bytes / std::max(limit.bytes, 1.0));
  };
  struct Rect {
    int c0, r0, c1, r1;
  };
  std::vector<Rect> leaves, todo{{0, 0, cols_, rows_}};
  while (!todo.empty()) {
    const Rect r = todo.back();
    todo.pop_back();
    const int nc = r.c1 - r.c0, nr = r.r1 - r.r0;
    const Load l = total(r.c0, r.r0, r.c1, r.r1);
    const bool small = nc * cell_ <= maxSide && nr * cell_ <= maxSide;
    // A single cell cannot be cut further and becomes a tile even when it is too heavy or too
    // large.
    if ((small && weight(l) <= 1) || (nc == 1 && nr == 1)) {
      leaves.push_back(r);
      continue;
    }
    // Cuts across the longer side, which keeps tiles compact; a rectangle one cell wide or high
    // can be cut one way only.
    const bool columns = nr == 1 || (nc > 1 && nc >= nr);
    const int n = columns ? nc : nr;
    // Where the two halves weigh the same; the middle when only the size is too large.
    int cut = n / 2;
    if (weight(l) > 1) {
      double best = 1e300;
      // k runs from 1 to n - 1, so neither half is empty and the cutting comes to an end. For
      // columns weighing 1, 1, 4 and 2 by objects, the differences are 6, 4 and 4; the first
      // smallest wins and the cut falls after the second column.
      for (int k = 1; k < n; ++k) {
        const Load a = columns ? total(r.c0, r.r0, r.c0 + k, r.r1) : total(r.c0, r.r0, r.c1, r.r0 + k);
        const double d = std::abs(2 * weight(a) - weight(l));
        if (d < best) best = d, cut = k;
      }
    }
    if (columns) {
      todo.push_back({r.c0, r.r0, r.c0 + cut, r.r1});
      todo.push_back({r.c0 + cut, r.r0, r.c1, r.r1});
    } else {
      todo.push_back({r.c0, r.r0, r.c1, r.r0 + cut});
      todo.push_back({r.c0, r.r0 + cut, r.c1, r.r1});
    }
  }
  // North to south, west to east.
  std::sort(leaves.begin(), leaves.end(),
            [](const Rect& a, const Rect& b) { return a.r1 != b.r1 ? a.r1 > b.r1 : a.c0 < b.c0; });
  // Filled after the sort, because a tile's index is its place in the sorted order, and the sheet
  // codes follow from it.
  cellTile_.assign(std::size_t(cols_) * std::size_t(rows_), 0);
  // Neighbouring tiles work out a shared edge by the same expression, so the set keeps it once.
  // The sets also leave the edges ascending, as the search in AppendCrossings needs.
  std::set<double> ex, ey;
  for (const Rect& r : leaves) {
    Tile t;
    t.box.x0 = origin_.x + r.c0 * cell_;
    t.box.x1 = origin_.x + r.c1 * cell_;
    t.box.y0 = origin_.y + r.r0 * cell_;
    t.box.y1 = origin_.y + r.r1 * cell_;
    ex.insert(t.box.x0), ex.insert(t.box.x1), ey.insert(t.box.y0), ey.insert(t.box.y1);
    for (int row = r.r0; row < r.r1; ++row)
      for (int col = r.c0; col < r.c1; ++col)
        cellTile_[std::size_t(row) * std::size_t(cols_) + std::size_t(col)] = int(tiles_.size());
    tiles_.push_back(t);
  }
  edgesX_.assign(ex.begin(), ex.end());
  edgesY_.assign(ey.begin(), ey.end());
}

// A point on an edge between two cells belongs to the cell on the higher side. Points outside the
// grid fall to the nearest outer cell, so the lookup stays in range.
int TileLayout::Column(double x) const {
  return std::clamp(int(std::floor((x - origin_.x) / cell_)), 0, cols_ - 1);
}
int TileLayout::Row(double y) const {
  return std::clamp(int(std::floor((y - origin_.y) / cell_)), 0, rows_ - 1);
}

int TileLayout::TileAt(XY p) const {
  return cellTile_[std::size_t(Row(p.y)) * std::size_t(cols_) + std::size_t(Column(p.x))];
}

// The box's far sides count too, so a box that just touches an edge also lists the tile beyond it.
// A tile covers many cells, hence the removal of duplicates; an invalid box gives no tiles.
std::vector<int> TileLayout::TilesOver(const Box& b) const {
  std::vector<int> out;
  if (!b.Valid()) return out;
  for (int r = Row(b.y0); r <= Row(b.y1); ++r)
    for (int c = Column(b.x0); c <= Column(b.x1); ++c)
      out.push_back(cellTile_[std::size_t(r) * std::size_t(cols_) + std::size_t(c)]);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// For a closed ring the segment from the last point back to the first is treated as well. If the
// ring already repeats its first point, that segment has no length and adds nothing.
Path AddEdgeCrossings(const Path& line, const TileLayout& tiles, bool closed) {
  Path out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    out.push_back(line[i]);
    if (i + 1 < line.size())
      AppendCrossings(line[i], line[i + 1], tiles, out, nullptr);
    else if (closed && line.size() > 2)
      AppendCrossings(line[i], line[0], tiles, out, nullptr);
  }
  return out;
}

// Adds the crossings as vertices, finds the tile of each segment and starts a new piece where the
// tile changes. Neighbouring pieces share the vertex at the cut. A line that returns to a tile
// gives it a further piece.
std::vector<std::pair<int, Path>> CutLine(const Path& line, const TileLayout& tiles) {
  if (line.size() < 2) return {{tiles.TileAt(line.empty() ? XY{} : line[0]), line}};
  Path pts;
  std::vector<char> added;
  for (std::size_t i = 0; i < line.size(); ++i) {
    pts.push_back(line[i]);
    added.push_back(0);
    if (i + 1 < line.size()) AppendCrossings(line[i], line[i + 1], tiles, pts, &added);
  }
  const std::size_t segments = pts.size() - 1;
  std::vector<int> tileOf(segments);
  // Between two crossings a segment stays in one tile. Its midpoint tells which, where an end on
  // the edge would be ambiguous.
  for (std::size_t i = 0; i < segments; ++i)
    tileOf[i] = tiles.TileAt({(pts[i].x + pts[i + 1].x) / 2, (pts[i].y + pts[i + 1].y) / 2});
  std::vector<std::pair<int, Path>> out;
  out.push_back({tileOf[0], {pts[0]}});
  for (std::size_t i = 0; i < segments; ++i) {
    if (tileOf[i] != out.back().first) out.push_back({tileOf[i], {pts[i]}});
    // A crossing of an edge that is no edge of this tile (a neighbour's) is no cut.
    if (added[i + 1] && i + 1 < segments && tileOf[i + 1] == tileOf[i]) continue;
    out.back().second.push_back(pts[i + 1]);
  }
  return out;
}

// The range is centred on zero to use both halves of the 16-bit coordinates: a width of 60000 runs
// from -30000 to 30000, and one of 5 from -2 to 3. A side may be 65534 at most.
Grid TileGrid(const Box& box) {
  Grid g;
  g.unit = 1;
  g.eastMin = box.x0;
  g.northMin = box.y0;
  const int nx = std::max(1, int(std::lround(box.Width()))), ny = std::max(1, int(std::lround(box.Height())));
  g.xMin = std::int16_t(-(nx / 2));
  g.xMax = std::int16_t(g.xMin + nx);
  g.yMin = std::int16_t(-(ny / 2));
  g.yMax = std::int16_t(g.yMin + ny);
  return g;
}

namespace {

// Each detail item's shape as the sheets take it: simplified once for the whole country.
struct DetailShapes {
  // Both are indexed by class, then by the item's place in that class's list; small marks the
  // items left out of the sheets.
  std::vector<std::vector<Simplified>> simplified;
  std::vector<std::vector<char>> small;
};

// Points come from the item itself, lines and areas from the simplified shape. The first ring of
// an area is enough, since holes lie inside it.
Box ShapeBox(const Item& it, const Simplified& s) {
  Box b;
  for (XY p : it.points) b.Add(p);
  b.Add(BoxOf(s.line));
  for (const Polygon& part : s.parts)
    if (!part.empty()) b.Add(BoxOf(part[0]));
  return b;
}

std::size_t VerticesOf(const Item& it, const Simplified& s) {
  std::size_t n = it.points.size() + s.line.size();
  for (const Polygon& part : s.parts)
    for (const Path& r : part) n += r.size();
  return n;
}

// The point of the segment from a (in the box) towards b that is farthest from a
// within the box.
XY WithinBox(XY a, XY b, const Box& box) {
  // The share of the way to b that stays inside. From x = 2 towards 12 in a box ending at 10 it is
  // 0.8, which gives x = 10.
  double t = 1;
  auto limit = [&](double from, double to, double lo, double hi) {
    if (to > hi && to != from) t = std::min(t, (hi - from) / (to - from));
    if (to < lo && to != from) t = std::min(t, (lo - from) / (to - from));
  };
  limit(a.x, b.x, box.x0, box.x1);
  limit(a.y, b.y, box.y0, box.y1);
  // If a lies slightly outside the box, the share can come out negative and would point away from
  // b; the result is then a itself.
  t = std::max(t, 0.0);
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// One item's pieces, each with its tile and class.
struct Piece {
  // cls is the class in the split style, while the item inside keeps the class number it came
  // with.
  int tile, cls;
  Item item;
};

// Points go whole to one tile, lines are cut at the edges, and areas are clipped to each tile they
// may reach, with their outline cut separately as a line.
void CutItem(const SheetClasses& classes, int c, const Item& it, const Simplified& s, const TileLayout& tiles,
             std::vector<Piece>& out) {
  auto piece = [&](int tile, int cls) -> Item& {
    // The returned reference points into out and holds until the next piece is added, so callers
    // fill it at once.
    out.push_back({tile, cls, Item{}});
    Item& p = out.back().item;
    p.cls = it.cls;
    p.hit = it.hit;
    return p;
  };
  if (!it.points.empty()) {
    const int tile = tiles.TileAt(it.points[0]);
    std::vector<XY> pts = it.points;
    // A caption's baseline that leaves the tile is shortened to its edge, in the same
    // direction: the sheet's grid holds nothing beyond.
    if (pts.size() > 1) pts[1] = WithinBox(pts[0], pts[1], tiles.Tiles()[std::size_t(tile)].box);
    piece(tile, c).points = std::move(pts);
    return;
  }
  if (!it.line.empty()) {
    // The item was a line but nothing is left of it after simplifying; it must not go on to the
    // area code.
    if (s.line.empty()) return;
    for (auto& [tile, path] : CutLine(s.line, tiles)) piece(tile, c).line = std::move(path);
    return;
  }
  const int outline = classes.outline[std::size_t(c)];
  for (const Polygon& part : s.parts) {
    if (part.empty()) continue;
    const std::vector<int> over = tiles.TilesOver(BoxOf(part[0]));
    if (over.size() == 1) {
      piece(over[0], c).poly = part;
    } else {
      Polygon dense;
      // With the crossings added before clipping, both tiles get the same vertices on their common
      // edge, and so do two areas that share a border there.
      for (const Path& ring : part) dense.push_back(AddEdgeCrossings(ring, tiles, true));
      for (int t : over)
        for (Polygon& cut : ClipPolygonToBox(dense, tiles.Tiles()[std::size_t(t)].box))
          piece(t, c).poly = std::move(cut);
    }
    if (outline < 0) continue;
    for (const Path& ring : part) {
      if (ring.size() < 3) continue;
      // CutLine does not close a path, so without the repeated first point the ring's last side
      // would be missing from the outline.
      Path closed = ring;
      if (closed.front().x != closed.back().x || closed.front().y != closed.back().y)
        closed.push_back(closed.front());
      for (auto& [tile, path] : CutLine(closed, tiles)) piece(tile, outline).line = std::move(path);
    }
  }
}

// The pieces of each tile, kept in a file of the tile's own in the work folder from
// the cut until the tile is built, so that the cut country is never in memory twice.
// A tile's pieces gather in a small buffer that is appended to its file when full.
class TileSpill {
public:
  // Leftovers of an earlier run or layout go first, since pieces are appended to the files.
  // Creating the folder also fails if it still exists.
  TileSpill(const std::filesystem::path& dir, std::size_t tiles) : dir_(dir), buffers_(tiles) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    if (!std::filesystem::create_directories(dir_, ec))
      throw FileError(dir_.string(), "cannot create the folder for the tiles' pieces: " + ec.message());
  }
  ~TileSpill() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // A copy's destructor would remove the folder the other still uses.
  TileSpill(const TileSpill&) = delete;
  TileSpill& operator=(const TileSpill&) = delete;

  // Take reads the fields back in exactly this order, so both must change together. The buffers
  // have no lock: call this from one thread.
  void Add(int tile, int cls, const Item& it) {
    std::string& b = buffers_[std::size_t(tile)];
    Put(b, std::int32_t(cls));
    Put(b, std::int32_t(it.cls));
    Put(b, reinterpret_cast<std::uintptr_t>(it.hit));  // the hits stay in memory, in this process
    PutPath(b, it.points);
    PutPath(b, it.line);
    Put(b, std::uint32_t(it.poly.size()));
    for (const Path& r : it.poly) PutPath(b, r);
    if (b.size() > kBufferBytes) Flush(std::size_t(tile));
  }
  // Must run before the first Take, which reads the files and not the buffers.
  void FlushAll() {
    for (std::size_t t = 0; t < buffers_.size(); ++t) Flush(t);
  }
  // The tile's pieces by class; its file is removed. Tiles may be taken on several threads.
  std::vector<std::vector<Item>> Take(std::size_t tile, std::size_t classes) const {
    std::vector<std::vector<Item>> out(classes);
    const std::filesystem::path file = File(tile);
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return out;  // no pieces
    std::string data;
    char chunk[1 << 16];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) data.append(chunk, n);
    const bool failed = std::ferror(f);
    std::fclose(f);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (failed) throw FileError(file.string(), "cannot be read back");
    std::size_t at = 0;
    while (at < data.size()) {
      const std::int32_t cls = Get<std::int32_t>(data, at, file);
      if (cls < 0 || std::size_t(cls) >= classes) throw FileError(file.string(), "a piece of no class");
      Item it;
      it.cls = Get<std::int32_t>(data, at, file);
      it.hit = reinterpret_cast<const Hit*>(Get<std::uintptr_t>(data, at, file));
      it.points = GetPath(data, at, file);
      it.line = GetPath(data, at, file);
      const std::uint32_t rings = Get<std::uint32_t>(data, at, file);
      for (std::uint32_t r = 0; r < rings; ++r) it.poly.push_back(GetPath(data, at, file));
      out[std::size_t(cls)].push_back(std::move(it));
    }
    return out;
  }

private:
  static constexpr std::size_t kBufferBytes = 64 << 10;

  std::filesystem::path File(std::size_t tile) const { return dir_ / (std::to_string(tile) + ".pieces"); }
  void Flush(std::size_t tile) {
    std::string& b = buffers_[tile];
    if (b.empty()) return;
    const std::filesystem::path file = File(tile);
    // Opened for appending, as a tile's buffer may be flushed many times.
    std::FILE* f = std::fopen(file.c_str(), "ab");
    bool ok = f && std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // The C library may hold back data until the file is closed, so a full disk can show up only
    // here.
    if (f && std::fclose(f) != 0) ok = false;
    // Ctrl+C takes the work folder away under the import.
    if (!ok && gStopRequested) throw Interrupted();
    if (!ok) throw FileError(file.string(), "cannot be written (is the disk full?)");
    b.clear();
    // clear alone would keep the memory, and there is one buffer for each tile.
    b.shrink_to_fit();
  }
  template <class T>
  static void Put(std::string& b, T v) {
    b.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  static void PutPath(std::string& b, const Path& p) {
    Put(b, std::uint32_t(p.size()));
    if (!p.empty()) b.append(reinterpret_cast<const char*>(p.data()), p.size() * sizeof(XY));
  }
  template <class T>
  static T Get(const std::string& d, std::size_t& at, const std::filesystem::path& file) {
    if (d.size() - at < sizeof(T)) throw FileError(file.string(), "ends inside a piece");
    T v;
    // Copied rather than read in place, because a value can start at any byte of the data.
    std::memcpy(&v, d.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
  static Path GetPath(const std::string& d, std::size_t& at, const std::filesystem::path& file) {
    const std::uint32_t n = Get<std::uint32_t>(d, at, file);
    // Checked before the path is allocated, and by division, so a wrong count can neither overflow
    // the product nor ask for a huge block.
    if ((d.size() - at) / sizeof(XY) < n) throw FileError(file.string(), "ends inside a piece");
    Path p(n);
    if (n > 0) std::memcpy(p.data(), d.data() + at, n * sizeof(XY));
    at += n * sizeof(XY);
    return p;
  }

  std::filesystem::path dir_;
  std::vector<std::string> buffers_;
};

}  // namespace

DetailResult BuildDetailSheets(const SheetClasses& classes, const ClassifierPlan& plan,
                               const Prepared& prepared, AttributeEncoder& encoder, double finestDenominator,
                               std::size_t maxObjects, std::uint64_t maxBytes, const std::string& workDir,
                               Progress& progress, const SheetWriter& write, const SheetRemover& remove) {
  const Style& style = classes.style;
  const std::size_t nClasses = style.classes.size();
  const ClassItems items = classes.Items(prepared);
  SheetParams params;
  params.detail = true;
  params.finestDenominator = finestDenominator;
  params.classes = classes.Takes(true);
  params.attrClass = classes.AttrClasses();

  progress.Begin("detail sheets", "objects");
  // The shapes are simplified before any tile exists, on a plain grid of unit 1, so every tile and
  // every new layout cuts the same lines.
  Grid metre;
  metre.unit = 1;
  DetailShapes shapes;
  shapes.simplified = SimplifyClasses(style, plan, items, metre, params, &shapes.small);
  // Outline classes are left out here and in the loops below; CutItem makes their pieces along
  // with the area's.
  auto takes = [&](std::size_t c, std::size_t i) {
    return params.classes[c] && classes.role[c] == ClassRole::Detail && !shapes.small[c][i];
  };
  progress.Update(0.3, 0);
  DetailResult result;
  result.small.assign(nClasses, 0);
  result.sourceVertices.assign(nClasses, 0);
  for (std::size_t c = 0; c < nClasses; ++c) {
    if (!params.classes[c] || classes.role[c] != ClassRole::Detail) continue;
    for (std::size_t i = 0; i < items[c]->size(); ++i) {
      const Item& it = (*items[c])[i];
      result.small[c] += shapes.small[c][i];
      // Counts the vertices before simplifying, those of the small items included.
      result.sourceVertices[c] += (long long)(it.points.size() + it.line.size());
      for (const Path& r : it.poly) result.sourceVertices[c] += (long long)r.size();
    }
  }

  // The load of cells about a thousandth of the country across.
  const Box& extent = prepared.extent;
  // A whole-numbered origin and cell size put the tile edges on whole units, which TileGrid's unit
  // of 1 can hold exactly.
  const XY origin{std::floor(extent.x0), std::floor(extent.y0)};
  const double across = std::max(extent.x1 - origin.x, extent.y1 - origin.y);
  // A country 812345 across gets cells of 813; one of 20000 gets the least size, 25.
  const double cell = std::max(25.0, std::ceil(across / 1000));
  const int cols = int((extent.x1 - origin.x) / cell) + 1, rows = int((extent.y1 - origin.y) / cell) + 1;
  std::vector<TileLayout::Load> load(std::size_t(cols) * std::size_t(rows));
  for (std::size_t c = 0; c < nClasses; ++c) {
    if (!params.classes[c] || classes.role[c] != ClassRole::Detail) continue;
    for (std::size_t i = 0; i < items[c]->size(); ++i) {
      if (!takes(c, i)) continue;
      const Item& it = (*items[c])[i];
      const Simplified& s = shapes.simplified[c][i];
      const Box b = ShapeBox(it, s);
      if (!b.Valid()) continue;
      const double objects = classes.outline[c] >= 0 ? 2 : 1;
      // An estimate of the encoded size: an outlined area of 100 vertices with a name of 10 bytes
      // counts 100 * 4 * 2 + 24 + 10 = 834.
      const double bytes = double(VerticesOf(it, s)) * 4 * objects + 24 + (it.hit ? it.hit->name.size() : 0);
      const int c0 = std::clamp(int((b.x0 - origin.x) / cell), 0, cols - 1);
      const int c1 = std::clamp(int((b.x1 - origin.x) / cell), 0, cols - 1);
      const int r0 = std::clamp(int((b.y0 - origin.y) / cell), 0, rows - 1);
      const int r1 = std::clamp(int((b.y1 - origin.y) / cell), 0, rows - 1);
      // The load is spread evenly over the cells of the shape's box, so an object over four cells
      // adds a quarter to each and the total stays right.
      const double k = double(c1 - c0 + 1) * double(r1 - r0 + 1);
      for (int r = r0; r <= r1; ++r)
        for (int col = c0; col <= c1; ++col) {
          TileLayout::Load& l = load[std::size_t(r) * std::size_t(cols) + std::size_t(col)];
          l.objects += objects / k;
          l.bytes += bytes / k;
        }
    }
  }

  // Room for the estimate being short: a tile over the limits starts the layout again
  // with smaller tiles.
  const double share = 0.85;
  for (int attempt = 0;; ++attempt) {
    const TileLayout tiles(origin, cell, cols, rows, load,
                           {double(maxObjects) * share, double(maxBytes) * share});
    const std::size_t nTiles = tiles.Tiles().size();
    if (nTiles > std::size_t(kMaxDetailSheets))
      throw InputError("the detail needs " + std::to_string(nTiles) + " map sheets, more than the " +
                       std::to_string(kMaxDetailSheets) + " a data set can name");
    TileSpill spill(std::filesystem::path(workDir) / ".tiles", nTiles);
    for (std::size_t c = 0; c < nClasses; ++c) {
      if (!params.classes[c] || classes.role[c] != ClassRole::Detail) continue;
      const std::size_t n = items[c]->size();
      // Each item has its own list, so the threads share none, and the lists are then stored in
      // item order. The order of the pieces does not depend on which thread finished first.
      std::vector<std::vector<Piece>> cut(n);
      ParallelFor(n, [&](std::size_t i) {
        if (takes(c, i)) CutItem(classes, int(c), (*items[c])[i], shapes.simplified[c][i], tiles, cut[i]);
      });
      for (std::vector<Piece>& pieces : cut)
        for (const Piece& p : pieces) spill.Add(p.tile, p.cls, p.item);
    }
    spill.FlushAll();
    progress.Update(0.6, 0);

    std::vector<DetailSheet> sheets(nTiles);
    // char and not bool: the threads set neighbouring entries at once, and a vector of bool packs
    // those into shared bytes.
    std::vector<char> over(nTiles, 0);
    std::atomic<long long> done{0};
    // The tiles are built side by side, but pool their attribute values in code order,
    // as on one thread: the same data make the same files.
    TurnOrder encoding;
    ParallelFor(nTiles, [&](std::size_t t) {
      TurnOrder::Turn turn(encoding, t);
      DetailSheet& d = sheets[t];
      d.code = DetailSheetCode(int(t));
      d.grid = TileGrid(tiles.Tiles()[t].box);
      BuiltSheet built = BuildPieces(style, plan, spill.Take(t, nClasses), d.grid, encoder, params);
      // Building runs in parallel up to here; encoding then goes tile by tile, and Pass lets the
      // next tile in.
      turn.Wait();
      EncodeAttributes(built, encoder);
      turn.Pass();
      d.objects = (long long)built.objects.size();
      d.vertices = built.vertices;
      d.dataBytes = built.dataBytes;
      d.perClass = built.perClass;
      // A tile over a limit is marked and not written, and an empty one needs no sheet.
      if (built.objects.size() > maxObjects || built.dataBytes > maxBytes)
        over[t] = 1;
      else if (!built.objects.empty())
        write(d.code, d.grid, built);
      done += d.objects;
    });
    progress.End(done);
    if (std::find(over.begin(), over.end(), 1) == over.end()) {
      // Empty tiles are skipped but the others keep their codes, so the codes may have gaps.
      for (DetailSheet& d : sheets)
        if (d.objects > 0) result.sheets.push_back(std::move(d));
      return result;
    }
    // The next layout numbers its tiles anew, so sheets already written under the old codes have
    // to go. The test matches the one that let them be written.
    for (std::size_t t = 0; t < nTiles; ++t)
      if (!over[t] && sheets[t].objects > 0) remove(sheets[t].code);
    // The cells of a tile over the limits take the load it had, and some more: lines
    // that cross many cells count once in each tile they cross, not once in all.
    std::vector<TileLayout::Load> estimate(nTiles);
    std::vector<int> cellTile(load.size());
    std::vector<double> cellsIn(nTiles, 0);
    for (int r = 0; r < rows; ++r)
      for (int col = 0; col < cols; ++col) {
        const std::size_t k = std::size_t(r) * std::size_t(cols) + std::size_t(col);
        // The middle of the cell is clear of the tile edges, so rounding cannot put it in the next
        // tile.
        cellTile[k] = tiles.TileAt({origin.x + (col + 0.5) * cell, origin.y + (r + 0.5) * cell});
        estimate[std::size_t(cellTile[k])].objects += load[k].objects;
        estimate[std::size_t(cellTile[k])].bytes += load[k].bytes;
        cellsIn[std::size_t(cellTile[k])] += 1;
      }
    for (std::size_t k = 0; k < load.size(); ++k) {
      const std::size_t t = std::size_t(cellTile[k]);
      if (!over[t]) continue;
      // If a tile was estimated at 8000 objects and had 12000, each of its cells grows by 1.5 *
      // 1.2 = 1.8. With no estimate at all, the actual load is shared evenly among the cells. The
      // factor 1.2 makes the load grow even where the estimate was not short.
      auto raise = [&](double& v, double sum, double actual) {
        v = sum > 0 ? v * std::max(1.0, actual / sum) * 1.2 : actual / cellsIn[t] * 1.2;
      };
      raise(load[k].objects, estimate[t].objects, double(sheets[t].objects));
      raise(load[k].bytes, estimate[t].bytes, double(sheets[t].dataBytes));
    }
    // Attempts count from 0, so this gives up after the ninth layout, for instance when a single
    // cell is over a limit by itself.
    if (attempt >= 8)
      throw InputError("the detail cannot be cut into map sheets of at most " + std::to_string(maxObjects) +
                       " objects and " + std::to_string(maxBytes) + " bytes of data");
    progress.Begin("detail sheets", "objects");
  }
}

}  // namespace qx::import
