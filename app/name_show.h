// Shows an entry of the name index on the main map as "Показать" shows a settlement:
// its pieces become the found list (the object page lists them), the view frames the
// whole object so that it fills about half of it, at a scale at which its class (and,
// for a settlement, its caption) is drawn, and its first piece is highlighted.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "control/object_location.h"

#include "mapdata/name_index.h"

namespace qx {

class TCustomMapControl;
class TCustomMapView;

// The world area (north1, east1, north2, east2) the entry is shown in, for a view of
// width x height pixels at pixelsPerInch; farthest: the coarsest denominator at which its
// class is drawn (0: no limit), nearest: the finest; centred on centre where it is known
// (a settlement's place node), else on the middle of b.
struct TFoundView {
  double North1 = 0, East1 = 0, North2 = 0, East2 = 0;
  double Denominator = 0;
};
TFoundView FoundViewOf(const TNameBounds& b, int width, int height, double pixelsPerInch, double farthest,
                       double nearest, const TNameLabelPoint& centre = {});

// false when none of its pieces lies on a sheet of the view's container.
bool ShowNameEntry(TCustomMapControl& control, const TNameIndex& index, std::uint32_t entry);

// The same for found objects of the view's container whose bounds together are b: the
// first one's class and sheet give the scales; none: the place b alone, at street level.
void ShowFitted(TCustomMapControl& control, std::vector<TLocatedObject> found, const TNameBounds& b,
                const TNameLabelPoint& centre = {});
// The area ShowFitted shows them in.
TFoundView FittedView(TCustomMapControl& control, const std::vector<TLocatedObject>& found,
                      const TNameBounds& b, const TNameLabelPoint& centre = {});
// Makes "Показать" frame a found object as ShowFitted does whenever fitted() says so (a set
// lettered by its own drawing rules), leaving the found list as it is.
void ShowFoundFitted(TCustomMapControl& control, std::function<bool()> fitted);
// The world bounds of the objects together (whole metres around them).
TNameBounds BoundsOfObjects(TCustomMapControl& control, const std::vector<TLocatedObject>& objects);

}  // namespace qx
