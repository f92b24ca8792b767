#include "mapdata/geo_coordinates.h"

#include <proj.h>

#include <cmath>

namespace qx {

// One PROJ context per conversion: the context is PROJ's unit of thread ownership, so
// a data set loaded on one thread and shown on another carries its own.
struct TGeoCoordinates::TProj {
  PJ_CONTEXT* ctx = nullptr;
  PJ* pj = nullptr;
  ~TProj() {
    if (pj) proj_destroy(pj);
    if (ctx) proj_context_destroy(ctx);
  }
};

namespace {

// The system crs names, or nullptr (with why).
PJ* MakeSystem(PJ_CONTEXT* ctx, const TCrsDefinition& crs, std::string& why) {
  if (crs.Epsg > 0) {
    const std::string code = "EPSG:" + std::to_string(crs.Epsg);
    if (PJ* p = proj_create(ctx, code.c_str())) return p;
    why = code + " неизвестен библиотеке PROJ";
  }
  if (!crs.Wkt.empty()) {
    PROJ_STRING_LIST warnings = nullptr, errors = nullptr;
    PJ* p = proj_create_from_wkt(ctx, crs.Wkt.c_str(), nullptr, &warnings, &errors);
    if (!p) {
      why = "WKT не принят библиотекой PROJ";
      if (errors && errors[0]) why += std::string(": ") + errors[0];
    }
    proj_string_list_destroy(warnings);
    proj_string_list_destroy(errors);
    return p;
  }
  return nullptr;
}

}  // namespace

bool TGeoCoordinates::Available() { return true; }

TGeoCoordinates::TGeoCoordinates(std::unique_ptr<TProj> proj, std::string name)
    : proj_(std::move(proj)), name_(std::move(name)) {}

TGeoCoordinates::~TGeoCoordinates() = default;

std::unique_ptr<TGeoCoordinates> TGeoCoordinates::Make(const TCrsDefinition& crs, std::string& why) {
  auto proj = std::make_unique<TProj>();
  proj->ctx = proj_context_create();
  if (!proj->ctx) {
    why = "библиотека PROJ не запустилась";
    return nullptr;
  }
  // What goes wrong is told by why; PROJ's own log would only repeat it on stderr.
  proj_log_level(proj->ctx, PJ_LOG_NONE);
  PJ* system = MakeSystem(proj->ctx, crs, why);
  if (!system) return nullptr;
  const PJ_TYPE type = proj_get_type(system);
  std::string name = proj_get_name(system) ? proj_get_name(system) : "";
  if (type != PJ_TYPE_PROJECTED_CRS) {
    why = "система координат «" + name + "» не в метрах проекции";
    proj_destroy(system);
    return nullptr;
  }
  PJ* wgs84 = proj_create(proj->ctx, "EPSG:4326");
  PJ* raw = wgs84 ? proj_create_crs_to_crs_from_pj(proj->ctx, system, wgs84, nullptr, nullptr) : nullptr;
  proj_destroy(wgs84);
  proj_destroy(system);
  if (!raw) {
    why = "нет перехода из «" + name + "» в WGS 84";
    return nullptr;
  }
  // East before north and longitude before latitude, whatever the systems' axis order.
  proj->pj = proj_normalize_for_visualization(proj->ctx, raw);
  proj_destroy(raw);
  if (!proj->pj) {
    why = "нет перехода из «" + name + "» в WGS 84";
    return nullptr;
  }
  return std::unique_ptr<TGeoCoordinates>(new TGeoCoordinates(std::move(proj), std::move(name)));
}

std::optional<TLatLon> TGeoCoordinates::ToDegrees(TMapMetres p) const {
  if (!std::isfinite(p.North) || !std::isfinite(p.East)) return std::nullopt;
  PJ_COORD c = proj_coord(p.East, p.North, 0, 0);
  c = proj_trans(proj_->pj, PJ_FWD, c);
  const double lon = c.xy.x, lat = c.xy.y;
  if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90 || std::fabs(lon) > 180.0000001)
    return std::nullopt;
  return TLatLon{lat, lon};
}

std::optional<TMapMetres> TGeoCoordinates::ToMetres(TLatLon p) const {
  if (!std::isfinite(p.Lat) || !std::isfinite(p.Lon) || std::fabs(p.Lat) > 90 || std::fabs(p.Lon) > 180)
    return std::nullopt;
  PJ_COORD c = proj_coord(p.Lon, p.Lat, 0, 0);
  c = proj_trans(proj_->pj, PJ_INV, c);
  if (!std::isfinite(c.xy.x) || !std::isfinite(c.xy.y)) return std::nullopt;
  return TMapMetres{c.xy.y, c.xy.x};
}

}  // namespace qx
