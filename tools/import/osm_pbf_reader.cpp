// OpenStreetMap PBF files read with libosmium: its reader unpacks the blocks on every
// core, the node locations go to a file (an unnamed one in the scratch folder, gone when
// the import ends however it ends), and its area assembler makes the multipolygons. The
// features are those GDAL's OSM driver gives for the layers points, lines and
// multipolygons, with the same fields (osm_id, osm_way_id, the style's tags, other_tags),
// so that the style's conditions select the same of them.
#include <fcntl.h>
#include <ogr_feature.h>
#include <ogr_geometry.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
// libosmium's tag builder trips GCC's string overread check when inlined here.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <osmium/area/assembler_legacy.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/sparse_file_array.hpp>
#include <osmium/io/pbf_input.hpp>
#include <osmium/relations/relations_manager.hpp>
#include <osmium/visitor.hpp>
#pragma GCC diagnostic pop
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

#include "tools/import/layer_plan.h"
#include "tools/import/parallel.h"
#include "tools/import/source_reader.h"

namespace qx::import {

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

enum OsmLayer { kPoints, kLines, kAreas, kOsmLayers };
const char* const kLayerNames[kOsmLayers] = {"points", "lines", "multipolygons"};

// Tags no layer reports, as the OSM driver's configuration says.
bool Ignored(const char* key) {
  static const char* const kIgnored[] = {"created_by", "converted_by", "source", "time",
                                         "note",       "todo",         "fixme",  "FIXME"};
  return std::any_of(std::begin(kIgnored), std::end(kIgnored),
                     [key](const char* k) { return std::strcmp(k, key) == 0; });
}

bool Significant(const osmium::TagList& tags) {
  return std::any_of(tags.begin(), tags.end(), [](const osmium::Tag& t) { return !Ignored(t.key()); });
}

// One layer's fields, as the OSM driver lays them out: the ids, the style's tags, the rest.
class LayerFields {
public:
  LayerFields(OsmLayer layer, const std::vector<std::string>& tags)
      : defn_(new OGRFeatureDefn(kLayerNames[layer])) {
    defn_->Reference();
    defn_->SetGeomType(layer == kPoints ? wkbPoint : layer == kLines ? wkbLineString : wkbMultiPolygon);
    add("osm_id");
    if (layer == kAreas) wayId_ = add("osm_way_id");
    for (const std::string& t : tags)
      if (t != "osm_id" && t != "osm_way_id" && t != "other_tags" && !index_.count(t))
        index_[t] = add(t.c_str());
    other_ = add("other_tags");
  }
  ~LayerFields() { defn_->Release(); }
  LayerFields(const LayerFields&) = delete;
  LayerFields& operator=(const LayerFields&) = delete;

  OGRFeatureDefn* Defn() const { return defn_; }

  // Fills f with the object's id and tags: the style's into their fields, the rest
  // into other_tags as "key"=>"value", with \" and \\ escaped.
  void Fill(OGRFeature& f, const osmium::TagList& tags, std::int64_t id, bool fromWay) const {
    const std::string ids = std::to_string(id);
    f.SetField(fromWay ? wayId_ : 0, ids.c_str());
    std::string other;
    for (const osmium::Tag& t : tags) {
      if (Ignored(t.key())) continue;
      const auto it = index_.find(t.key());
      if (it != index_.end()) {
        f.SetField(it->second, t.value());
        continue;
      }
      if (!other.empty()) other += ',';
      Quote(other, t.key());
      other += "=>";
      Quote(other, t.value());
    }
    if (!other.empty()) f.SetField(other_, other.c_str());
  }

private:
  int add(const char* name) {
    OGRFieldDefn field(name, OFTString);
    defn_->AddFieldDefn(&field);
    return defn_->GetFieldCount() - 1;
  }
  static void Quote(std::string& into, const char* s) {
    into += '"';
    for (; *s; ++s) {
      if (*s == '"' || *s == '\\') into += '\\';
      into += *s;
    }
    into += '"';
  }

  OGRFeatureDefn* defn_;
  std::unordered_map<std::string, int> index_;
  int wayId_ = 0, other_ = 0;
};

// The style's closed_ways_are_polygons: keys, or key=value pairs.
class ClosedWayRule {
public:
  explicit ClosedWayRule(const std::vector<std::string>& entries) {
    for (const std::string& e : entries) {
      const auto eq = e.find('=');
      if (eq == std::string::npos)
        keys_.insert(e);
      else
        pairs_.insert(e);
    }
  }
  // area=no keeps a closed way a line, area=yes makes it an area, else the style's tags do.
  bool Area(const osmium::Way& w) const {
    if (!w.is_closed()) return false;
    const char* area = w.tags().get_value_by_key("area");
    if (area && std::strcmp(area, "no") == 0) return false;
    if (area && std::strcmp(area, "yes") == 0) return true;
    for (const osmium::Tag& t : w.tags()) {
      if (keys_.count(t.key())) return true;
      if (!pairs_.empty() && pairs_.count(std::string(t.key()) + "=" + t.value())) return true;
    }
    return false;
  }

private:
  std::unordered_set<std::string> keys_, pairs_;
};

// The outer ways of multipolygon relations that are no areas of their own: those of a
// relation that carries no tag but its type (mapped the old way: its tags are on the
// outer ways, which the assembled area takes over), and those whose tags the relation
// has too (the area with its holes is the one that counts).
class RelationOuters : public osmium::handler::Handler {
public:
  void relation(const osmium::Relation& r) {
    const char* type = r.tags().get_value_by_key("type");
    if (!type || std::strcmp(type, "multipolygon") != 0) return;
    Tags tags;
    for (const osmium::Tag& t : r.tags())
      if (std::strcmp(t.key(), "type") != 0 && !Ignored(t.key())) tags.emplace_back(t.key(), t.value());
    std::sort(tags.begin(), tags.end());
    const bool untagged = tags.empty();
    if (untagged) oldStyle_.insert(r.id());
    for (const osmium::RelationMember& m : r.members())
      if (m.type() == osmium::item_type::way && (std::strcmp(m.role(), "outer") == 0 || !*m.role())) {
        if (untagged) oldStyleOuter_.emplace(m.ref(), r.id());
        outers_.emplace(m.ref(), std::make_pair(r.id(), tags));
      }
  }
  // Keeps the first tagged outer way of each old-style relation among the buffer's ways,
  // whose tags its area takes where libosmium's assembler gave it none of weight (a
  // relation tagged with FIXME only, say).
  void Note(const osmium::memory::Buffer& buffer) {
    if (oldStyleOuter_.empty()) return;
    for (const osmium::Way& w : buffer.select<osmium::Way>()) {
      const auto range = oldStyleOuter_.equal_range(w.id());
      for (auto it = range.first; it != range.second; ++it) {
        if (!Significant(w.tags())) continue;
        std::lock_guard lock(mutex_);
        auto& kept = tagged_[it->second];
        if (kept) continue;
        kept = std::make_unique<osmium::memory::Buffer>(1024, osmium::memory::Buffer::auto_grow::yes);
        kept->add_item(w);
        kept->commit();
      }
    }
  }
  // The tags the old-style relation's area takes, or null.
  const osmium::TagList* TagsOf(osmium::object_id_type relation) const {
    std::lock_guard lock(mutex_);
    const auto it = tagged_.find(relation);
    return it == tagged_.end() ? nullptr : &it->second->get<osmium::Way>(0).tags();
  }
  // The relation whose area takes the closed way's place (an old-style one, or one that
  // has all the way's tags), or 0. The way stays an area of its own when that relation cannot be
  // made (some of its ways are not in the file): see AreaManager::Made.
  osmium::object_id_type Within(const osmium::Way& way) const {
    const auto range = outers_.equal_range(way.id());
    for (auto it = range.first; it != range.second; ++it) {
      // Named, not bound: clang does not let a lambda capture a structured binding.
      const osmium::object_id_type relation = it->second.first;
      const auto& of = it->second.second;
      if (of.empty()) return relation;  // mapped the old way: the relation has the way's tags
      const bool all = std::all_of(way.tags().begin(), way.tags().end(), [&](const osmium::Tag& t) {
        return Ignored(t.key()) ||
               std::binary_search(of.begin(), of.end(),
                                  std::make_pair(std::string(t.key()), std::string(t.value())));
      });
      if (all) return relation;
    }
    return 0;
  }
  bool OldStyle(osmium::object_id_type relation) const { return oldStyle_.count(relation) != 0; }

private:
  using Tags = std::vector<std::pair<std::string, std::string>>;
  std::unordered_multimap<osmium::object_id_type, std::pair<osmium::object_id_type, Tags>> outers_;
  std::unordered_set<osmium::object_id_type> oldStyle_;
  std::unordered_multimap<osmium::object_id_type, osmium::object_id_type> oldStyleOuter_;  // way, relation
  mutable std::mutex mutex_;  // tagged_ grows on the reading thread while others look
  std::unordered_map<osmium::object_id_type, std::unique_ptr<osmium::memory::Buffer>> tagged_;
};

// The shape as GDAL's OSM driver gives it (a point, a line string, a multipolygon), for
// conditions that measure the geometry (OGR_GEOM_AREA and the like).
std::unique_ptr<OGRGeometry> ToOgr(const Shape& s) {
  auto ring = [](const Path& p, OGRSimpleCurve& into) {
    into.setNumPoints(int(p.size()), FALSE);
    for (std::size_t i = 0; i < p.size(); ++i) into.setPoint(int(i), p[i].x, p[i].y);
  };
  if (!s.points.empty()) return std::make_unique<OGRPoint>(s.points[0].x, s.points[0].y);
  if (!s.lines.empty()) {
    auto l = std::make_unique<OGRLineString>();
    ring(s.lines[0], *l);
    return l;
  }
  auto m = std::make_unique<OGRMultiPolygon>();
  for (const Polygon& poly : s.polygons) {
    OGRPolygon p;
    for (const Path& r : poly) {
      auto lr = std::make_unique<OGRLinearRing>();
      ring(r, *lr);
      p.addRingDirectly(lr.release());
    }
    m->addGeometry(&p);
  }
  return m;
}

// The rings the ways of a relation make: joined end to end where they meet, kept when
// they close; each hole in the first outer ring whose box holds it.
template <class Lookup>
Shape PartialArea(const osmium::Relation& r, Lookup way) {
  struct Piece {
    osmium::object_id_type first = 0, last = 0;
    Path points;
  };
  std::array<std::vector<Piece>, 2> pieces;  // outer, inner
  for (const osmium::RelationMember& m : r.members()) {
    if (m.type() != osmium::item_type::way) continue;
    const osmium::Way* w = way(m.ref());
    if (!w || w->nodes().size() < 2) continue;
    Piece p;
    p.first = w->nodes().front().ref();
    p.last = w->nodes().back().ref();
    // A way cut at the extract's edge keeps the nodes it has there.
    for (const osmium::NodeRef& n : w->nodes())
      if (n.location().valid()) p.points.push_back({n.location().lon(), n.location().lat()});
    if (p.points.size() >= 2) pieces[std::strcmp(m.role(), "inner") == 0 ? 1 : 0].push_back(std::move(p));
  }
  std::array<std::vector<Path>, 2> rings;
  for (int role = 0; role < 2; ++role) {
    std::vector<Piece>& left = pieces[role];
    std::vector<bool> used(left.size(), false);
    for (std::size_t i = 0; i < left.size(); ++i) {
      if (used[i]) continue;
      used[i] = true;
      Piece ring = std::move(left[i]);
      for (bool grew = true; grew && ring.first != ring.last;) {
        grew = false;
        for (std::size_t j = 0; j < left.size(); ++j) {
          if (used[j]) continue;
          Piece& q = left[j];
          if (q.last == ring.last || q.first == ring.first) {
            std::reverse(q.points.begin(), q.points.end());
            std::swap(q.first, q.last);
          }
          if (q.first == ring.last) {
            ring.points.insert(ring.points.end(), q.points.begin() + 1, q.points.end());
            ring.last = q.last;
          } else if (q.last == ring.first) {
            q.points.insert(q.points.end(), ring.points.begin() + 1, ring.points.end());
            ring.points = std::move(q.points);
            ring.first = q.first;
          } else {
            continue;
          }
          used[j] = grew = true;
        }
      }
      // An open ring would be closed by a straight line across the country: left out.
      if (ring.first == ring.last && ring.points.size() >= 4) rings[role].push_back(std::move(ring.points));
    }
  }
  Shape s;
  std::vector<Box> boxes;
  for (Path& outer : rings[0]) {
    boxes.push_back(BoxOf(outer));
    s.polygons.push_back(Polygon{std::move(outer)});
  }
  for (Path& inner : rings[1]) {
    const Box b = BoxOf(inner);
    for (std::size_t k = 0; k < boxes.size(); ++k)
      if (boxes[k].Contains({b.x0, b.y0}) && boxes[k].Contains({b.x1, b.y1})) {
        s.polygons[k].push_back(std::move(inner));
        break;
      }
  }
  return s;
}

// Collects the member ways of the multipolygon and boundary relations and makes their
// areas with libosmium's assembler once every way has been read. A relation the
// assembler cannot close (a way cut at the extract's edge) keeps the rings its ways
// make instead, as the OSM driver gives it: those wait in Partials() for the end.
class AreaManager : public osmium::relations::RelationsManager<AreaManager, false, true, false> {
public:
  explicit AreaManager(const osmium::area::AssemblerLegacy::config_type& config) : config_(config) {}

  bool new_relation(const osmium::Relation& r) const {
    const char* type = r.tags().get_value_by_key("type");
    if (!type || (std::strcmp(type, "multipolygon") != 0 && std::strcmp(type, "boundary") != 0)) return false;
    return std::any_of(r.members().begin(), r.members().end(),
                       [](const osmium::RelationMember& m) { return m.type() == osmium::item_type::way; });
  }

  void complete_relation(const osmium::Relation& r) {
    std::vector<const osmium::Way*> ways;
    for (const osmium::RelationMember& m : r.members())
      if (m.ref() != 0) ways.push_back(get_member_way(m.ref()));
    bool made = false;
    try {
      osmium::area::AssemblerLegacy assembler(config_);
      made = assembler(r, ways, buffer());
    } catch (const osmium::invalid_location&) {
    }
    if (!made) Keep(r);
    made_.insert(r.id());
  }
  // Every way of the relation was read, and its area made (whole or of the rings that close).
  bool Made(osmium::object_id_type relation) const { return made_.count(relation) != 0; }

  struct Partial {
    osmium::object_id_type relation;
    std::size_t tagged;  // offset in Tagged() of the object that has its tags
    Shape shape;
  };
  const std::vector<Partial>& Partials() const { return partial_; }
  const osmium::memory::Buffer& Tagged() const { return relations_; }

private:
  void Keep(const osmium::Relation& r) {
    Shape s = PartialArea(r, [this](osmium::object_id_type id) { return get_member_way(id); });
    if (s.Empty()) return;
    // Mapped the old way, the relation's tags are on its first tagged outer way.
    const osmium::OSMObject* tagged = &r;
    for (const osmium::RelationMember& m : r.members()) {
      if (Significant(tagged->tags()) || m.type() != osmium::item_type::way ||
          std::strcmp(m.role(), "inner") == 0)
        continue;
      if (const osmium::Way* w = get_member_way(m.ref()); w && Significant(w->tags())) tagged = w;
    }
    const std::size_t at = relations_.committed();
    relations_.add_item(*tagged);
    relations_.commit();
    partial_.push_back({r.id(), at, std::move(s)});
  }

  osmium::area::AssemblerLegacy::config_type config_;
  osmium::memory::Buffer relations_{1024, osmium::memory::Buffer::auto_grow::yes};
  std::vector<Partial> partial_;
  std::unordered_set<osmium::object_id_type> made_;
};

bool MeasuresGeometry(const std::string& where) { return where.find("OGR_") != std::string::npos; }

bool Locations(const osmium::NodeRefList& nodes, Path& out) {
  out.reserve(nodes.size());
  for (const osmium::NodeRef& n : nodes) {
    if (!n.location().valid()) return false;
    out.push_back({n.location().lon(), n.location().lat()});
  }
  return true;
}

// A file nobody else sees, removed by the system when closed: in the scratch folder,
// else a named one removed at once.
int ScratchFile(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = dir + "/node-locations.XXXXXX";
  fd = ::mkstemp(name.data());
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// Where the objects of one buffer go: the features the style selects, counted, and
// the closed ways whose relation's area may take their place (decided at the end).
struct BufferFeatures {
  std::vector<Feature> got, held;
  std::vector<osmium::object_id_type> heldIn;  // per held feature, the relation
  ReadStats counts;
  long long taken = 0;  // features made, selected or not
};

// Makes the feature of an object and keeps it in `into` when the style selects it.
using SelectFeature = std::function<void(OsmLayer, const osmium::TagList&, std::int64_t id, bool fromWay,
                                         Shape&&, ReadStats&, std::vector<Feature>& into)>;

// The features of one buffer's objects as the OSM driver lays them out: tagged nodes
// are points, ways lines or (closed, by the style's rule) areas, assembled areas areas.
void ReadBuffer(const osmium::memory::Buffer& buffer, const ClosedWayRule& closedWays,
                const RelationOuters& outers, const SelectFeature& select, BufferFeatures& o) {
  auto take = [&](OsmLayer layer, const osmium::TagList& tags, std::int64_t id, bool fromWay, Shape&& shape) {
    ++o.taken;
    select(layer, tags, id, fromWay, std::move(shape), o.counts, o.got);
  };
  for (const osmium::OSMEntity& e : buffer) {
    if (e.type() == osmium::item_type::node) {
      const auto& n = static_cast<const osmium::Node&>(e);
      if (!Significant(n.tags()) || !n.location().valid()) continue;
      Shape s;
      s.points.push_back({n.location().lon(), n.location().lat()});
      take(kPoints, n.tags(), n.id(), false, std::move(s));
    } else if (e.type() == osmium::item_type::way) {
      const auto& way = static_cast<const osmium::Way&>(e);
      const bool area = closedWays.Area(way);
      const osmium::object_id_type within = area ? outers.Within(way) : 0;
      Path p;
      if (!Locations(way.nodes(), p)) {
        ++o.counts.degenerate;
        continue;
      }
      if (p.size() < 2) continue;  // no line, as the OSM driver has it
      Shape s;
      if (area) {
        if (DegenerateRing(p)) {
          ++o.counts.degenerate;
          continue;
        }
        s.polygons.push_back(Polygon{std::move(p)});
      } else {
        s.lines.push_back(std::move(p));
      }
      if (within) {
        ++o.taken;
        const std::size_t before = o.held.size();
        select(kAreas, way.tags(), way.id(), true, std::move(s), o.counts, o.held);
        if (o.held.size() > before) o.heldIn.push_back(within);
        continue;
      }
      take(area ? kAreas : kLines, way.tags(), way.id(), area, std::move(s));
    } else if (e.type() == osmium::item_type::area) {
      const auto& a = static_cast<const osmium::Area&>(e);
      Shape s;
      for (const osmium::OuterRing& outer : a.outer_rings()) {
        Polygon poly(1);
        if (!Locations(outer, poly[0]) || DegenerateRing(poly[0])) {
          ++o.counts.degenerate;
          continue;
        }
        for (const osmium::InnerRing& inner : a.inner_rings(outer)) {
          Path hole;
          if (Locations(inner, hole) && !DegenerateRing(hole))
            poly.push_back(std::move(hole));
          else
            ++o.counts.degenerate;
        }
        s.polygons.push_back(std::move(poly));
      }
      if (s.Empty()) continue;
      const osmium::TagList* tags = &a.tags();
      if (!a.from_way() && outers.OldStyle(a.orig_id())) {
        if (!Significant(*tags))
          if (const osmium::TagList* outer = outers.TagsOf(a.orig_id())) tags = outer;
        if (Significant(*tags)) ++o.counts.oldStyleAreas;
      }
      take(kAreas, *tags, a.orig_id(), a.from_way(), std::move(s));
    }
  }
}

// The layers on which some condition of the style measures the geometry: only their
// features need GDAL's geometry made.
std::array<bool, kOsmLayers> MeasuringLayers(const Style& style) {
  std::array<bool, kOsmLayers> measures{};
  auto scan = [&](const Selector& sel) {
    for (int l = 0; l < kOsmLayers; ++l)
      if (sel.Takes(kLayerNames[l]) && MeasuresGeometry(sel.where)) measures[l] = true;
  };
  for (const StyleClass& c : style.classes)
    for (const Selector& sel : c.select) scan(sel);
  for (const auto* sel : {style.builtup ? &*style.builtup : nullptr,
                          style.builtupBuildings ? &*style.builtupBuildings : nullptr,
                          style.placeOutlines ? &*style.placeOutlines : nullptr,
                          style.placesFromAreas ? &*style.placesFromAreas : nullptr})
    if (sel) scan(*sel);
  for (const Selector& sel : style.clip) scan(sel);
  return measures;
}

}  // namespace

bool ReadWithOsmium(const Style& style, const std::string& path) {
  if (!LooksLikePbf(path)) return false;
  auto reads = [&](const Selector& sel) {
    if (sel.layers.empty()) return false;
    return std::all_of(sel.layers.begin(), sel.layers.end(), [](const std::string& l) {
      return l == "points" || l == "lines" || l == "multipolygons";
    });
  };
  for (const StyleClass& c : style.classes)
    for (const Selector& sel : c.select)
      if (!reads(sel)) return false;
  for (const auto* sel : {style.builtup ? &*style.builtup : nullptr,
                          style.builtupBuildings ? &*style.builtupBuildings : nullptr,
                          style.placeOutlines ? &*style.placeOutlines : nullptr,
                          style.placesFromAreas ? &*style.placesFromAreas : nullptr})
    if (sel && !reads(*sel)) return false;
  return std::all_of(style.clip.begin(), style.clip.end(), reads);
}

void SourceReader::ReadPbf(const std::string& path, std::vector<Feature>& out, Progress& progress) {
  const auto stageStart = Clock::now();
  const unsigned workers = ImportThreads();
  auto tagsOf = [&](OsmLayer layer) {
    for (const auto& [name, tags] : style_.osmLayers)
      if (name == kLayerNames[layer]) return tags;
    return std::vector<std::string>{};
  };
  // Each thread its own fields and compiled conditions.
  std::vector<std::array<std::unique_ptr<LayerFields>, kOsmLayers>> fields(workers);
  std::vector<std::array<LayerPlan*, kOsmLayers>> plans(workers);
  plans_.clear();
  for (unsigned w = 0; w < workers; ++w) {
    const std::size_t notes = stats_.notes.size();
    for (int l = 0; l < kOsmLayers; ++l) {
      fields[w][l] = std::make_unique<LayerFields>(OsmLayer(l), tagsOf(OsmLayer(l)));
      plans[w][l] = &PlanFor(fields[w][l].get(), fields[w][l]->Defn(), kLayerNames[l], nullptr, path);
    }
    if (w > 0) stats_.notes.resize(notes);  // said once, for the first thread's plans
  }
  const std::array<bool, kOsmLayers> measures = MeasuringLayers(style_);
  const int crs = CrsIndex(nullptr);  // OpenStreetMap's coordinates are WGS 84's
  const ClosedWayRule closedWays(style_.osmClosedWaysArePolygons);
  const std::string unreadable = ": is an OpenStreetMap PBF file that could not be read whole: ";

  osmium::area::AssemblerLegacy::config_type config;
  config.create_way_polygons = false;  // the closed ways are made areas below, by the style's rule
  config.ignore_invalid_locations = true;
  config.create_empty_areas = false;
  AreaManager areas{config};
  RelationOuters oldStyle;
  const osmium::io::File file(path, "pbf");
  progress.Begin("reading");
  long long nodes = 0, read = 0;
  const std::size_t before = out.size();
  const ReadStats saved = stats_;
  try {
    {
      osmium::io::Reader relations(file, osmium::osm_entity_bits::relation, osmium::io::read_meta::no);
      osmium::apply(relations, areas, oldStyle);
      relations.close();
    }
    areas.prepare_for_lookup();

    const int fd = ScratchFile(tempDir_);
    if (fd < 0) throw SourceError(tempDir_ + ": cannot make a file for the node locations");
    struct Closer {
      int fd;
      ~Closer() { ::close(fd); }
    } closer{fd};
    using Index = osmium::index::map::SparseFileArray<osmium::unsigned_object_id_type, osmium::Location>;
    Index index(fd);
    osmium::handler::NodeLocationsForWays<Index> locations(index);
    locations.ignore_errors();

    struct stat st {};
    const double size = ::stat(path.c_str(), &st) == 0 && st.st_size > 0 ? double(st.st_size) : 1;
    // Makes the feature of one object on thread w, and keeps it when the style selects it.
    auto selectInto = [&](unsigned w, OsmLayer layer, const osmium::TagList& tags, std::int64_t id,
                          bool fromWay, Shape&& shape, ReadStats& counts, std::vector<Feature>& got) {
      OGRFeature f(fields[w][layer]->Defn());
      fields[w][layer]->Fill(f, tags, id, fromWay);
      f.SetFID(id);
      if (measures[layer]) f.SetGeometryDirectly(ToOgr(shape).release());
      Feature feat;
      feat.hits = Hits(f, *plans[w][layer]);
      if (feat.hits.empty()) return;
      feat.fid = id;
      feat.crs = crs;
      feat.shape = std::move(shape);
      KeepFeature(std::move(feat), counts, got);
    };
    // Closed ways whose relation's area may take their place, decided at the end.
    std::vector<std::pair<osmium::object_id_type, Feature>> withinRelation;
    using Batch = std::vector<osmium::memory::Buffer>;
    std::future<void> pending;
    // Makes and selects the features of a batch of buffers on every core, then appends
    // them in the file's order: the same features in the same order on any number of threads.
    auto convert = [&](std::shared_ptr<Batch> batch) {
      std::vector<BufferFeatures> parts(batch->size());
      ParallelForWorkers(batch->size(), workers, [&](std::size_t k, unsigned w) {
        ReadBuffer((*batch)[k], closedWays, oldStyle,
                   [&](OsmLayer layer, const osmium::TagList& tags, std::int64_t id, bool fromWay,
                       Shape&& shape, ReadStats& counts, std::vector<Feature>& into) {
                     selectInto(w, layer, tags, id, fromWay, std::move(shape), counts, into);
                   },
                   parts[k]);
      });
      for (BufferFeatures& part : parts) {
        for (Feature& f : part.got) out.push_back(std::move(f));
        for (std::size_t i = 0; i < part.held.size(); ++i)
          withinRelation.push_back({part.heldIn[i], std::move(part.held[i])});
        stats_.selected += part.counts.selected;
        stats_.vertices += part.counts.vertices;
        stats_.notFinite += part.counts.notFinite;
        stats_.degenerate += part.counts.degenerate;
        stats_.oldStyleAreas += part.counts.oldStyleAreas;
        read += part.taken;
      }
    };
    auto hand = [&](std::shared_ptr<Batch> batch) {
      if (pending.valid()) pending.get();
      pending = std::async(std::launch::async, convert, std::move(batch));
    };
    auto batch = std::make_shared<Batch>();
    auto& assembled = areas.handler([&](osmium::memory::Buffer&& b) { batch->push_back(std::move(b)); });
    osmium::io::Reader reader(file, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way,
                              osmium::io::read_meta::no);
    std::size_t batchBytes = 0;
    while (osmium::memory::Buffer buffer = reader.read()) {
      for (const osmium::OSMEntity& e : buffer)
        if (e.type() == osmium::item_type::node) ++nodes;
      oldStyle.Note(buffer);
      osmium::apply(buffer, locations, assembled);
      batchBytes += buffer.committed();
      batch->push_back(std::move(buffer));
      // Enough for every thread to have some, little enough to stay small beside the index.
      if (batchBytes > (std::size_t(workers) << 22)) {
        hand(std::move(batch));
        batch = std::make_shared<Batch>();
        batchBytes = 0;
      }
      progress.Update(std::min(1.0, double(reader.offset()) / size), nodes);
    }
    reader.close();
    hand(std::move(batch));
    pending.get();
    // A multipolygon whose ways are all there but whose assembly failed (a ring that does
    // not close, a way cut at the extract's edge): the OSM driver gives it with the rings
    // its ways make, and so does this with those that close. One that lacks ways is left
    // out, as there.
    for (auto& [relation, f] : withinRelation) {
      if (!areas.Made(relation)) {
        out.push_back(std::move(f));
        continue;
      }
      --stats_.selected;
      for (const Polygon& poly : f.shape.polygons)
        for (const Path& r : poly) stats_.vertices -= (long long)r.size();
    }
    withinRelation.clear();
    ReadStats partialCounts;
    for (const AreaManager::Partial& p : areas.Partials()) {
      const auto& tagged = areas.Tagged().get<osmium::OSMObject>(p.tagged);
      ++read;
      Shape s = p.shape;
      selectInto(0, kAreas, tagged.tags(), p.relation, false, std::move(s), partialCounts, out);
      ++stats_.partialAreas;
    }
    stats_.selected += partialCounts.selected;
    stats_.vertices += partialCounts.vertices;
    stats_.notFinite += partialCounts.notFinite;
  } catch (const osmium::out_of_order_error&) {
    // Not sorted by type and id: GDAL's general node index takes it in any order.
    out.resize(before);
    stats_ = saved;
    CPLConfigOptionSetter general("OSM_USE_CUSTOM_INDEXING", "NO", false);
    ReadOnce(path, out, progress, false);
    stats_.notes.push_back(path +
                           ": elements not sorted by type and id: read with GDAL's general node index");
    return;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const InputError&) {
    throw;
  } catch (const Interrupted&) {
    throw;
  } catch (const std::exception& e) {
    throw SourceError(path + unreadable + e.what());
  }
  if (nodes == 0 && read == 0) throw SourceError(path + unreadable + "it holds no nodes");
  stats_.features += read;
  stats_.osmNodes += nodes;
  if (stats_.partialAreas > 0)
    stats_.notes.push_back(path + ": " + std::to_string(stats_.partialAreas) +
                           " multipolygons that do not close whole (ways cut at the file's edge), read "
                           "with the rings of their ways that do");
  plans_.clear();
  progress.End(stats_.features);
  stats_.seconds += Since(stageStart);
}

}  // namespace qx::import
