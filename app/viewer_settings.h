// What the viewer remembers per user between runs, in an INI file in Qt's settings
// format: the main window's place and size, the data folders opened last, and per
// folder the view area shown when the viewer was left. Headless commands neither read
// nor write it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "app/command_line.h"
#include "control/degree_text.h"

namespace qx {

class TViewerSettings {
public:
  static constexpr int kMaxRecentFolders = 5;

  // The largest settings file read: what the viewer writes stays far below it.
  static constexpr std::uint64_t kMaxFileBytes = 1 << 20;

  // The per-user store of this program, UserSettingsFile().
  TViewerSettings();
  // A store in one INI file (tests, or a portable set-up). A file that is there but is
  // no regular file (a named pipe, a device, a folder), cannot be read or is over
  // kMaxFileBytes is neither read nor written: the store then starts empty, keeps
  // nothing and Problem() says why.
  explicit TViewerSettings(const std::string& iniFile);
  // Saves what is pending (Sync); a failure goes to standard error, the last place left.
  ~TViewerSettings();
  TViewerSettings(const TViewerSettings&) = delete;
  TViewerSettings& operator=(const TViewerSettings&) = delete;

  // QWidget::saveGeometry's bytes; empty when nothing was saved.
  QByteArray WindowGeometry() const;
  void SetWindowGeometry(const QByteArray& geometry);

  // Newest first, at most kMaxRecentFolders, each as NormalFolder gives it.
  std::vector<std::string> RecentFolders() const;
  // The newest recent folder, or "".
  std::string LastFolder() const;
  // Puts folder first in the recent list (moving it up when it is there already).
  void AddRecentFolder(const std::string& folder);
  // Takes folder out of the recent list (a folder that has gone).
  void RemoveRecentFolder(const std::string& folder);

  // The view area last shown for folder; nullopt when none was saved or the saved
  // values are not a usable area.
  std::optional<TWorldArea> SavedArea(const std::string& folder) const;
  void SetSavedArea(const std::string& folder, const TWorldArea& area);
  // The main view's size in pixels when that area was saved; nullopt when it was not
  // saved with it (older files) or is not a usable size.
  std::optional<QSize> SavedViewSize(const std::string& folder) const;
  // The area with the view's size then: shown on a view of another size it keeps its
  // centre and its scale.
  void SetSavedView(const std::string& folder, const TWorldArea& area, QSize viewPixels);

  // The keys (ClassKeyText) of the classes the filter hid in the data set of folder;
  // nullopt when the filter was never used there (the data set's own choice stands).
  std::optional<QStringList> HiddenClasses(const std::string& folder) const;
  void SetHiddenClasses(const std::string& folder, const QStringList& keys);

  // The folder the last sheet printed into a file went to; "" when none was.
  std::string PrintFolder() const;
  void SetPrintFolder(const std::string& folder);
  // The scale 1 : N the sheets were printed at last; 0 (also for a stored value that is
  // not a positive number) the view's.
  int PrintScale() const;
  void SetPrintScale(int scale);

  // How the status shows degrees; decimal when nothing (or nothing known) was saved.
  TDegreeStyle DegreeStyle() const;
  void SetDegreeStyle(TDegreeStyle style);

  // Writes pending changes to the file now, over what other viewers wrote there
  // meanwhile, whole or not at all: a full disk or a file-size limit leaves the file as
  // it was, and the changes stay pending for the next call. Answers "" when saved (or
  // nothing was pending), else why not, naming the file (UTF-8).
  std::string Sync();

  // Why the file was not used (UTF-8, naming it); empty when it was, or when it does not
  // exist yet.
  const std::string& Problem() const { return problem_; }

private:
  QVariant Value(const QString& key) const { return values_.value(key); }
  void SetValue(const QString& key, const QVariant& value);

  std::string file_;
  bool used_ = false;  // false: the file is neither read nor written
  QVariantMap values_;
  QSet<QString> changed_;  // keys set since the last save
  std::string problem_;
};

// The per-user settings file: qxview/qxview.conf in the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config).
std::string UserSettingsFile();

// The absolute folder path without a trailing '/' (the root stays "/"), with "." and
// ".." resolved; the same folder always gives the same text.
std::string NormalFolder(const std::string& folder);

// An area is usable when its four values are finite and it has extent both ways;
// it is worth showing on a map when it also meets the map's extent and is not many
// times wider or higher than the map.
bool AreaMeetsExtent(const TWorldArea& area, double northMin, double eastMin, double northMax,
                     double eastMax);

}  // namespace qx
