#include "tools/import/source_reader.h"

#include <gdal_priv.h>
#include <ogr_feature.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "tools/import/input_check.h"
#include "tools/import/layer_plan.h"

namespace qx::import {

void InitGdal() {
  static std::once_flag once;
  std::call_once(once, [] {
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);
  });
}

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

Path ToPath(const OGRSimpleCurve* c) {
  Path p;
  p.reserve(std::size_t(c->getNumPoints()));
  for (int i = 0; i < c->getNumPoints(); ++i) p.push_back({c->getX(i), c->getY(i)});
  return p;
}

// Twice the ring's area: zero for a ring that encloses nothing.
double RingArea2(const Path& r) {
  double a = 0;
  for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) a += (r[j].x + r[i].x) * (r[j].y - r[i].y);
  return std::abs(a);
}

bool Degenerate(const Path& ring) {
  // A ring needs three points apart from its closing one, and some area.
  return ring.size() < 3 || RingArea2(ring) <= 0;
}

// Takes the geometry's points, lines and polygons; rings without area and lines of a
// single point are left out and counted.
void AddGeometry(const OGRGeometry* g, Shape& s, long long& degenerate) {
  if (!g || g->IsEmpty()) return;
  switch (wkbFlatten(g->getGeometryType())) {
    case wkbPoint: {
      const auto* p = g->toPoint();
      s.points.push_back({p->getX(), p->getY()});
      break;
    }
    case wkbLineString:
    case wkbLinearRing: {
      Path l = ToPath(g->toLineString());
      if (l.size() < 2) {
        ++degenerate;
        break;
      }
      s.lines.push_back(std::move(l));
      break;
    }
    case wkbPolygon: {
      Polygon poly;
      for (const OGRLinearRing* r : *g->toPolygon()) {
        Path ring = ToPath(r);
        if (Degenerate(ring)) {
          ++degenerate;
          if (poly.empty()) return;  // without its outer ring the polygon is nothing
          continue;
        }
        poly.push_back(std::move(ring));
      }
      if (!poly.empty()) s.polygons.push_back(std::move(poly));
      break;
    }
    case wkbMultiPoint:
    case wkbMultiLineString:
    case wkbMultiPolygon:
    case wkbGeometryCollection:
      for (const OGRGeometry* part : *g->toGeometryCollection()) AddGeometry(part, s, degenerate);
      break;
    default:
      if (g->hasCurveGeometry()) {
        std::unique_ptr<OGRGeometry> linear(g->getLinearGeometry());
        AddGeometry(linear.get(), s, degenerate);
      }
      break;
  }
}

// A multipolygon relation that carries no tag of its own but its type: mapped the old
// way, with the tags on its outer way.
bool IsUntaggedRelationArea(const OGRFeature& f, const char* layerName) {
  if (std::string(layerName) != "multipolygons") return false;
  const OGRFeatureDefn* defn = f.GetDefnRef();
  const int way = defn->GetFieldIndex("osm_way_id"), id = defn->GetFieldIndex("osm_id");
  if (id < 0 || !f.IsFieldSetAndNotNull(id) || (way >= 0 && f.IsFieldSetAndNotNull(way))) return false;
  for (int i = 0; i < defn->GetFieldCount(); ++i) {
    if (i == way || i == id || !f.IsFieldSetAndNotNull(i)) continue;
    const std::string name = defn->GetFieldDefn(i)->GetNameRef();
    const std::string value = f.GetFieldAsString(i);
    if (name == "type" && value == "multipolygon") continue;
    if (name == "other_tags" && (value.empty() || value == "\"type\"=>\"multipolygon\"")) continue;
    return false;
  }
  return true;
}

// The driver's other_tags: "key"=>"value","key"=>"value", with \" and \\ escaped.
std::vector<std::pair<std::string, std::string>> ParseOtherTags(const std::string& s) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  auto quoted = [&](std::string& into) {
    while (i < s.size() && s[i] != '"') ++i;
    if (i >= s.size()) return false;
    for (++i; i < s.size() && s[i] != '"'; ++i) {
      if (s[i] == '\\' && i + 1 < s.size()) ++i;
      into += s[i];
    }
    if (i >= s.size()) return false;
    ++i;
    return true;
  };
  for (;;) {
    std::string k, v;
    if (!quoted(k)) break;
    if (s.compare(i, 2, "=>") != 0) break;
    i += 2;
    if (!quoted(v)) break;
    out.push_back({std::move(k), std::move(v)});
  }
  return out;
}

using SegmentKey = std::array<double, 4>;
struct SegmentHash {
  std::size_t operator()(const SegmentKey& k) const {
    std::size_t h = 0;
    for (double d : k) h = h * 1000003u ^ std::hash<double>()(d);
    return h;
  }
};

long long VertexCount(const Shape& s) {
  long long n = (long long)s.points.size();
  for (const Path& l : s.lines) n += (long long)l.size();
  for (const Polygon& p : s.polygons)
    for (const Path& r : p) n += (long long)r.size();
  return n;
}

// Every coordinate finite: GeoJSON may carry -Infinity or NaN, and one such point would
// spoil the extent and the projection of every other feature.
bool Finite(const Path& p) {
  return std::all_of(p.begin(), p.end(),
                     [](const XY& q) { return std::isfinite(q.x) && std::isfinite(q.y); });
}

bool Finite(const Shape& s) {
  if (!Finite(s.points)) return false;
  for (const Path& l : s.lines)
    if (!Finite(l)) return false;
  for (const Polygon& poly : s.polygons)
    for (const Path& r : poly)
      if (!Finite(r)) return false;
  return true;
}

// An OpenStreetMap PBF file begins with the length of its first blob header and that
// header's type "OSMHeader"; a file that does is one, whatever GDAL makes of it.
}  // namespace

bool DegenerateRing(const Path& ring) { return Degenerate(ring); }

bool LooksLikePbf(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  char head[16] = {};
  if (!f.read(head, sizeof head)) return false;
  return head[0] == 0 && head[1] == 0 && head[4] == 0x0a && head[5] == 9 &&
         std::string(head + 6, 9) == "OSMHeader";
}

bool IsOsmSource(const std::string& path) {
  InitGdal();
  GDALDriverH d = GDALIdentifyDriverEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr);
  return d && std::string(GDALGetDriverShortName(d)) == "OSM";
}

SourceReader::SourceReader(const Style& style, std::string tempDir)
    : style_(style), tempDir_(std::move(tempDir)) {
  InitGdal();
}

SourceReader::~SourceReader() = default;

std::string SourceReader::OsmConfig() {
  if (style_.osmLayers.empty() || !osmConfig_.empty()) return osmConfig_;
  // The OSM driver turns the tags named here into fields, so that the style's WHERE
  // expressions can name them; the others stay in other_tags.
  const std::string path = tempDir_ + "/osmconf.ini";
  std::ofstream f(path);
  if (!style_.osmClosedWaysArePolygons.empty()) {
    f << "closed_ways_are_polygons=";
    for (std::size_t i = 0; i < style_.osmClosedWaysArePolygons.size(); ++i)
      f << (i ? "," : "") << style_.osmClosedWaysArePolygons[i];
    f << "\n";
  }
  const char* const kLayers[] = {"points", "lines", "multipolygons", "multilinestrings", "other_relations"};
  for (const char* layer : kLayers) {
    f << "[" << layer
      << "]\nosm_id=yes\nosm_version=no\nosm_timestamp=no\nosm_uid=no\nosm_user=no\nosm_changeset=no\n";
    for (const auto& [name, tags] : style_.osmLayers) {
      if (name != layer) continue;
      f << "attributes=";
      for (std::size_t i = 0; i < tags.size(); ++i) f << (i ? "," : "") << tags[i];
      f << "\n";
    }
    f << "ignore=created_by,converted_by,source,time,note,todo,fixme,FIXME\n";
  }
  f.close();
  if (!f) throw SourceError(path + ": cannot write the OSM driver's configuration");
  osmConfig_ = path;
  return osmConfig_;
}

int SourceReader::CrsIndex(const OGRSpatialReference* srs) {
  OGRSpatialReference wgs84;
  wgs84.SetWellKnownGeogCS("WGS84");
  const OGRSpatialReference& want = srs ? *srs : wgs84;
  for (std::size_t i = 0; i < crs_.size(); ++i)
    if (crs_[i]->IsSame(&want)) return int(i);
  auto copy = std::make_unique<OGRSpatialReference>(want);
  copy->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  crs_.push_back(std::move(copy));
  return int(crs_.size()) - 1;
}

SourceReader::LayerPlan& SourceReader::PlanFor(void* layerHandle, const std::string& path) {
  for (auto& p : plans_)
    if (p->layer == layerHandle) return *p;
  auto* layer = static_cast<OGRLayer*>(layerHandle);
  const OGRSpatialReference* srs = layer->GetSpatialRef();
  if (!srs)
    stats_.notes.push_back(path + ", layer " + layer->GetName() +
                           ": no coordinate system given, taken as WGS 84");
  return PlanFor(layerHandle, layer->GetLayerDefn(), layer->GetName(), srs, path);
}

SourceReader::LayerPlan& SourceReader::PlanFor(void* key, OGRFeatureDefn* defn, const std::string& name,
                                               const OGRSpatialReference* srs, const std::string& path) {
  for (auto& p : plans_)
    if (p->layer == key) return *p;
  auto plan = std::make_unique<LayerPlan>();
  plan->layer = key;
  plan->crs = CrsIndex(srs);

  auto add = [&](int cls, const Selector& sel, const std::string& entry,
                 const std::vector<std::string>& nameFields, const std::vector<AttrMapping>& attrs) {
    if (!sel.Takes(name)) return;
    LayerPlan::Entry e;
    e.cls = cls;
    if (!sel.where.empty()) {
      e.query = std::make_unique<OGRFeatureQuery>();
      CPLErrorReset();
      // A condition that does not fit a layer is the style's matter, not a reading error.
      CPLPushErrorHandler(CPLQuietErrorHandler);
      const OGRErr compiled = e.query->Compile(defn, sel.where.c_str(), TRUE);
      CPLPopErrorHandler();
      if (compiled != OGRERR_NONE) {
        const std::string why = CPLGetLastErrorMsg();
        if (!sel.layers.empty())
          throw SourceError(style_.file + ": " + entry + ": the condition \"" + sel.where +
                            "\" does not fit layer \"" + name + "\" of " + path + ": " + why);
        stats_.notes.push_back(entry + ": skips layer \"" + name + "\" of " + path + ": " + why);
        return;
      }
    }
    for (const std::string& f : nameFields) e.nameFields.push_back(defn->GetFieldIndex(f.c_str()));
    for (const AttrMapping& a : attrs) e.attrFields.push_back(defn->GetFieldIndex(a.field.c_str()));
    plan->entries.push_back(std::move(e));
  };
  for (std::size_t c = 0; c < style_.classes.size(); ++c) {
    const StyleClass& cls = style_.classes[c];
    for (const Selector& sel : cls.select) add(int(c), sel, cls.entry, cls.nameFields, cls.attributes);
  }
  if (style_.builtup) add(kBuiltupClass, *style_.builtup, "builtup", {}, {});
  if (style_.builtupBuildings) add(kBuildingsClass, *style_.builtupBuildings, "builtup_buildings", {}, {});
  if (style_.placeOutlines) add(kPlaceOutlineClass, *style_.placeOutlines, "place_outlines", {"name"}, {});
  if (style_.placesFromAreas)
    add(kPlaceAreaClass, *style_.placesFromAreas, "places_from_areas", {"name"}, {});
  for (std::size_t k = 0; k < style_.clip.size(); ++k)
    add(kClipClass - int(k), style_.clip[k], "clip " + std::to_string(k + 1), {}, {});
  plans_.push_back(std::move(plan));
  return *plans_.back();
}

namespace {

// GDAL's errors while a source is read. A driver may go on after dropping part of the
// data (a cut PBF block, an XML element cut short), so any error stops the import:
// a map built from part of a download must not replace a good one.
// Its warnings go into the summary, and so does the OSM driver's one error that
// concerns a single feature: a way over its node limit, which it cuts there and
// goes on.
struct Complaints {
  std::vector<std::string> messages, warnings;
  long long count = 0, warningCount = 0;
  long long cutWays = 0;
  long long duplicateIds = 0;  // elements given twice, the first kept
  std::string lastCut, firstCut;
  static void CPL_STDCALL Handler(CPLErr level, CPLErrorNum, const char* msg) {
    auto* self = static_cast<Complaints*>(CPLGetErrorHandlerUserData());
    if (!self || level < CE_Warning) return;
    static const char kCutWay[] = "Too many nodes referenced in way";
    if (std::strncmp(msg, kCutWay, sizeof kCutWay - 1) == 0) {
      // Said once for every node past the limit: count the ways.
      if (self->lastCut != msg) {
        self->lastCut = msg;
        if (self->cutWays++ == 0) self->firstCut = msg + sizeof kCutWay;
      }
      return;
    }
    // GDAL's general node index refuses an element whose id it holds already, keeps the
    // first and reads on.
    static const char kInserting[] = "Failed inserting ";
    if (std::strncmp(msg, kInserting, sizeof kInserting - 1) == 0 &&
        std::strstr(msg, "UNIQUE constraint failed") != nullptr) {
      ++self->duplicateIds;
      return;
    }
    if (level == CE_Warning) {
      ++self->warningCount;
      if (self->warnings.size() < 5 &&
          std::find(self->warnings.begin(), self->warnings.end(), msg) == self->warnings.end())
        self->warnings.push_back(msg);
      return;
    }
    ++self->count;
    if (self->messages.size() < 5 &&
        std::find(self->messages.begin(), self->messages.end(), msg) == self->messages.end())
      self->messages.push_back(msg);
  }
};

class ComplaintScope {
public:
  explicit ComplaintScope(Complaints& c) { CPLPushErrorHandlerEx(&Complaints::Handler, &c); }
  ~ComplaintScope() { CPLPopErrorHandler(); }
};

}  // namespace

namespace {

std::string Joined(const std::vector<std::string>& messages) {
  std::string out;
  for (const std::string& m : messages) out += (out.empty() ? "" : "; ") + m;
  return out;
}

}  // namespace

std::vector<Hit> SourceReader::Hits(OGRFeature& feature, LayerPlan& plan) {
  OGRFeature* f = &feature;
  std::vector<Hit> hits;
  for (LayerPlan::Entry& e : plan.entries) {
    if (e.query && !e.query->Evaluate(f)) continue;
    Hit h;
    h.cls = e.cls;
    for (int idx : e.nameFields)
      if (idx >= 0 && f->IsFieldSetAndNotNull(idx) && *f->GetFieldAsString(idx)) {
        h.name = f->GetFieldAsString(idx);
        break;
      }
    h.values.resize(e.attrFields.size());
    for (std::size_t k = 0; k < e.attrFields.size(); ++k) {
      const int idx = e.attrFields[k];
      if (idx >= 0 && f->IsFieldSetAndNotNull(idx)) h.values[k] = f->GetFieldAsString(idx);
    }
    hits.push_back(std::move(h));
  }
  return hits;
}

bool KeepFeature(Feature&& feat, ReadStats& stats, std::vector<Feature>& out) {
  if (feat.shape.Empty()) return false;
  if (!Finite(feat.shape)) {
    ++stats.notFinite;
    return false;
  }
  stats.vertices += VertexCount(feat.shape);
  ++stats.selected;
  out.push_back(std::move(feat));
  return true;
}

bool SourceReader::Take(void* feature, LayerPlan& plan, std::vector<Feature>& out) {
  auto* f = static_cast<OGRFeature*>(feature);
  Feature feat;
  feat.hits = Hits(*f, plan);
  if (feat.hits.empty()) return false;
  AddGeometry(f->GetGeometryRef(), feat.shape, stats_.degenerate);
  feat.crs = plan.crs;
  feat.fid = f->GetFID();
  return KeepFeature(std::move(feat), stats_, out);
}

// GDAL hands old-style multipolygons over without tags and their outer ways not at all.
// A second pass, in which no closed way is an area, finds the outer ways among the
// lines by a segment they share with the relation's outer ring, and their tags go to
// the relation.
void SourceReader::AdoptOuterWayTags(const std::string& path,
                                     std::vector<std::unique_ptr<OGRFeature>>& areas) {
  auto outerRing = [](const OGRFeature& f) -> const OGRLinearRing* {
    const OGRGeometry* g = f.GetGeometryRef();
    if (!g) return nullptr;
    if (wkbFlatten(g->getGeometryType()) == wkbMultiPolygon) {
      const OGRMultiPolygon* m = g->toMultiPolygon();
      if (m->getNumGeometries() == 0) return nullptr;
      g = m->getGeometryRef(0);
    }
    if (wkbFlatten(g->getGeometryType()) != wkbPolygon) return nullptr;
    return g->toPolygon()->getExteriorRing();
  };
  std::unordered_set<SegmentKey, SegmentHash> wanted;
  for (const auto& f : areas)
    if (const OGRLinearRing* r = outerRing(*f))
      for (int i = 1; i < r->getNumPoints(); ++i) {
        wanted.insert({r->getX(i - 1), r->getY(i - 1), r->getX(i), r->getY(i)});
        wanted.insert({r->getX(i), r->getY(i), r->getX(i - 1), r->getY(i - 1)});
      }

  const std::string config = tempDir_ + "/osmconf-ways.ini";
  {
    std::ofstream c(config);
    c << "closed_ways_are_polygons=qximport-none\n[lines]\nosm_id=yes\nattributes=name\n";
    c.close();
    if (!c) throw SourceError(config + ": cannot write the OSM driver's configuration");
  }
  const std::string option = "CONFIG_FILE=" + config;
  const char* opts[] = {option.c_str(), nullptr};
  auto t = Clock::now();
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, opts));
  std::unordered_map<SegmentKey, std::vector<std::pair<std::string, std::string>>, SegmentHash> ways;
  if (ds) {
    for (;;) {
      OGRLayer* layer = nullptr;
      std::unique_ptr<OGRFeature> f(ds->GetNextFeature(&layer, nullptr, nullptr, nullptr));
      if (!f) break;
      if (!layer || std::string(layer->GetName()) != "lines") continue;
      const OGRGeometry* g = f->GetGeometryRef();
      if (!g || wkbFlatten(g->getGeometryType()) != wkbLineString) continue;
      const OGRLineString* l = g->toLineString();
      if (l->getNumPoints() < 2) continue;
      const SegmentKey first{l->getX(0), l->getY(0), l->getX(1), l->getY(1)};
      if (!wanted.count(first)) continue;
      auto tags = ParseOtherTags(f->GetFieldAsString("other_tags"));
      const int name = f->GetFieldIndex("name");
      if (name >= 0 && f->IsFieldSetAndNotNull(name)) tags.push_back({"name", f->GetFieldAsString(name)});
      if (!tags.empty()) ways.emplace(first, std::move(tags));
    }
  }
  stats_.gdalSeconds += Since(t);

  for (auto& f : areas) {
    const OGRLinearRing* r = outerRing(*f);
    const std::vector<std::pair<std::string, std::string>>* tags = nullptr;
    for (int i = 1; r && !tags && i < r->getNumPoints(); ++i) {
      auto it = ways.find({r->getX(i - 1), r->getY(i - 1), r->getX(i), r->getY(i)});
      if (it == ways.end()) it = ways.find({r->getX(i), r->getY(i), r->getX(i - 1), r->getY(i - 1)});
      if (it != ways.end()) tags = &it->second;
    }
    if (!tags) {
      ++stats_.untaggedAreas;
      continue;
    }
    std::string rest;
    for (const auto& [k, v] : *tags) {
      const int idx = f->GetFieldIndex(k.c_str());
      if (idx >= 0) {
        f->SetField(idx, v.c_str());
        continue;
      }
      auto quote = [](const std::string& x) {
        std::string q = "\"";
        for (char ch : x) {
          if (ch == '"' || ch == '\\') q += '\\';
          q += ch;
        }
        return q + "\"";
      };
      rest += (rest.empty() ? "" : ",") + quote(k) + "=>" + quote(v);
    }
    const int other = f->GetFieldIndex("other_tags");
    if (other >= 0 && !rest.empty()) f->SetField(other, rest.c_str());
    ++stats_.oldStyleAreas;
  }
}

namespace {

// GDAL's OSM driver refuses a PBF block that unpacks to more than 100 times its packed
// size (a guard against a damaged size field); no setting lifts that limit, but blocks
// stored unpacked pass it. A file of many like elements (nodes on one spot, ids in a
// row) packs that well without any damage.
constexpr char kRatioGuard[] = "Excessive uncompressed vs compressed ratio";

std::string RatioGuardMessage(const std::string& path, const std::string& said) {
  return path +
         ": is an OpenStreetMap PBF file with a block that GDAL's OSM driver does not unpack: GDAL said \"" +
         said +
         "\" (a block unpacks to more than 100 times its packed size, a limit GDAL has no setting "
         "for); osmium cat -f pbf,pbf_compression=none -o NEW.osm.pbf " +
         path + " rewrites it with unpacked blocks, which GDAL reads";
}

// GDAL's fast node index of OpenStreetMap files wants node ids in increasing order and
// stops at the first that is not (an id given twice, a hand-edited extract).
struct UnorderedNodeIds {};

}  // namespace

void SourceReader::Read(const std::string& path, std::vector<Feature>& out, Progress& progress) {
  if (ReadWithOsmium(style_, path)) {
    CheckSourcePath(path);
    ReadPbf(path, out, progress);
    return;
  }
  const std::size_t before = out.size();
  const ReadStats saved = stats_;
  try {
    ReadOnce(path, out, progress, true);
  } catch (const UnorderedNodeIds&) {
    // Read again with GDAL's general index, which takes ids in any order (the first of
    // an id given twice wins).
    out.resize(before);
    stats_ = saved;
    CPLConfigOptionSetter general("OSM_USE_CUSTOM_INDEXING", "NO", false);
    ReadOnce(path, out, progress, false);
    stats_.notes.push_back(path +
                           ": node ids not in increasing order (an id given twice?): read with GDAL's "
                           "general node index");
  }
}

void SourceReader::ReadOnce(const std::string& path, std::vector<Feature>& out, Progress& progress,
                            bool fastIndex) {
  const auto stageStart = Clock::now();
  CheckSourcePath(path);
  const bool pbf = LooksLikePbf(path);
  const std::string unreadable = pbf ? ": is an OpenStreetMap PBF file that GDAL's OSM driver cannot read"
                                     : ": cannot be read as vector data";
  Complaints complaints;
  ComplaintScope scope(complaints);
  std::vector<std::string> openOptions;
  const bool osm = IsOsmSource(path);
  std::vector<std::unique_ptr<OGRFeature>> oldStyle;
  if (osm && !OsmConfig().empty()) openOptions.push_back("CONFIG_FILE=" + OsmConfig());
  std::vector<const char*> opts;
  for (const std::string& o : openOptions) opts.push_back(o.c_str());
  opts.push_back(nullptr);
  CPLErrorReset();
  auto t = Clock::now();
  GDALDatasetUniquePtr ds(
      GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, opts.data()));
  stats_.gdalSeconds += Since(t);
  // Said apart from other errors: the file is whole, and the cure is another.
  auto stopOnRatioGuard = [&] {
    if (pbf)
      for (const std::string& m : complaints.messages)
        if (m.find(kRatioGuard) != std::string::npos) throw SourceError(RatioGuardMessage(path, m));
  };
  if (!ds) {
    stopOnRatioGuard();
    const std::string why = complaints.messages.empty() ? CPLGetLastErrorMsg() : Joined(complaints.messages);
    throw SourceError(path + unreadable + (why.empty() ? "" : ": " + why));
  }
  auto stopOnComplaint = [&] {
    if (complaints.count == 0) return;
    if (osm && fastIndex)
      for (const std::string& m : complaints.messages)
        if (m.find("Non increasing node id") != std::string::npos) throw UnorderedNodeIds{};
    stopOnRatioGuard();
    throw SourceError(path +
                      (pbf ? ": is an OpenStreetMap PBF file that GDAL's OSM driver could not read whole"
                           : ": GDAL could not read it whole, it may be cut or damaged") +
                      ": " + Joined(complaints.messages));
  };
  stopOnComplaint();
  if (ds->GetLayerCount() == 0) throw SourceError(path + ": holds no vector layers");
  plans_.clear();
  progress.Begin("reading");
  long long read = 0;
  for (;;) {
    OGRLayer* layer = nullptr;
    double fraction = -1;
    t = Clock::now();
    CPLErrorReset();
    std::unique_ptr<OGRFeature> f(ds->GetNextFeature(&layer, &fraction, nullptr, nullptr));
    stats_.gdalSeconds += Since(t);
    stopOnComplaint();
    if (!f) {
      // The end of the data, or a read that failed: only the error tells them apart.
      if (CPLGetLastErrorType() == CE_Failure)
        throw SourceError(path + unreadable + ": " + std::string(CPLGetLastErrorMsg()));
      break;
    }
    ++read;
    if ((read & 1023) == 0) progress.Update(fraction, stats_.features + read);
    if (!layer) continue;
    LayerPlan& plan = PlanFor(layer, path);
    if (osm && IsUntaggedRelationArea(*f, layer->GetName())) {
      oldStyle.push_back(std::move(f));
      continue;
    }
    Take(f.get(), plan, out);
  }
  if (!oldStyle.empty()) {
    AdoptOuterWayTags(path, oldStyle);
    for (auto& f : oldStyle) {
      OGRLayer* layer = ds->GetLayerByName("multipolygons");
      if (layer) Take(f.get(), PlanFor(layer, path), out);
    }
  }
  // GDAL skips the blocks of a PBF it cannot unpack (lz4 or zstd in a GDAL built
  // without them) without an error: an empty result is no empty extract.
  if (pbf && read == 0)
    throw SourceError(path +
                      ": is an OpenStreetMap PBF file that GDAL's OSM driver cannot read: it gives no "
                      "feature (its blocks may be compressed in a way this GDAL does not know, such as lz4 "
                      "or zstd; osmium cat -f pbf,pbf_compression=zlib rewrites it)");
  stats_.features += read;
  if (complaints.cutWays)
    stats_.notes.push_back(
        path + ": " + std::to_string(complaints.cutWays) +
        " ways over the OSM driver's limit of nodes per way, cut there by GDAL (the first: way " +
        complaints.firstCut + ")");
  if (complaints.duplicateIds)
    stats_.notes.push_back(path + ": " + std::to_string(complaints.duplicateIds) +
                           " elements whose id was given before, left out (the first kept)");
  for (const std::string& m : complaints.warnings) stats_.notes.push_back(path + ": GDAL: " + m);
  if (complaints.warningCount > (long long)complaints.warnings.size())
    stats_.notes.push_back(path + ": GDAL: " + std::to_string(complaints.warningCount) + " warnings in all");
  plans_.clear();
  ds.reset();
  progress.End(stats_.features);
  stats_.seconds += Since(stageStart);
}

}  // namespace qx::import
