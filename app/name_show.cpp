#include "app/name_show.h"

#include <algorithm>
#include <cmath>

#include "control/map_control.h"
#include "mapdata/map_container.h"
#include "render/drawing_map.h"
#include "view/map_view.h"

namespace qx {

TFoundView FoundViewOf(const TNameBounds& b, int width, int height, double pixelsPerInch, double farthest,
                       double nearest, const TNameLabelPoint& centre) {
  const double w = std::max(width, 1), h = std::max(height, 1);
  const double metresPerPixelPerDenominator = kMetresPerInch / (pixelsPerInch > 0 ? pixelsPerInch : 96);
  // Half the view: the object twice over in its longer direction.
  const double spanE = 2.0 * (double(b.East1) - b.East0), spanN = 2.0 * (double(b.North1) - b.North0);
  double denominator = std::max(spanE / w, spanN / h) / metresPerPixelPerDenominator;
  if (farthest > 0) denominator = std::min(denominator, farthest);
  denominator = std::max(denominator, nearest);
  if (!(denominator > 0)) denominator = 5000;
  const double halfE = w * denominator * metresPerPixelPerDenominator / 2;
  const double halfN = h * denominator * metresPerPixelPerDenominator / 2;
  const double ce = centre.Known ? centre.East : (double(b.East0) + b.East1) / 2;
  const double cn = centre.Known ? centre.North : (double(b.North0) + b.North1) / 2;
  return {cn - halfN, ce - halfE, cn + halfN, ce + halfE, denominator};
}

bool ShowNameEntry(TCustomMapControl& control, const TNameIndex& index, std::uint32_t entry) {
  TMapView* view = control.MapView();
  if (!view || !view->MapContainer || entry >= index.Size()) return false;
  TMapContainer& container = *view->MapContainer;
  std::vector<TLocatedObject> found;
  for (const TNamePiece& piece : index.Pieces(entry))
    for (int i = 0; i < container.MapCount() && i <= 32767; ++i) {
      TMapInfo info;
      if (!container.GetMapInfo(i, info) || info.Code != piece.Code() || piece.Object > 32767) continue;
      found.push_back({std::int16_t(i), std::int16_t(piece.Object), 0, 0});
      break;
    }
  // An object no sheet kept (too small for the map) is shown by its place alone.
  if (found.empty() && !index.Pieces(entry).empty()) return false;
  ShowFitted(control, std::move(found), index.At(entry).Bounds, index.At(entry).Label);
  return true;
}

TFoundView FittedView(TCustomMapControl& control, const std::vector<TLocatedObject>& found,
                      const TNameBounds& b, const TNameLabelPoint& centre) {
  TMapView* view = control.MapView();
  if (!view) return {};
  double farthest = found.empty() ? 5000 : 0, nearest = 0;
  if (!found.empty()) {
    const TLocatedObject& first = found.front();
    // The scales its class and its sheet are drawn at.
    if (view->SelectMap(first.MapIndex) >= 0 && view->CurrentMap && view->CurrentMap->Model &&
        view->CurrentMap->Model->GetObjectInfo(first.ObjectIndex, view->CurrentMap->ObjInfo)) {
      TMap& map = *view->CurrentMap;
      map.SelectClass();
      const std::uint16_t hi = std::max(map.ClassRec.MinScale, map.ClassRec.MaxScale);
      const std::uint16_t lo = std::min(map.ClassRec.MinScale, map.ClassRec.MaxScale);
      // A name is drawn up to the class's thinning scale where it has one.
      const std::uint16_t named = map.ClassRec.ThinScale > 0 ? std::min(hi, map.ClassRec.ThinScale) : hi;
      farthest = double(named) * named;
      nearest = double(lo) * lo;
    }
    TMapInfo info;
    if (view->MapContainer->GetMapInfo(first.MapIndex, info) && info.ScaleLo > 0) {
      farthest = farthest > 0 ? std::min<double>(farthest, info.ScaleHi) : info.ScaleHi;
      nearest = std::max<double>(nearest, info.ScaleLo);
    }
  }
  return FoundViewOf(b, view->Width(), view->Height(), view->Canvas() ? view->Canvas()->PixelsPerInch() : 96,
                     farthest, nearest, centre);
}

void ShowFoundFitted(TCustomMapControl& control, std::function<bool()> fitted) {
  control.OnShowFound = [&control, fitted = std::move(fitted)](const TLocatedObject& object) {
    TMapView* view = control.MapView();
    if (!fitted() || !view || !view->MapContainer) return false;
    const TNameBounds b = BoundsOfObjects(control, {object});
    // Nothing of it could be read (BoundsOfObjects gives an empty area).
    if (b.East0 == 0 && b.North0 == 0 && b.East1 == 0 && b.North1 == 0) return false;
    const TFoundView v = FittedView(control, {object}, b);
    view->SetArea(v.North1, v.East1, v.North2, v.East2);
    return true;
  };
}

void ShowFitted(TCustomMapControl& control, std::vector<TLocatedObject> found, const TNameBounds& b,
                const TNameLabelPoint& centre) {
  TMapView* view = control.MapView();
  if (!view || !view->MapContainer) return;
  const TFoundView v = FittedView(control, found, b, centre);
  control.ZoomOnSelect = 0;
  control.SelectFound(kFoundClear);
  control.SaveView();
  view->SetArea(v.North1, v.East1, v.North2, v.East2);
  control.ViewChanged();
  if (found.empty()) return;
  control.FoundList = std::move(found);
  control.ZoomOnSelect = 0;
  control.SelectFound(kFoundFirst);
}

TNameBounds BoundsOfObjects(TCustomMapControl& control, const std::vector<TLocatedObject>& objects) {
  TMapView* view = control.MapView();
  double e0 = 1e300, n0 = 1e300, e1 = -1e300, n1 = -1e300;
  for (const TLocatedObject& o : objects) {
    if (!view || view->SelectMap(o.MapIndex) < 0 || !view->CurrentMap || !view->CurrentMap->Model) continue;
    TMap& map = *view->CurrentMap;
    if (!map.Model->GetObjectInfo(o.ObjectIndex, map.ObjInfo)) continue;
    e0 = std::min(e0, map.GridToEast(map.ObjInfo.XMin)), e1 = std::max(e1, map.GridToEast(map.ObjInfo.XMax));
    n0 = std::min(n0, map.GridToNorth(map.ObjInfo.YMin)),
    n1 = std::max(n1, map.GridToNorth(map.ObjInfo.YMax));
  }
  if (e0 > e1) return {};
  return {std::int32_t(std::floor(e0)), std::int32_t(std::floor(n0)), std::int32_t(std::ceil(e1)),
          std::int32_t(std::ceil(n1))};
}

}  // namespace qx
