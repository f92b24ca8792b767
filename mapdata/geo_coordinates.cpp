#include "mapdata/geo_coordinates.h"

#include <dlfcn.h>
#include <proj.h>

#include <cmath>

namespace qx {

namespace {

// PROJ and what it links (an SQLite database, curl, TLS) is opened only when a data set
// records a coordinate system: linked to the viewer, loading those libraries cost every
// start-up about as long as showing the empty window.
class TProjLibrary {
public:
  TProjLibrary() : handle_(dlopen(QX_PROJ_SONAME, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) return;
    const bool all = Bind(context_create, "proj_context_create") &&
                     Bind(context_destroy, "proj_context_destroy") && Bind(log_level, "proj_log_level") &&
                     Bind(create, "proj_create") && Bind(create_from_wkt, "proj_create_from_wkt") &&
                     Bind(string_list_destroy, "proj_string_list_destroy") &&
                     Bind(get_type, "proj_get_type") && Bind(get_name, "proj_get_name") &&
                     Bind(create_crs_to_crs_from_pj, "proj_create_crs_to_crs_from_pj") &&
                     Bind(normalize_for_visualization, "proj_normalize_for_visualization") &&
                     Bind(trans, "proj_trans") && Bind(destroy, "proj_destroy");
    if (!all) {
      dlclose(handle_);
      handle_ = nullptr;
    }
  }
  ~TProjLibrary() {
    if (handle_) dlclose(handle_);
  }
  TProjLibrary(const TProjLibrary&) = delete;
  TProjLibrary& operator=(const TProjLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }

  decltype(&proj_context_create) context_create = nullptr;
  decltype(&proj_context_destroy) context_destroy = nullptr;
  decltype(&proj_log_level) log_level = nullptr;
  decltype(&proj_create) create = nullptr;
  decltype(&proj_create_from_wkt) create_from_wkt = nullptr;
  decltype(&proj_string_list_destroy) string_list_destroy = nullptr;
  decltype(&proj_get_type) get_type = nullptr;
  decltype(&proj_get_name) get_name = nullptr;
  decltype(&proj_create_crs_to_crs_from_pj) create_crs_to_crs_from_pj = nullptr;
  decltype(&proj_normalize_for_visualization) normalize_for_visualization = nullptr;
  decltype(&proj_trans) trans = nullptr;
  decltype(&proj_destroy) destroy = nullptr;

private:
  template <class F>
  bool Bind(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(handle_, name));
    return f != nullptr;
  }

  void* handle_;
};

}  // namespace

// One PROJ context per conversion: the context is PROJ's unit of thread ownership, so
// a data set loaded on one thread and shown on another carries its own.
struct TGeoCoordinates::TProj {
  TProjLibrary lib;
  PJ_CONTEXT* ctx = nullptr;
  PJ* pj = nullptr;
  ~TProj() {
    if (pj) lib.destroy(pj);
    if (ctx) lib.context_destroy(ctx);
  }
};

namespace {

// The system crs names, or nullptr (with why).
PJ* MakeSystem(const TProjLibrary& lib, PJ_CONTEXT* ctx, const TCrsDefinition& crs, std::string& why) {
  if (crs.Epsg > 0) {
    const std::string code = "EPSG:" + std::to_string(crs.Epsg);
    if (PJ* p = lib.create(ctx, code.c_str())) return p;
    why = code + " неизвестен библиотеке PROJ";
  }
  if (!crs.Wkt.empty()) {
    PROJ_STRING_LIST warnings = nullptr, errors = nullptr;
    PJ* p = lib.create_from_wkt(ctx, crs.Wkt.c_str(), nullptr, &warnings, &errors);
    if (!p) {
      why = "WKT не принят библиотекой PROJ";
      if (errors && errors[0]) why += std::string(": ") + errors[0];
    }
    lib.string_list_destroy(warnings);
    lib.string_list_destroy(errors);
    return p;
  }
  return nullptr;
}

PJ_COORD Coord(double x, double y) {
  PJ_COORD c{};
  c.v[0] = x;
  c.v[1] = y;
  return c;
}

}  // namespace

bool TGeoCoordinates::Available() { return true; }

TGeoCoordinates::TGeoCoordinates(std::unique_ptr<TProj> proj, std::string name)
    : proj_(std::move(proj)), name_(std::move(name)) {}

TGeoCoordinates::~TGeoCoordinates() = default;

std::unique_ptr<TGeoCoordinates> TGeoCoordinates::Make(const TCrsDefinition& crs, std::string& why) {
  auto proj = std::make_unique<TProj>();
  const TProjLibrary& lib = proj->lib;
  if (!lib.Loaded()) {
    why = "библиотека PROJ (" QX_PROJ_SONAME ") не найдена";
    return nullptr;
  }
  proj->ctx = lib.context_create();
  if (!proj->ctx) {
    why = "библиотека PROJ не запустилась";
    return nullptr;
  }
  // What goes wrong is told by why; PROJ's own log would only repeat it on stderr.
  lib.log_level(proj->ctx, PJ_LOG_NONE);
  PJ* system = MakeSystem(lib, proj->ctx, crs, why);
  if (!system) return nullptr;
  const PJ_TYPE type = lib.get_type(system);
  const char* systemName = lib.get_name(system);
  std::string name = systemName ? systemName : "";
  if (type != PJ_TYPE_PROJECTED_CRS) {
    why = "система координат «" + name + "» не в метрах проекции";
    lib.destroy(system);
    return nullptr;
  }
  PJ* wgs84 = lib.create(proj->ctx, "EPSG:4326");
  PJ* raw = wgs84 ? lib.create_crs_to_crs_from_pj(proj->ctx, system, wgs84, nullptr, nullptr) : nullptr;
  lib.destroy(wgs84);
  lib.destroy(system);
  if (!raw) {
    why = "нет перехода из «" + name + "» в WGS 84";
    return nullptr;
  }
  // East before north and longitude before latitude, whatever the systems' axis order.
  proj->pj = lib.normalize_for_visualization(proj->ctx, raw);
  lib.destroy(raw);
  if (!proj->pj) {
    why = "нет перехода из «" + name + "» в WGS 84";
    return nullptr;
  }
  return std::unique_ptr<TGeoCoordinates>(new TGeoCoordinates(std::move(proj), std::move(name)));
}

std::optional<TLatLon> TGeoCoordinates::ToDegrees(TMapMetres p) const {
  if (!std::isfinite(p.North) || !std::isfinite(p.East)) return std::nullopt;
  PJ_COORD c = Coord(p.East, p.North);
  c = proj_->lib.trans(proj_->pj, PJ_FWD, c);
  const double lon = c.xy.x, lat = c.xy.y;
  if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90 || std::fabs(lon) > 180.0000001)
    return std::nullopt;
  return TLatLon{lat, lon};
}

std::optional<TMapMetres> TGeoCoordinates::ToMetres(TLatLon p) const {
  if (!std::isfinite(p.Lat) || !std::isfinite(p.Lon) || std::fabs(p.Lat) > 90 || std::fabs(p.Lon) > 180)
    return std::nullopt;
  PJ_COORD c = Coord(p.Lon, p.Lat);
  c = proj_->lib.trans(proj_->pj, PJ_INV, c);
  if (!std::isfinite(c.xy.x) || !std::isfinite(c.xy.y)) return std::nullopt;
  return TMapMetres{c.xy.y, c.xy.x};
}

}  // namespace qx
