#include "tools/import/generalise.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "mapdata/map_header.h"
#include "tools/import/errors.h"
#include "tools/import/geo_ops.h"
#include "tools/import/parallel.h"

namespace qx::import {

namespace {

constexpr std::size_t kMaxPoints = kMaxGeometryBytes / 4;

double AreaOf(const Polygon& p) { return Area(p); }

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
  std::vector<TGridPoint> out = RingToGrid(poly[0], g);
  if (out.size() < 3) return {};
  for (std::size_t h = 1; h < poly.size(); ++h) {
    std::vector<TGridPoint> hole = RingToGrid(poly[h], g);
    if (hole.size() < 3) continue;
    std::size_t best = 0;
    long long bestD = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < out.size(); ++i) {
      const long long dx = out[i].x - hole[0].x, dy = out[i].y - hole[0].y, d = dx * dx + dy * dy;
      if (d < bestD) bestD = d, best = i;
    }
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
    l.minSize = PixelMetres(params.detail ? params.finestDenominator : coarsest) * params.factor;
  }
  if (params.pieces) l.minSize = 0;
  return l;
}

bool TooSmall(const Item& it, double minSize) {
  const Box b = it.line.empty() ? BoxOf(it.poly[0]) : BoxOf(it.line);
  return std::max(b.Width(), b.Height()) < minSize;
}

}  // namespace

ClassItems ItemsOf(const Prepared& prepared) {
  ClassItems out;
  for (const std::vector<Item>& items : prepared.byClass) out.push_back(&items);
  return out;
}

// GEOS does the work and each call has a context of its own, so the items are
// simplified on several threads.
std::vector<std::vector<Simplified>> SimplifyClasses(const Style& style, const ClassifierPlan& plan,
                                                     const ClassItems& items, const Grid& grid,
                                                     const SheetParams& params,
                                                     std::vector<std::vector<char>>* small) {
  std::vector<std::vector<Simplified>> out(style.classes.size());
  if (small) small->assign(style.classes.size(), {});
  std::vector<std::pair<std::size_t, std::size_t>> work;
  std::vector<ClassLimits> limits(style.classes.size());
  for (std::size_t c = 0; c < style.classes.size(); ++c) {
    if ((params.overview && !style.classes[c].overview) || !params.Takes(c)) continue;
    limits[c] = LimitsOf(style.classes[c], grid, params);
    const std::vector<Item>& list = *items[c];
    out[c].resize(list.size());
    if (small) (*small)[c].assign(list.size(), 0);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Item& it = list[i];
      const bool tiny = !plan.IsSettlement(int(c)) && it.points.empty() && TooSmall(it, limits[c].minSize);
      if (small) (*small)[c][i] = tiny;
      if (it.points.empty() && !tiny) work.push_back({c, i});
    }
  }
  // Large shapes first, so that the threads finish together.
  auto size = [&](const std::pair<std::size_t, std::size_t>& w) {
    const Item& it = (*items[w.first])[w.second];
    std::size_t n = it.line.size();
    for (const Path& r : it.poly) n += r.size();
    return n;
  };
  std::stable_sort(work.begin(), work.end(), [&](const auto& a, const auto& b) { return size(a) > size(b); });
  ParallelFor(
      work.size(),
      [&](std::size_t k) {
        const auto [c, i] = work[k];
        const Item& it = (*items[c])[i];
        Simplified& s = out[c][i];
        if (!it.line.empty())
          s.line = SimplifyLine(it.line, limits[c].tolerance);
        else
          s.parts = SimplifyPolygon(it.poly, limits[c].tolerance);
      },
      65);
  return out;
}

namespace {

class SheetBuilder {
public:
  // laterAttributes: the attribute blocks are left for EncodeAttributes.
  SheetBuilder(const Style& style, const ClassifierPlan& plan, const Grid& grid, AttributeEncoder& encoder,
               const SheetParams& params, BuiltSheet& out, bool laterAttributes = false)
      : style_(style),
        plan_(plan),
        grid_(grid),
        encoder_(encoder),
        params_(params),
        out_(out),
        laterAttributes_(laterAttributes) {}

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
        std::size_t request = kNoRequest;
        MapObject o = Object(c, it, request);
        o.points.push_back(grid_.ToGrid(it.points[0]));
        if (it.points.size() > 1) {
          const TGridPoint q = grid_.ToGrid(it.points[1]);
          if (q.x != o.points[0].x || q.y != o.points[0].y) o.points.push_back(q);
        }
        r.sourceVertices += (long long)it.points.size();
        Emit(c, std::move(o), NameOf(c, it), request, it.hit);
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
        for (std::size_t start = 0; start + 1 < pts.size();) {
          const std::size_t end = std::min(pts.size() - 1, start + kMaxPoints - 1);
          std::size_t request = kNoRequest;
          MapObject o = Object(c, it, request);
          o.points.assign(pts.begin() + long(start), pts.begin() + long(end) + 1);
          Emit(c, std::move(o), NameOf(c, it), request, it.hit);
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
        if (parts.empty() && settlement) parts = {it.poly};
        std::size_t made = 0;
        for (const Polygon& part : parts) made += AddArea(c, it, part, tolerance, settlement, areas, 0);
        if (made == 0) ++r.collapsed;
        if (made > 1 && !settlement) ++r.split;
      }
    }
    std::stable_sort(areas.begin(), areas.end(),
                     [](const Pending& x, const Pending& y) { return x.area > y.area; });
    for (Pending& p : areas) Emit(c, std::move(p.object), p.name, p.request, p.hit);
  }

private:
  static constexpr std::size_t kNoRequest = std::size_t(-1);

  struct Pending {
    double area;
    MapObject object;
    std::string name;
    std::size_t request;  // its entry in out_.laterAttributes, or kNoRequest
    const Hit* hit;
  };

  // An object of class c for the item; request is set to its entry among the attribute
  // blocks left for later, when they are.
  MapObject Object(int c, const Item& it, std::size_t& request) {
    MapObject o;
    o.classIndex = plan_.ClassIndex(c);
    o.kind = style_.classes[std::size_t(c)].kind;
    // An object the city index names is described by that name; its own would say
    // "Название:" a second time.
    const int attrClass = params_.attrClass.empty() ? c : params_.attrClass[std::size_t(c)];
    if (attrClass < 0) return o;
    const bool withName = !NamedByCityIndex(c, it);
    if (laterAttributes_) {
      request = out_.laterAttributes.size();
      out_.laterAttributes.push_back({kNoRequest, attrClass, it.hit, withName});
    } else {
      o.attrs = encoder_.Encode(attrClass, *it.hit, withName);
    }
    return o;
  }

  // The name the city index gives a settlement object.
  bool NamedByCityIndex(int c, const Item& it) const {
    return plan_.IsSettlement(c) && !params_.overview && !it.hit->name.empty() && it.mainPiece;
  }
  std::string NameOf(int c, const Item& it) {
    return NamedByCityIndex(c, it) ? encoder_.Name(it.hit->name) : std::string();
  }

  void Emit(int c, MapObject o, const std::string& name, std::size_t request, const Hit* hit) {
    if (request != kNoRequest) out_.laterAttributes[request].object = out_.objects.size();
    ClassResult& r = out_.perClass[std::size_t(c)];
    r.objects++;
    r.vertices += (long long)o.points.size();
    out_.vertices += (long long)o.points.size();
    out_.dataBytes += o.points.size() * 4 + o.attrs.size();
    out_.objects.push_back(std::move(o));
    out_.settlementName.push_back(CutCp1251(name, 30));
    out_.styleClass.push_back(c);
    out_.source.push_back(hit);
  }

  // Adds the objects of one simplified polygon; a polygon over the point limit of an
  // object is cut in halves (a settlement is simplified further instead, so that it
  // keeps one caption). Returns the number of objects made.
  std::size_t AddArea(int c, const Item& it, const Polygon& part, double tolerance, bool settlement,
                      std::vector<Pending>& areas, int depth) {
    std::vector<TGridPoint> pts = PolygonToGrid(part, grid_);
    if (pts.size() < 3) return 0;
    if (pts.size() <= kMaxPoints) {
      std::size_t request = kNoRequest;
      MapObject o = Object(c, it, request);
      o.points = std::move(pts);
      areas.push_back({AreaOf(part), std::move(o), NameOf(c, it), request, it.hit});
      return 1;
    }
    if (settlement || depth > 24) {
      std::vector<Polygon> coarser = SimplifyPolygon(part, std::max(tolerance, grid_.unit) * 2);
      if (coarser.empty()) return 0;
      std::sort(coarser.begin(), coarser.end(),
                [](const Polygon& x, const Polygon& y) { return AreaOf(x) > AreaOf(y); });
      return AddArea(c, it, coarser[0], std::max(tolerance, grid_.unit) * 2, settlement, areas, depth + 1);
    }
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
  const bool laterAttributes_;
};

}  // namespace

long long KeepWithinObjectLimit(const Style& style, const ClassifierPlan& plan, BuiltSheet& sheet,
                                std::size_t maxObjects) {
  if (sheet.objects.size() <= maxObjects) return 0;
  std::size_t excess = sheet.objects.size() - maxObjects;
  std::vector<int> order;
  for (std::size_t c = 0; c < style.classes.size(); ++c)
    if (!plan.IsSettlement(int(c))) order.push_back(int(c));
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
      int x0 = 32767, x1 = -32768, y0 = 32767, y1 = -32768;
      for (TGridPoint p : sheet.objects[k].points)
        x0 = std::min<int>(x0, p.x), x1 = std::max<int>(x1, p.x), y0 = std::min<int>(y0, p.y),
        y1 = std::max<int>(y1, p.y);
      bySize.push_back({std::max(x1 - x0, y1 - y0), k});
    }
    std::stable_sort(bySize.begin(), bySize.end());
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
      sheet.source[n] = sheet.source[k];
    }
    ++n;
  }
  sheet.objects.resize(n);
  sheet.settlementName.resize(n);
  sheet.styleClass.resize(n);
  sheet.source.resize(n);
  return dropped;
}

BuiltSheet BuildSheet(const Style& style, const ClassifierPlan& plan, const Prepared& prepared,
                      const Grid& grid, AttributeEncoder& encoder, const SheetParams& params,
                      Progress& progress) {
  return BuildSheet(style, plan, ItemsOf(prepared), grid, encoder, params, progress);
}

BuiltSheet BuildSheet(const Style& style, const ClassifierPlan& plan, const ClassItems& items,
                      const Grid& grid, AttributeEncoder& encoder, const SheetParams& params,
                      Progress& progress) {
  BuiltSheet out;
  out.perClass.resize(style.classes.size());
  progress.Begin(params.overview ? "overview" : "generalising", "objects");
  std::vector<std::vector<Simplified>> simplified = SimplifyClasses(style, plan, items, grid, params);
  progress.Update(0.5, 0);
  for (std::size_t c = 0; c < style.classes.size(); ++c) {
    if ((params.overview && !style.classes[c].overview) || !params.Takes(c)) continue;
    SheetBuilder b(style, plan, grid, encoder, params, out);
    b.Class(int(c), *items[c], simplified[c]);
    progress.Update(double(c + 1) / double(style.classes.size()), (long long)out.objects.size());
  }
  progress.End((long long)out.objects.size());
  return out;
}

BuiltSheet BuildPieces(const Style& style, const ClassifierPlan& plan,
                       const std::vector<std::vector<Item>>& items, const Grid& grid,
                       AttributeEncoder& encoder, const SheetParams& params) {
  SheetParams p = params;
  p.pieces = true;
  BuiltSheet out;
  out.perClass.resize(style.classes.size());
  for (std::size_t c = 0; c < style.classes.size() && c < items.size(); ++c) {
    if (items[c].empty() || !p.Takes(c)) continue;
    std::vector<Simplified> same(items[c].size());
    for (std::size_t i = 0; i < items[c].size(); ++i) {
      same[i].line = items[c][i].line;
      if (!items[c][i].poly.empty()) same[i].parts = {items[c][i].poly};
    }
    SheetBuilder b(style, plan, grid, encoder, p, out, true);
    b.Class(int(c), items[c], same);
  }
  return out;
}

void EncodeAttributes(BuiltSheet& sheet, AttributeEncoder& encoder) {
  for (const LaterAttributes& a : sheet.laterAttributes) {
    MapObject& o = sheet.objects[a.object];
    o.attrs = encoder.Encode(a.attrClass, *a.hit, a.withName);
    sheet.dataBytes += o.attrs.size();
  }
  sheet.laterAttributes.clear();
}

BuiltSheet FitSheet(const Style& style, const ClassifierPlan& plan, const Prepared& prepared,
                    const Grid& grid, AttributeEncoder& encoder, SheetParams& params, std::uint64_t dataLimit,
                    std::size_t maxObjects, Progress& progress, std::vector<std::string>* raises) {
  return FitSheet(style, plan, ItemsOf(prepared), grid, encoder, params, dataLimit, maxObjects, progress,
                  raises);
}

BuiltSheet FitSheet(const Style& style, const ClassifierPlan& plan, const ClassItems& items, const Grid& grid,
                    AttributeEncoder& encoder, SheetParams& params, std::uint64_t dataLimit,
                    std::size_t maxObjects, Progress& progress, std::vector<std::string>* raises) {
  for (;;) {
    BuiltSheet sheet = BuildSheet(style, plan, items, grid, encoder, params, progress);
    KeepWithinObjectLimit(style, plan, sheet, maxObjects);
    if (sheet.dataBytes <= dataLimit) return sheet;
    if (raises) {
      char line[200];
      std::snprintf(line, sizeof line, "tolerances x%g: %llu bytes of data, too many; raised to x%g",
                    params.factor, (unsigned long long)sheet.dataBytes, params.factor * 2);
      raises->push_back(line);
    }
    if (params.factor >= kMaxRaise)
      throw InputError("the data cannot fit the map format even with the tolerances raised 256-fold: " +
                       std::to_string(sheet.dataBytes) + " bytes of data (at most " +
                       std::to_string(dataLimit) + ")");
    params.factor *= 2;
  }
}

double FinestDenominator(const Style& style) {
  for (const StyleClass& c : style.classes)
    if (c.maxDenominator > 0 && double(c.maxDenominator) < kFinestDenominator) return kStreetDenominator;
  return kFinestDenominator;
}

}  // namespace qx::import
