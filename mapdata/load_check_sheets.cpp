#include "mapdata/load_check_sheets.h"

#include <algorithm>

#include "classifier/binary_io.h"
#include "mapdata/data_set.h"
#include "mapdata/fast_model.h"
#include "mapdata/load_check.h"

namespace qx {
namespace {

// A window never shows the map wider than this (a wall of screens) nor narrower (a
// window shrunk to a strip), in metres across.
constexpr double kWidestWindow = 2.0;
constexpr double kNarrowestWindow = 0.01;
// Zooming out stops once the whole map fits a quarter of the view: one step later the
// view is at most this many times the map's extent.
constexpr double kZoomOutReach = 4.0;

}  // namespace

TSheetBounds SheetBoundsOf(const std::string& code, const TMapHeader& h) {
  const double unit = std::max((h.NorthMax - h.NorthMin) / (double(h.GridYMax) - double(h.GridYMin)),
                               (h.EastMax - h.EastMin) / (double(h.GridXMax) - double(h.GridXMin)));
  return {code, h.NorthMin, h.EastMin, h.NorthMax, h.EastMax, unit};
}

std::vector<TSeamProblem> LayOutSheets(const std::vector<TSheetBounds>& sheets, const TSheetBounds& country,
                                       std::vector<bool>& kept) {
  std::vector<TSeamProblem> out;
  kept.assign(sheets.size(), false);
  const double countryTolerance =
      0.01 * std::max(country.northMax - country.northMin, country.eastMax - country.eastMin);
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const TSheetBounds& b = sheets[i];
    if (!country.code.empty()) {
      const double tol = std::max({b.gridUnit, country.gridUnit, countryTolerance});
      if (b.northMin < country.northMin - tol || b.eastMin < country.eastMin - tol ||
          b.northMax > country.northMax + tol || b.eastMax > country.eastMax + tol) {
        out.push_back(
            {b.code,
             FormatReport("выходит за границы листа %s (север %.2f..%.2f, восток %.2f..%.2f) больше чем "
                          "на %.2f м",
                          country.code.c_str(), country.northMin, country.northMax, country.eastMin,
                          country.eastMax, tol),
             Damage::OutOfRange});
        continue;
      }
    }
    bool overlaps = false;
    for (std::size_t j = 0; j < i && !overlaps; ++j) {
      if (!kept[j]) continue;
      const TSheetBounds& a = sheets[j];
      const double tol = std::max(a.gridUnit, b.gridUnit);
      const double across = std::min(a.eastMax, b.eastMax) - std::max(a.eastMin, b.eastMin);
      const double down = std::min(a.northMax, b.northMax) - std::max(a.northMin, b.northMin);
      if (across > tol && down > tol) {
        out.push_back(
            {b.code, FormatReport("перекрывается с листом %s на %.2f x %.2f м", a.code.c_str(), across, down),
             Damage::Overlap});
        overlaps = true;
      }
    }
    kept[i] = !overlaps;
  }
  return out;
}

std::vector<TSeamProblem> FindSheetHoles(const std::vector<TSheetBounds>& sheets) {
  if (sheets.size() < 2) return {};
  // The common extent cut along every sheet edge into cells; a cell whose middle no
  // sheet holds is not covered (cells thinner than the tolerance are seams, not holes).
  double tol = 0;
  std::vector<double> xs, ys;
  for (const TSheetBounds& s : sheets) {
    tol = std::max(tol, s.gridUnit);
    xs.insert(xs.end(), {s.eastMin, s.eastMax});
    ys.insert(ys.end(), {s.northMin, s.northMax});
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  int holes = 0;
  std::string first;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    if (xs[i + 1] - xs[i] <= tol) continue;
    const double x = (xs[i] + xs[i + 1]) / 2;
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      if (ys[j + 1] - ys[j] <= tol) continue;
      const double y = (ys[j] + ys[j + 1]) / 2;
      const bool covered = std::any_of(sheets.begin(), sheets.end(), [&](const TSheetBounds& s) {
        return x >= s.eastMin && x <= s.eastMax && y >= s.northMin && y <= s.northMax;
      });
      if (covered) continue;
      if (holes++ == 0)
        first = FormatReport("север %.2f..%.2f, восток %.2f..%.2f", ys[j], ys[j + 1], xs[i], xs[i + 1]);
    }
  }
  if (!holes) return {};
  return {{sheets.front().code,
           FormatReport("листы оставляют пустоты в своих общих границах: %s%s", first.c_str(),
                        holes > 1 ? FormatReport(" и ещё %d", holes - 1).c_str() : ""),
           Damage::Other}};
}

std::vector<TSeamProblem> CheckSeams(const std::vector<TSheetBounds>& sheets, const TSheetBounds& country) {
  std::vector<bool> kept;
  std::vector<TSeamProblem> out = LayOutSheets(sheets, country, kept);
  std::vector<TSheetBounds> left;
  for (std::size_t i = 0; i < sheets.size(); ++i)
    if (kept[i]) left.push_back(sheets[i]);
  for (TSeamProblem& p : FindSheetHoles(left)) out.push_back(std::move(p));
  return out;
}

TViewScales ViewScales(std::uint32_t closestScale, double extent) {
  return {ClosestViewExtent(closestScale) / kWidestWindow, kZoomOutReach * extent / kNarrowestWindow};
}

bool ShownBySomeView(TSheetScaleRange range, const TViewScales& scales) {
  return range.Always() || (range.Hi >= scales.Finest && range.Lo <= scales.Coarsest);
}

namespace {

// A detail sheet as the start-up finds it: opened and checked by its entries, or left out.
struct TCandidate {
  std::string code;
  TMapHeader header;
  std::vector<DamageReport> reports;
  bool kept = false;
};

void LeaveOut(TCandidate& c, const std::string& base, const char* field, Damage damage, std::string detail) {
  c.kept = false;
  c.reports = {DetailSheetSkipped(
      DataError(DamageReport{ObjectFileName(base, c.code), "заголовок", field, damage, std::move(detail)}))};
}

std::uint32_t Finer(std::uint32_t a, std::uint32_t b) { return !a ? b : !b ? a : std::min(a, b); }

}  // namespace

TDetailSheetCheck CheckDetailSheets(const std::string& base, const TMapHeader* country,
                                    const TClassify* classify, const std::string& classifierPath) {
  std::vector<TCandidate> sheets;
  for (const std::string& code : DetailSheetCodes(base)) {
    TCandidate& c = sheets.emplace_back();
    c.code = code;
    TFastModel probe;
    try {
      // On a store of its own in file mode: the header and the entries, not the data.
      OpenDetailSheet(probe, base, code, true);
      c.header = probe.Header();
      const std::vector<std::uint8_t> objectFile = ReadWholeFile(probe.ObjectPath(), kMaxObjectFileBytes);
      c.reports = SheetEntryReports(probe, objectFile, classify, classifierPath);
      c.kept = true;
    } catch (const DataError& e) {
      c.reports = {DetailSheetSkipped(e)};
    }
  }

  // The scales the views reach, the closest view being the finest any sheet opened allows;
  // a sheet no view shows is left out before it can stand in another's place.
  std::uint32_t closest = country ? ClosestScale(*country) : 0;
  double extent =
      country ? std::max(country->NorthMax - country->NorthMin, country->EastMax - country->EastMin) : 0;
  for (const TCandidate& c : sheets) {
    if (!c.kept) continue;
    closest = Finer(closest, ClosestScale(c.header));
    extent = std::max({extent, c.header.NorthMax - c.header.NorthMin, c.header.EastMax - c.header.EastMin});
  }
  const TViewScales scales = ViewScales(closest, extent);
  for (TCandidate& c : sheets) {
    const TSheetScaleRange range = SheetScaleRange(c.header);
    if (!c.kept || ShownBySomeView(range, scales)) continue;
    LeaveOut(c, base, "ScaleLo..ScaleHi", Damage::OutOfRange,
             FormatReport(
                 "масштабы 1:%u .. 1:%u, а виды карты от 1:%.0f до 1:%.0f: ни один вид не показывает лист",
                 range.Lo, range.Hi, scales.Finest, scales.Coarsest));
  }

  std::vector<TSheetBounds> bounds;
  std::vector<TCandidate*> placed;
  for (TCandidate& c : sheets)
    if (c.kept) {
      bounds.push_back(SheetBoundsOf(c.code, c.header));
      placed.push_back(&c);
    }
  TSheetBounds countryBounds;
  if (country) countryBounds = SheetBoundsOf(kMainMapCode, *country);
  std::vector<bool> kept;
  for (const TSeamProblem& p : LayOutSheets(bounds, countryBounds, kept))
    for (TCandidate* c : placed)
      if (c->code == p.code) LeaveOut(*c, base, "NorthMin..EastMax", p.damage, p.message);

  TDetailSheetCheck out;
  out.ClosestScale = country ? ClosestScale(*country) : 0;
  for (TCandidate& c : sheets) {
    for (DamageReport& r : c.reports) out.Reports.push_back(std::move(r));
    if (!c.kept) continue;
    out.ClosestScale = Finer(out.ClosestScale, ClosestScale(c.header));
    out.Kept.push_back({c.code, c.header});
  }
  return out;
}

}  // namespace qx
