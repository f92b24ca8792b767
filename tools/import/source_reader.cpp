#include "tools/import/source_reader.h"

#include <gdal_priv.h>
#include <ogr_feature.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>

#include "tools/import/input_check.h"

namespace qx::import {

void InitGdal() {
  static std::once_flag once;
  std::call_once(once, [] {
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);
  });
}

struct SourceReader::LayerPlan {
  struct Entry {
    int cls = 0;
    std::unique_ptr<OGRFeatureQuery> query;  // null: every feature
    std::vector<int> nameFields;
    std::vector<int> attrFields;  // -1: the layer lacks the field
  };
  void* layer = nullptr;
  int crs = 0;
  std::vector<Entry> entries;
};

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

Path ToPath(const OGRSimpleCurve* c) {
  Path p;
  p.reserve(std::size_t(c->getNumPoints()));
  for (int i = 0; i < c->getNumPoints(); ++i) p.push_back({c->getX(i), c->getY(i)});
  return p;
}

void AddGeometry(const OGRGeometry* g, Shape& s) {
  if (!g || g->IsEmpty()) return;
  switch (wkbFlatten(g->getGeometryType())) {
    case wkbPoint: {
      const auto* p = g->toPoint();
      s.points.push_back({p->getX(), p->getY()});
      break;
    }
    case wkbLineString:
    case wkbLinearRing: s.lines.push_back(ToPath(g->toLineString())); break;
    case wkbPolygon: {
      Polygon poly;
      for (const OGRLinearRing* r : *g->toPolygon()) poly.push_back(ToPath(r));
      if (!poly.empty() && poly[0].size() >= 3) s.polygons.push_back(std::move(poly));
      break;
    }
    case wkbMultiPoint:
    case wkbMultiLineString:
    case wkbMultiPolygon:
    case wkbGeometryCollection:
      for (const OGRGeometry* part : *g->toGeometryCollection()) AddGeometry(part, s);
      break;
    default:
      if (g->hasCurveGeometry()) {
        std::unique_ptr<OGRGeometry> linear(g->getLinearGeometry());
        AddGeometry(linear.get(), s);
      }
      break;
  }
}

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
bool LooksLikePbf(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  char head[16] = {};
  if (!f.read(head, sizeof head)) return false;
  return head[0] == 0 && head[1] == 0 && head[4] == 0x0a && head[5] == 9 &&
         std::string(head + 6, 9) == "OSMHeader";
}

bool IsOsm(const std::string& path) {
  GDALDriverH d = GDALIdentifyDriverEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr);
  return d && std::string(GDALGetDriverShortName(d)) == "OSM";
}

}  // namespace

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
  auto plan = std::make_unique<LayerPlan>();
  plan->layer = layerHandle;
  const OGRSpatialReference* srs = layer->GetSpatialRef();
  if (!srs)
    stats_.notes.push_back(path + ", layer " + layer->GetName() +
                           ": no coordinate system given, taken as WGS 84");
  plan->crs = CrsIndex(srs);
  OGRFeatureDefn* defn = layer->GetLayerDefn();
  const std::string name = layer->GetName();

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
  if (style_.clip) add(kClipClass, *style_.clip, "clip", {}, {});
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

void SourceReader::Read(const std::string& path, std::vector<Feature>& out, Progress& progress) {
  const auto stageStart = Clock::now();
  CheckSourcePath(path);
  const bool pbf = LooksLikePbf(path);
  const std::string unreadable = pbf ? ": is an OpenStreetMap PBF file that GDAL's OSM driver cannot read"
                                     : ": cannot be read as vector data";
  Complaints complaints;
  ComplaintScope scope(complaints);
  std::vector<std::string> openOptions;
  if (IsOsm(path) && !OsmConfig().empty()) openOptions.push_back("CONFIG_FILE=" + OsmConfig());
  std::vector<const char*> opts;
  for (const std::string& o : openOptions) opts.push_back(o.c_str());
  opts.push_back(nullptr);
  CPLErrorReset();
  auto t = Clock::now();
  GDALDatasetUniquePtr ds(
      GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, opts.data()));
  stats_.gdalSeconds += Since(t);
  if (!ds) {
    const std::string why = complaints.messages.empty() ? CPLGetLastErrorMsg() : Joined(complaints.messages);
    throw SourceError(path + unreadable + (why.empty() ? "" : ": " + why));
  }
  auto stopOnComplaint = [&] {
    if (complaints.count == 0) return;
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
    Feature feat;
    for (LayerPlan::Entry& e : plan.entries) {
      if (e.query && !e.query->Evaluate(f.get())) continue;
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
      feat.hits.push_back(std::move(h));
    }
    if (feat.hits.empty()) continue;
    AddGeometry(f->GetGeometryRef(), feat.shape);
    if (feat.shape.Empty()) continue;
    if (!Finite(feat.shape)) {
      ++stats_.notFinite;
      continue;
    }
    feat.crs = plan.crs;
    feat.fid = f->GetFID();
    stats_.vertices += VertexCount(feat.shape);
    ++stats_.selected;
    out.push_back(std::move(feat));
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
  for (const std::string& m : complaints.warnings) stats_.notes.push_back(path + ": GDAL: " + m);
  if (complaints.warningCount > (long long)complaints.warnings.size())
    stats_.notes.push_back(path + ": GDAL: " + std::to_string(complaints.warningCount) + " warnings in all");
  plans_.clear();
  ds.reset();
  progress.End(stats_.features);
  stats_.seconds += Since(stageStart);
}

}  // namespace qx::import
