// How the detail sheets of a data set lie beside the country sheet and beside each
// other, and whether a view can show them at all: the one check of the viewer's start-up
// and of qxinfo, so that both leave out and name the same sheets in the same words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classifier/data_error.h"
#include "mapdata/map_header.h"

namespace qx {

class TClassify;

// One sheet's world bounds and grid unit (metres).
struct TSheetBounds {
  std::string code;
  double northMin = 0, eastMin = 0, northMax = 0, eastMax = 0;
  double gridUnit = 0;
};
// The bounds of a sheet by its header; the grid unit is the coarser of its two directions.
TSheetBounds SheetBoundsOf(const std::string& code, const TMapHeader& header);

struct TSeamProblem {
  std::string code;               // the sheet named
  std::string message;            // UTF-8
  Damage damage = Damage::Other;  // Overlap, OutOfRange (past the country), Other (holes)
};

// The sheets, in the order given, as a view shows them beside country: a sheet reaching
// past the country sheet is left out, and so is one overlapping a sheet kept before it
// by more than the coarser grid unit of the two in both directions. One problem per
// sheet left out, naming it (and the sheet it overlaps); kept[i] tells what became of
// sheet i. The country is looked at only when it has a code. Detail sheets are cut on
// whole cells of the importer's layout, so their outer edges may stand past the
// country's data by up to a hundredth of its extent (or a grid unit, when coarser).
std::vector<TSeamProblem> LayOutSheets(const std::vector<TSheetBounds>& sheets, const TSheetBounds& country,
                                       std::vector<bool>& kept);
// Holes in the common extent of the sheets wider than the coarsest grid unit, in one
// problem named by the first sheet; none for fewer than two sheets.
std::vector<TSeamProblem> FindSheetHoles(const std::vector<TSheetBounds>& sheets);
// How the sheets tile: the problems of LayOutSheets, then the holes the kept ones leave.
std::vector<TSeamProblem> CheckSeams(const std::vector<TSheetBounds>& sheets, const TSheetBounds& country);

// The scale denominators some view of a data set reaches: from its closest view
// (ClosestViewExtent) on a window as wide as any screen to the whole map, zoomed out as
// far as a view goes, on a window as narrow as any.
struct TViewScales {
  double Finest = 0, Coarsest = 0;
};
// extent: the larger side of the whole map (metres).
TViewScales ViewScales(std::uint32_t closestScale, double extent);
// Whether a sheet drawn over range is shown by some view between those scales.
bool ShownBySomeView(TSheetScaleRange range, const TViewScales& scales);

struct TDetailSheet {
  std::string code;
  TMapHeader header;
};
struct TDetailSheetCheck {
  std::vector<TDetailSheet> Kept;     // in code order
  std::vector<DamageReport> Reports;  // in code order: the sheets left out, what the kept ones lose
  std::uint32_t ClosestScale = 0;     // the finest of the country's and the kept sheets', 0 when none says
};
// Every detail sheet beside the main map at base, as the viewer's start-up takes them,
// reading only their headers and entries: a sheet that cannot be opened or whose header
// is nonsense (OpenDetailSheet) is left out, then those whose scale range no view shows
// (ShownBySomeView, the closest view being the finest the country and the sheets opened
// allow), then those that LayOutSheets leaves out (when country is given). Each
// left out is named in a report of the whole file; the kept ones' SheetEntryReports
// follow theirs. Without a classifier only the stores' own reports.
TDetailSheetCheck CheckDetailSheets(const std::string& base, const TMapHeader* country,
                                    const TClassify* classify, const std::string& classifierPath);

}  // namespace qx
