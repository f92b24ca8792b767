#include "control/object_location.h"

#include "classifier/classify.h"
#include "control/map_control.h"
#include "mapdata/data_set.h"
#include "mapdata/fast_model.h"
#include "mapdata/map_container.h"
#include "mapdata/map_layer.h"
#include "platform/cursors.h"
#include "view/map_view.h"

#include <algorithm>
#include <cmath>

namespace qx {

void InsertLocated(std::vector<TLocatedObject>& list, const TLocatedObject& e, std::size_t maxFound) {
  const auto at = std::find_if(list.begin(), list.end(), [&](const TLocatedObject& o) {
    return o.Metres != e.Metres ? o.Metres > e.Metres : o.Distance > e.Distance;
  });
  list.insert(at, e);
  if (list.size() > maxFound) list.erase(list.begin() + std::ptrdiff_t(maxFound));
}

void InsertLocatedOnce(std::vector<TLocatedObject>& list, const TLocatedObject& e, std::size_t maxFound) {
  if (e.Source != 0) {
    const auto same = std::find_if(list.begin(), list.end(), [&](const TLocatedObject& o) {
      return o.Source == e.Source && o.BaseClass == e.BaseClass;
    });
    if (same != list.end()) {
      const bool nearer = same->Metres != e.Metres ? e.Metres < same->Metres : e.Distance < same->Distance;
      if (!nearer) return;
      list.erase(same);
    }
  }
  InsertLocated(list, e, maxFound);
}

bool MeasureObject(TMap& map, const TGridProbe& probe, double& distance) {
  const TObjectInfo& o = map.ObjInfo;
  // Wider than 16 bits: the tolerance of a wide view can exceed the grid range.
  const std::int64_t gx = probe.X, gy = probe.Y;
  if (gx + probe.TolX < o.XMin || gx - probe.TolX > o.XMax || gy + probe.TolY < o.YMin ||
      gy - probe.TolY > o.YMax)
    return false;

  double best = Hypot(double(probe.TolX), double(probe.TolY));
  bool found = false;
  auto consider = [&](double d) {
    if (d < best) {
      best = d;
      found = true;
    }
  };

  if (o.Kind == 1) {
    consider(Hypot(kPointDistanceWeight * double(o.XMin - gx), kPointDistanceWeight * double(o.YMin - gy)));
  } else {
    if (!map.Model) return false;
    const TGridPoint* points = nullptr;
    const int n = map.Model->ReadGeometry(points);
    if (!points) return false;
    const bool skipCuts = probe.CutEdges && o.Kind == 3;
    auto onCut = [&](TGridPoint p0, TGridPoint p1) {
      return (p0.x == p1.x && (p0.x == probe.EdgeXMin || p0.x == probe.EdgeXMax)) ||
             (p0.y == p1.y && (p0.y == probe.EdgeYMin || p0.y == probe.EdgeYMax));
    };
    for (int k = 0; k + 1 < n; ++k) {
      const TGridPoint p0 = points[k], p1 = points[k + 1];
      const std::int64_t dx = p1.x - p0.x, dy = p1.y - p0.y;
      if (dx == 0 && dy == 0) continue;
      if (skipCuts && onCut(p0, p1)) continue;
      const double t = double((gx - p0.x) * dx + (gy - p0.y) * dy) / double(dx * dx + dy * dy);
      if (t > 1)
        consider(Hypot(double(gx - p1.x), double(gy - p1.y)));
      else if (t > 0)
        consider(Hypot(double(gx) - (p0.x + t * double(dx)), double(gy) - (p0.y + t * double(dy))));
      else
        consider(Hypot(double(gx - p0.x), double(gy - p0.y)));
    }
  }
  if (found) distance = best;
  return found;
}

namespace {

// Truncates toward zero, kept far inside 64 bits so that the bound checks cannot overflow.
std::int64_t GridTolerance(double worldTolerance, double worldPerGrid) {
  const double t = worldTolerance / worldPerGrid;
  if (!(t == t)) return 0;
  return std::int64_t(std::clamp(std::trunc(t), -1.0e12, 1.0e12));
}

}  // namespace

// ---------------------------------------------------------------- found list

void TCustomMapControl::ClearFound() { FoundList.clear(); }

void TCustomMapControl::SendFoundMessages(int dest, bool withText) {
  if (withText) {
    TMapControlMessage text;
    text.Text = &foundText_;
    BroadcastMessage(MC_OBJECTTEXT, text);
  }
  TMapControlMessage command;
  command.WParam = std::uint16_t(std::int16_t(dest));
  command.Control = this;
  BroadcastMessage(MC_FOUNDCOMMAND, command);
  if (OnFindGoto) OnFindGoto(dest);
}

void TCustomMapControl::SelectFound(int dest) {
  const int c = foundIndex_;
  const int count = int(FoundList.size());

  if (dest == kFoundShow) {
    if (c < 0 || c >= count || !mapView_) return;
    SaveView();
    const TLocatedObject e = FoundList[std::size_t(c)];
    if (!OnShowFound || !OnShowFound(e)) mapView_->ShowObject(e.MapIndex, e.ObjectIndex, 2);
    ViewChanged();
    SendFoundMessages(dest, false);
    return;
  }

  int n = c;
  if (dest == kFoundReselect) {
    n = c;
  } else if (dest == kFoundLast) {
    n = count - 1;
  } else if (dest == kFoundPrevious) {
    n = c > 0 ? c - 1 : c;
  } else if (dest == kFoundNext) {
    n = c < count - 1 ? c + 1 : c;
  } else if (dest == kFoundClear) {
    ClearFound();
    n = -1;
  } else if (dest >= 0 && dest < count) {
    n = dest;
  }
  if (n == c && dest != kFoundReselect) return;

  if (c >= 0 && mapView_) mapView_->ClearHighlight();
  foundText_.clear();
  // An index the list no longer holds (it was changed behind the control) selects nothing.
  if (n >= count) n = -1;
  foundIndex_ = std::int16_t(n);

  if (n >= 0 && mapView_) {
    const TLocatedObject e = FoundList[std::size_t(n)];
    if (ZoomOnSelect == 1) {
      mapView_->ShowObject(e.MapIndex, e.ObjectIndex, 5);
      ViewChanged();
    }
    mapView_->HighlightObject(e.MapIndex, e.ObjectIndex);
    TMapView& v = *mapView_;
    if (v.SelectMap(e.MapIndex) >= 0 && v.CurrentMap && v.CurrentMap->SelectObject(e.ObjectIndex))
      v.CurrentMap->GetAttributeText(foundText_);
  }
  SendFoundMessages(dest, true);
}

void TCustomMapControl::LocateObjects() {}

// ---------------------------------------------------------------- location

void TMapControl::LocateObjects() {
  TMapView* view = MapView();
  if (!view || !view->ScaleValid) return;
  {
    TCursorGuard hourglass(crHourGlass);
    ZoomOnSelect = 0;
    SelectFound(kFoundClear);
    ZoomOnSelect = 0;

    const TPoint cursor = CursorPoint();
    const double north = view->RowToNorth(cursor.y);
    const double east = view->ColumnToEast(cursor.x);
    TMapContainer* container = view->MapContainer;
    const int sheets = container ? container->MapCount() : 0;
    for (int i = 0; i < sheets && i <= 32767; ++i) {
      TMapInfo info;
      if (!container->GetMapInfo(i, info)) continue;
      if (north < info.NorthMin || north > info.NorthMax || east < info.EastMin || east > info.EastMax)
        continue;
      // A sheet the view does not draw at this scale has nothing the user could click.
      if (!info.DrawnAt(view->ScaleDenominator)) continue;
      if (view->SelectMap(i) < 0 || !view->CurrentMap) continue;
      TMap& map = *view->CurrentMap;
      if (!(map.EastScale > 0) || !(map.NorthScale > 0)) continue;

      const double tolerance = kLocateToleranceFactor * view->ScaleDenominator;
      const double gridUnit = std::sqrt(map.EastScale * map.NorthScale);
      TGridProbe probe;
      probe.X = RoundToInt16((east - map.Info.EastMin) / map.EastScale + map.Info.GridXMin);
      probe.Y = RoundToInt16((north - map.Info.NorthMin) / map.NorthScale + map.Info.GridYMin);
      probe.TolX = GridTolerance(tolerance, map.EastScale);
      probe.TolY = GridTolerance(tolerance, map.NorthScale);
      if (IsDetailSheetCode(info.Code)) {
        probe.CutEdges = true;
        probe.EdgeXMin = map.Info.GridXMin;
        probe.EdgeYMin = map.Info.GridYMin;
        probe.EdgeXMax = map.Info.GridXMax;
        probe.EdgeYMax = map.Info.GridYMax;
      }

      // Found objects are kept by 16-bit index.
      const int objects = std::min<int>(map.Info.ObjectCount, 32768);
      for (int j = 0; j < objects; ++j) {
        if (!map.SelectObject(j) || !map.CanLocate()) continue;
        double d = 0;
        if (!MeasureObject(map, probe, d)) continue;
        TLocatedObject found{std::int16_t(i), std::int16_t(j), d, d * gridUnit};
        if (const auto* model = dynamic_cast<const TFastModel*>(map.Model.get()))
          found.Source = model->ObjectId(j);
        if (map.Classify) found.BaseClass = std::int16_t(map.Classify->BaseClassIndex(map.ClassIndex));
        InsertLocatedOnce(FoundList, found, MaxFound);
      }
    }
  }
  if (!FoundList.empty()) SelectFound(kFoundFirst);
}

}  // namespace qx
