// The damage checks of loading a data set, shared by the viewer's start-up and by
// qxinfo so that both name the same damage in the same words.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "classifier/data_error.h"
#include "classifier/draw_rules.h"
#include "mapdata/geo_coordinates.h"

namespace qx {

class TClassify;
class TFastModel;

// A damage report's text from a printf format (at most 511 bytes), for the checks here
// and qxinfo's.
std::string FormatReport(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Throws DataError when the class table (".dat" of classifierPath) is not there or
// cannot be used: without it no object has a class and nothing can be drawn.
void RequireClassTable(const std::string& classifierPath);

// What an open map store lost: its own reports (refused entries, counts cut), the
// changes to its class runs when the map is drawn class by class (the main map), its
// objects whose class lies past the classifier's classes, objects whose attributes
// cannot be listed to the end (an attribute or value text the classifier lacks, a value
// cut off), and objects that are not drawn or found as their entries say (no kind, the
// kind of another class, in the run of another class, too few points, points off the
// grid, bounds that are not their points', a text without a name). Without a
// classifier only the store's own reports.
std::vector<DamageReport> MapLoadReports(TFastModel& model, const TClassify* classify,
                                         const std::string& classifierPath, bool classOrdered);

// The two halves of MapLoadReports for a detail sheet, drawn class by class. What its
// header and entries tell (the store's reports, class runs, objects without a class or
// kind, of another class's kind or run, with too few points), checked at start-up;
// objectFile holds the bytes of the sheet's object file, read by the caller, so that a
// store in file mode is not asked for each entry. And what only its points and attributes
// tell, checked when a view first opens the sheet.
std::vector<DamageReport> SheetEntryReports(TFastModel& model, std::span<const std::uint8_t> objectFile,
                                            const TClassify* classify, const std::string& classifierPath);
std::vector<DamageReport> SheetDataReports(TFastModel& model, const TClassify* classify,
                                           const std::string& classifierPath);

// The report for an overview map that could not be opened: the viewer goes on without it.
DamageReport OverviewSkipped(const DataError& e);
// The report for a detail sheet that cannot be used: the viewer leaves it out and shows
// the rest of the map.
DamageReport DetailSheetSkipped(const DataError& e);
// Opens a detail sheet on model as the viewer's start-up takes it: its header's bounds
// and scale range must make sense (DataError naming the file and field otherwise).
void OpenDetailSheet(TFastModel& model, const std::string& base, const std::string& code, bool fileMode);

// The coordinate system of the maps at base ("dir/data/qx"), as the viewer takes it: the
// conversion to degrees when the set records a system this build can use; no
// conversion and no report when it records none (or the build has no PROJ); no
// conversion and a report (the file lost) when the file is damaged or names a system
// PROJ cannot use. The map is then read in metres only.
struct TCoordinateSystemLoad {
  std::unique_ptr<TGeoCoordinates> Geo;
  std::optional<DamageReport> Damage;
};
TCoordinateSystemLoad LoadCoordinateSystem(const std::string& base);

// The drawing rules beside the classifier at classifierPath ("dir/class/qx"), as the
// viewer takes them: none and no report when the set has none; none and a report (the
// file lost: the set is drawn by the classifier alone) when the file is damaged.
struct TDrawRulesLoad {
  std::optional<TDrawRules> Rules;
  std::optional<DamageReport> Damage;
};
TDrawRulesLoad LoadDrawRules(const std::string& classifierPath);

// The whole check as the viewer's start-up makes it, without drawing anything: the city
// index, the classifier, the main map, its detail sheets and the overview under dir
// (which ends with '/'). Each detail sheet is checked as the start-up takes it
// (CheckDetailSheets) and, when kept, as a view first opens it (SheetDataReports).
struct TDataSetCheck {
  // The start-up errors: the viewer stops at the first; the check goes on past each
  // where it can, so that one run names every damage.
  std::vector<DamageReport> Refused;
  TLoadReport Skipped;              // what the viewer would go on without
  std::vector<std::string> Sheets;  // the codes of the detail sheets the viewer shows
};
TDataSetCheck CheckDataSetAsViewer(const std::string& dir, bool fileMode);

}  // namespace qx
