// Which data folder the viewer opens, and opening another one while it runs.
//
// A data folder holds the classifier (class/qx.*) and the maps and city index
// (data/qx.*). Opening one at run time loads it exactly as the start-up does, into a
// new set of containers; only when everything loaded are the views switched over to
// it, so a folder that fails to load leaves the map on the screen as it was.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/startup.h"

namespace qx {

class TCustomMapControl;
class TCustomMapView;

// True when dir (with or without a trailing '/') holds a classifier class table and
// a main map object file.
bool HoldsDataSet(const std::string& dir);

// True when dir has the two folders of a data set, class/ and data/ (whatever they
// hold: a damaged set is named by the file its loading misses).
bool LooksLikeDataSet(const std::string& dir);
// The error for a folder that is gone or holds no data set, naming the folder.
std::string NoDataSetMessage(const std::string& dir);
// True when dir has neither class/ nor data/: no data set at all (or no folder), as
// opposed to a data set with a file missing, which the loading names.
bool LacksDataSetFolders(const std::string& dir);

// Where an installed viewer keeps its demo country: PREFIX/share/qxview/demo/ beside
// PREFIX/bin/ (exeDir ends with '/').
std::string InstalledDemoDir(const std::string& exeDir);

// The folder to start on when no --data was given: the program's own directory when
// it holds a data set, else lastFolder when that does, else the installed demo when
// it is there; failing all, the program's directory (whose loading then names the
// missing file).
std::string ResolveDataFolder(const std::string& exeDir, const std::string& lastFolder);

// The name of the data set in folder, for the window title: its last path component.
std::string DataSetName(const std::string& folder);

// Swaps the data set behind the main window's two views and map control.
class TDataSetSwitch {
public:
  TDataSetSwitch(std::unique_ptr<TStartup>& current, TCustomMapView& mainView, TCustomMapView& overview,
                 TCustomMapControl& control);

  // Loads folder with the current start-up's options. On success the views show the
  // new data set's full extents, the found objects, the highlight and the view
  // history of the old one are gone, and the old data set is freed. On failure it
  // raises what the start-up raises (naming the file) and nothing has changed.
  void Open(const std::string& folder);

  // Runs once the views show the new data set and before the old one is freed: what
  // else points into the old data set (the city page) turns to the new one here.
  std::function<void()> OnSwitched;

private:
  std::unique_ptr<TStartup>& current_;
  TCustomMapView& mainView_;
  TCustomMapView& overview_;
  TCustomMapControl& control_;
};

}  // namespace qx
