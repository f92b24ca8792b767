#include "tools/import/projection.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>

#include "tools/import/errors.h"
#include "tools/import/parallel.h"
#include "tools/import/source_reader.h"

namespace qx::import {

int UtmEpsg(double lon, double lat) {
  const int zone = std::clamp(int(std::floor((lon + 180.0) / 6.0)) + 1, 1, 60);
  return (lat < 0 ? 32700 : 32600) + zone;
}

namespace {

std::unique_ptr<OGRSpatialReference> FromEpsg(int code) {
  auto srs = std::make_unique<OGRSpatialReference>();
  if (srs->importFromEPSG(code) != OGRERR_NONE) return nullptr;
  srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

std::string Describe(const OGRSpatialReference& srs, int epsg) {
  const char* name = srs.GetName();
  return std::string(name ? name : "unnamed") + " (EPSG:" + std::to_string(epsg) + ")";
}

}  // namespace

Projection ChooseProjection(const std::string& option, const std::vector<Feature>& features,
                            const std::vector<std::unique_ptr<OGRSpatialReference>>& sources) {
  Projection p;
  if (option != "auto") {
    int code = 0;
    if (option.rfind("EPSG:", 0) == 0) {
      try {
        std::size_t used = 0;
        code = std::stoi(option.substr(5), &used);
        if (used != option.size() - 5) code = 0;
      } catch (const std::exception&) {
        code = 0;
      }
    }
    if (code <= 0) throw InputError("--crs " + option + ": give \"auto\" or \"EPSG:\" and a number");
    p.srs = FromEpsg(code);
    if (!p.srs) throw InputError("--crs " + option + ": unknown coordinate system");
    if (!p.srs->IsProjected())
      throw InputError("--crs " + option + ": " + Describe(*p.srs, code) +
                       " is not projected; the map needs metres, such as a UTM zone");
    p.description = Describe(*p.srs, code);
    p.epsg = code;
    return p;
  }
  // The centre of the data in longitude and latitude: each system's box, its corners
  // and edge midpoints taken to WGS 84.
  std::vector<Box> boxes(sources.size());
  for (const Feature& f : features) boxes[std::size_t(f.crs)].Add(BoxOf(f.shape));
  OGRSpatialReference wgs84;
  wgs84.SetWellKnownGeogCS("WGS84");
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  Box geo;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const Box& b = boxes[i];
    if (!b.Valid()) continue;
    std::unique_ptr<OGRCoordinateTransformation> ct(
        OGRCreateCoordinateTransformation(sources[i].get(), &wgs84));
    if (!ct) continue;
    for (double fx : {0.0, 0.5, 1.0})
      for (double fy : {0.0, 0.5, 1.0}) {
        double x = b.x0 + fx * b.Width(), y = b.y0 + fy * b.Height();
        if (ct->Transform(1, &x, &y)) geo.Add(XY{x, y});
      }
  }
  if (!geo.Valid())
    throw InputError("the sources hold no feature that the style selects, so there is nothing to map");
  const double lon = (geo.x0 + geo.x1) / 2, lat = (geo.y0 + geo.y1) / 2;
  const int code = UtmEpsg(lon, lat);
  p.srs = FromEpsg(code);
  if (!p.srs) throw InputError("cannot set up the UTM zone EPSG:" + std::to_string(code));
  p.description = Describe(*p.srs, code);
  p.epsg = code;
  return p;
}

TCrsDefinition RecordedSystem(const Projection& projection) {
  TCrsDefinition crs;
  crs.Epsg = projection.epsg;
  char* wkt = nullptr;
  const char* const options[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
  if (projection.srs && projection.srs->exportToWkt(&wkt, options) == OGRERR_NONE && wkt) crs.Wkt = wkt;
  CPLFree(wkt);
  // One line, as the file holds it.
  if (crs.Wkt.find_first_of("\r\n") != std::string::npos) crs.Wkt.clear();
  return crs;
}

namespace {

// The coordinate systems one thread works with: copies of its own, since neither a
// system nor a transformation may be shared between threads.
struct ThreadSystems {
  std::vector<std::unique_ptr<OGRSpatialReference>> sources;
  std::unique_ptr<OGRSpatialReference> target;
  ThreadSystems(const std::vector<std::unique_ptr<OGRSpatialReference>>& src, const OGRSpatialReference& tgt)
      : target(tgt.Clone()) {
    target->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    for (const auto& s : src) {
      sources.emplace_back(s->Clone());
      sources.back()->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    }
  }
};

// Transforms the features [begin, end) in place.
void ProjectRange(std::vector<Feature>& features, std::size_t begin, std::size_t end,
                  const ThreadSystems* systems) {
  std::vector<std::unique_ptr<OGRCoordinateTransformation>> cts;
  for (const auto& src : systems->sources)
    cts.emplace_back(OGRCreateCoordinateTransformation(src.get(), systems->target.get()));
  std::vector<double> xs, ys;
  std::vector<int> ok;
  // False when a point cannot be projected: the feature is then left out whole, since
  // a line or ring without that point would be another shape.
  auto run = [&](OGRCoordinateTransformation* ct, Path& path) {
    if (path.empty()) return true;
    if (!ct) return false;
    xs.resize(path.size());
    ys.resize(path.size());
    ok.assign(path.size(), 0);
    for (std::size_t i = 0; i < path.size(); ++i) xs[i] = path[i].x, ys[i] = path[i].y;
    ct->Transform(int(path.size()), xs.data(), ys.data(), nullptr, ok.data());
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (!ok[i] || !std::isfinite(xs[i]) || !std::isfinite(ys[i])) return false;
      path[i] = {xs[i], ys[i]};
    }
    return true;
  };
  for (std::size_t k = begin; k < end; ++k) {
    Feature& f = features[k];
    OGRCoordinateTransformation* ct = cts[std::size_t(f.crs)].get();
    bool whole = run(ct, f.shape.points);
    for (Path& l : f.shape.lines) whole = whole && run(ct, l);
    for (Polygon& poly : f.shape.polygons)
      for (Path& r : poly) whole = whole && run(ct, r);
    if (!whole) {
      f.shape = {};
      continue;
    }
    std::erase_if(f.shape.lines, [](const Path& l) { return l.size() < 2; });
    for (Polygon& poly : f.shape.polygons) {
      if (!poly.empty() && poly[0].size() < 3) poly.clear();
      std::erase_if(poly, [](const Path& r) { return r.size() < 3; });
    }
    std::erase_if(f.shape.polygons, [](const Polygon& p) { return p.empty(); });
  }
}

}  // namespace

long long ProjectFeatures(std::vector<Feature>& features,
                          const std::vector<std::unique_ptr<OGRSpatialReference>>& sources,
                          const OGRSpatialReference& target, Progress& progress) {
  progress.Begin("projecting");
  const std::size_t n = features.size();
  const std::size_t threads =
      n < 256 ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 16);
  std::vector<std::unique_ptr<ThreadSystems>> systems;
  for (std::size_t t = 0; t < threads; ++t)
    systems.push_back(std::make_unique<ThreadSystems>(sources, target));
  // A share of the features for each thread; a thread that would not start leaves its
  // share to those that did.
  ParallelForWorkers(threads, unsigned(threads), [&](std::size_t share, unsigned worker) {
    ProjectRange(features, n * share / threads, n * (share + 1) / threads, systems[worker].get());
  });
  long long dropped = 0;
  std::size_t kept = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (features[k].shape.Empty()) {
      ++dropped;
      continue;
    }
    if (kept != k) features[kept] = std::move(features[k]);
    ++kept;
  }
  features.resize(kept);
  progress.End((long long)features.size());
  return dropped;
}

Projected ProjectStage(const std::string& option, const SourceReader& reader, std::vector<Feature>& features,
                       Progress& progress) {
  const Projection proj = ChooseProjection(option, features, reader.CoordinateSystems());
  Projected out;
  out.description = proj.description;
  out.system = RecordedSystem(proj);
  out.dropped = ProjectFeatures(features, reader.CoordinateSystems(), *proj.srs, progress);
  return out;
}

}  // namespace qx::import
