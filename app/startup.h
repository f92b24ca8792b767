// The start-up of the viewer without its window: the city index, the classifier,
// the main map and the overview map loaded in that order into the two map
// containers, and both views set to their full extents. The main window runs it
// while the splash is up; the headless commands and the tests run it on their own
// views.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/city_index.h"
#include "app/object_names.h"
#include "classifier/data_error.h"
#include "mapdata/data_set.h"
#include "mapdata/geo_coordinates.h"
#include "mapdata/map_container.h"
#include "mapdata/name_search.h"
#include "render/product_map.h"

namespace qx {

class TBMPMap;
class TClassify;
class TCustomMapView;

// A start-up failure that is not about one file (those raise FileError/DataError).
class StartupError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The message (UTF-8) shown when the main map cannot be added.
std::string NotEnoughMemoryMessage();

struct TStartupOptions {
  // The directory holding class/ and data/; a trailing '/' is added when missing.
  std::string ProgramDir;
  bool FileMode = false;  // both maps' stores read their files on demand
  // The data set is read from the start-up's making on, while the window builds its
  // widgets, instead of when FormCreate asks for it (the files must stay as they are
  // meanwhile).
  bool ReadAhead = false;
};

// What the views find damaged the first time they open a detail sheet (what the start-up
// could not see without reading the sheet whole), kept until the window or the headless
// command tells it.
class TSheetOpenReports {
public:
  void Add(const std::vector<DamageReport>& reports);
  // Hands over what was found since the last call.
  TLoadReport Take();
  bool Empty() const { return pending_.Empty(); }
  // Told after each Add that found something, while the view that opened the sheet may
  // still be painting: the window shows its notice once the paint is over.
  std::function<void()> OnFound;

private:
  TLoadReport pending_;
};

// What a load reads: the city index, both containers with their maps, and what the
// load went on without. Made whole by one load and then handed over, never shared while
// it is being filled.
struct TLoadedDataSet {
  TCityIndex cityIndex;                    // first: the main map points into it and goes before it
  std::unique_ptr<TLabelRules> drawRules;  // the main map points into it too; nullptr: none
  TSheetOpenReports sheetReports;          // filled by the main container's first openings
  TMapContainer mainContainer;
  TMapContainer viewContainer;
  TQXMap* mainMap = nullptr;       // owned by mainContainer
  TBMPMap* overviewMap = nullptr;  // owned by viewContainer
  TLoadReport report;
  std::vector<std::string> credits;
  std::uint32_t closestScale = 0;        // the finest over the main map's sheets, 0 when none says
  std::unique_ptr<TGeoCoordinates> geo;  // nullptr: the set is read in metres only
  TNameIndex names;                      // empty when the set has none or it is damaged
  std::unique_ptr<TNameSearch> nameSearch;
  std::unique_ptr<TObjectNames> objectNames;  // the main map's captions look names up here
  bool namesDamaged = false;
};

class TStartup {
public:
  // With options.ReadAhead the reading starts at once, on a thread of its own, into a
  // data set that thread alone holds until Load or Run takes it over.
  explicit TStartup(TStartupOptions options);
  ~TStartup();
  TStartup(const TStartup&) = delete;
  TStartup& operator=(const TStartup&) = delete;

  // Loads everything and shows both views' full extents; each view gets its
  // container. The main container holds the main map (the country sheet) first, then
  // every detail sheet beside it in the order of its code, each with its bounds and
  // scale range from its header; a detail sheet that cannot be used (missing, damaged,
  // a nonsense scale range or bounds, outside the country sheet, overlapping a sheet
  // before it, drawn at scales no view shows: CheckDetailSheets) is left out and named
  // in LoadReport. What a view then finds opening a detail sheet is in SheetOpenReports.
  // Raises DataError naming a missing, unusable or damaged classifier,
  // main map or city-name file (a main map header with bounds that are not finite,
  // not ascending, a grid without width or a nonsense scale range names its field), StartupError with the
  // memory message when memory runs out. What it went on without (a damaged overview
  // or city index, refused objects, cut class runs) is in LoadReport. Runs once.
  void Run(TCustomMapView& mainView, TCustomMapView& overview);
  // The two halves of Run. Load reads everything (or waits for the reading started
  // ahead) and touches no view; it raises what Run raises, and a failed load leaves
  // nothing loaded. Show gives each view its container (the overview map its frame in
  // the overview) and shows both full extents. Opening another data folder loads first
  // and shows only on success.
  void Load();
  void Show(TCustomMapView& mainView, TCustomMapView& overview);

  const std::string& ProgramDir() const { return programDir_; }
  std::string DataBase() const { return programDir_ + kDataBase; }
  std::string ClassifierPath() const { return programDir_ + kClassifierBase; }
  bool FileMode() const { return fileMode_; }

  // What the load handed over; until Load or Run returns with it, an empty data set
  // (no maps, no cities, no reports) that stays this start-up's own.
  const TLoadReport& LoadReport() const { return Loaded().report; }
  // What the views found since, opening detail sheets for the first time.
  TSheetOpenReports& SheetOpenReports() { return Loaded().sheetReports; }
  TCityIndex& CityIndex() { return Loaded().cityIndex; }
  TMapContainer& MainMapContainer() { return Loaded().mainContainer; }
  TMapContainer& ViewMapContainer() { return Loaded().viewContainer; }
  // Owned by their containers; nullptr before the load.
  TQXMap* MainMap() const { return Loaded().mainMap; }
  TBMPMap* OverviewMap() const { return Loaded().overviewMap; }
  TClassify* Classify() const;
  const TProductClasses& ProductClasses() const;
  // The main view's ViewLimit: the closest view the main map's sheets allow (the finest
  // of their headers' closest scales), 7500 m when none says (Show sets it).
  double MainViewLimit() const;
  // The credits of the data set's sources (CP1251, one each), empty when it names none.
  const std::vector<std::string>& Credits() const { return Loaded().credits; }
  // Degrees of the main map's metres; nullptr when the set records no coordinate system
  // this viewer can use (the load report says why when it records a damaged one).
  const TGeoCoordinates* Geo() const { return Loaded().geo.get(); }
  // The search over the set's name index; nullptr when the set has none, or a damaged
  // one (NamesDamaged).
  const TNameSearch* NameSearch() const { return Loaded().nameSearch.get(); }
  bool NamesDamaged() const { return Loaded().namesDamaged; }
  // The names of the main map's objects in their own letters; nullptr without an index.
  const TNameLookup* ObjectNames() const { return Loaded().objectNames.get(); }

private:
  const TLoadedDataSet& Loaded() const { return loaded_ ? *loaded_ : empty_; }
  TLoadedDataSet& Loaded() { return loaded_ ? *loaded_ : empty_; }

  std::string programDir_;
  bool fileMode_ = false;
  bool ran_ = false;
  bool shown_ = false;
  // The reading started ahead: its data set is the thread's until taken from here.
  std::future<std::unique_ptr<TLoadedDataSet>> loading_;
  std::unique_ptr<TLoadedDataSet> loaded_;
  // What the accessors answer before the load.
  TLoadedDataSet empty_;
};

// The start-up notice: what was skipped and where to look for the details
// ("Пропущено: 3 объекта. Подробности: qxinfo DIR").
std::string LoadNoticeText(const TLoadReport& report, const std::string& programDir);

// The directory of the running executable with a trailing '/', from /proc/self/exe
// or, failing that, from argv0.
std::string ExecutableDir(const char* argv0);

}  // namespace qx
