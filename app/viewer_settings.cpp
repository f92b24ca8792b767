/*
 * Keeps the viewer's per-user state in one INI file through QSettings. The constructor first tests
 * the file and opens the store only if the test finds no problem; otherwise the store pointer
 * stays null, getters answer empty values and setters do nothing. Folder paths pass through one
 * normalisation before they are compared, stored or turned into keys, so different spellings of a
 * folder share one entry. Saved areas are checked both when written and when read, since the file
 * can be edited or damaged between runs.
 */
#include "app/viewer_settings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "classifier/binary_io.h"

namespace qx {
namespace {

// These names are the file's format: after renaming one, values saved under the old name are no
// longer found.
const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kRecentKey = QStringLiteral("folders/recent");
const QString kAreasGroup = QStringLiteral("areas");
const QString kPrintFolderKey = QStringLiteral("print/folder");

// A folder path as one settings key: '/' would open nested groups.
QString FolderKey(const std::string& folder) {
  // Percent-encoding turns "/srv/maps" into "%2Fsrv%2Fmaps", a single key within the areas group.
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(NormalFolder(folder))));
}

bool Usable(const TWorldArea& a) {
  // NaN compares unequal even to itself, so the corner test below would let it through.
  for (double v : {a.North1, a.East1, a.North2, a.East2})
    if (!std::isfinite(v)) return false;
  // The corners may come in either order; only an area without height or width is refused.
  return a.North1 != a.North2 && a.East1 != a.East2;
}

// Empty when iniFile can be read as settings or is not there yet; else why not. QSettings
// itself would wait for ever on a named pipe and read a device without end.
std::string FileProblem(const std::string& iniFile) {
  try {
    InputFile(iniFile).CheckLimit(TViewerSettings::kMaxFileBytes);
  } catch (const DataError& e) {
    // A file not there yet is the normal first run, so it must not disable the store.
    if (e.damage() != Damage::NotFound) return e.what();
  }
  return {};
}

}  // namespace

TViewerSettings::TViewerSettings() : TViewerSettings(UserSettingsFile()) {}

TViewerSettings::TViewerSettings(const std::string& iniFile) : problem_(FileProblem(iniFile)) {
  if (problem_.empty())
    store_ = std::make_unique<QSettings>(QString::fromStdString(iniFile), QSettings::IniFormat);
}

TViewerSettings::~TViewerSettings() {
  // Defined here, where QSettings is a complete type, as the unique_ptr's deleter needs.
  if (store_) store_->sync();
}

std::string TViewerSettings::PrintFolder() const {
  return store_ ? store_->value(kPrintFolderKey).toString().toStdString() : std::string();
}

void TViewerSettings::SetPrintFolder(const std::string& folder) {
  if (store_ && !folder.empty())
    store_->setValue(kPrintFolderKey, QString::fromStdString(NormalFolder(folder)));
}

QByteArray TViewerSettings::WindowGeometry() const {
  return store_ ? store_->value(kGeometryKey).toByteArray() : QByteArray();
}

void TViewerSettings::SetWindowGeometry(const QByteArray& geometry) {
  if (store_) store_->setValue(kGeometryKey, geometry);
}

std::vector<std::string> TViewerSettings::RecentFolders() const {
  std::vector<std::string> folders;
  if (!store_) return folders;
  for (const QString& f : store_->value(kRecentKey).toStringList()) {
    if (f.isEmpty()) continue;
    const std::string folder = NormalFolder(f.toStdString());
    bool seen = false;
    // Compared after normalising, so "/a/", "/a", "/b" give "/a", "/b"; the first, newest place
    // wins.
    for (const std::string& known : folders) seen = seen || known == folder;
    if (!seen) folders.push_back(folder);
    if (int(folders.size()) == kMaxRecentFolders) break;
  }
  return folders;
}

std::string TViewerSettings::LastFolder() const {
  const std::vector<std::string> folders = RecentFolders();
  return folders.empty() ? std::string() : folders.front();
}

void TViewerSettings::AddRecentFolder(const std::string& folder) {
  if (folder.empty() || !store_) return;
  const std::string normal = NormalFolder(folder);
  // The new folder leads and the others keep their order: with A B C D E stored, adding C gives C
  // A B D E, and adding F gives F A B C D, dropping E.
  QStringList list{QString::fromStdString(normal)};
  for (const std::string& f : RecentFolders())
    if (f != normal && list.size() < kMaxRecentFolders) list.push_back(QString::fromStdString(f));
  store_->setValue(kRecentKey, list);
}

void TViewerSettings::RemoveRecentFolder(const std::string& folder) {
  if (!store_) return;
  const std::string normal = NormalFolder(folder);
  QStringList list;
  for (const std::string& f : RecentFolders())
    if (f != normal) list.push_back(QString::fromStdString(f));
  store_->setValue(kRecentKey, list);
}

std::optional<TWorldArea> TViewerSettings::SavedArea(const std::string& folder) const {
  if (!store_) return std::nullopt;
  const QList<QVariant> values = store_->value(kAreasGroup + '/' + FolderKey(folder)).toList();
  if (values.size() != 4) return std::nullopt;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    // An INI file gives numbers back as text, so each may fail to convert; "nan" converts and is
    // left to Usable.
    v[i] = values[i].toDouble(&ok);
    if (!ok) return std::nullopt;
  }
  const TWorldArea area{v[0], v[1], v[2], v[3]};
  if (!Usable(area)) return std::nullopt;
  return area;
}

void TViewerSettings::SetSavedArea(const std::string& folder, const TWorldArea& area) {
  // An unusable area leaves the one saved earlier in place.
  if (!Usable(area) || !store_) return;
  store_->setValue(kAreasGroup + '/' + FolderKey(folder),
                   QList<QVariant>{area.North1, area.East1, area.North2, area.East2});
}

void TViewerSettings::Sync() {
  if (store_) store_->sync();
}

std::string UserSettingsFile() {
  // Where Qt's own per-user store for this organisation and application lies.
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
         "/qxview/qxview.conf";
}

std::string NormalFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The weak form accepts a path whose last parts don't exist, so a folder that has gone can still
  // be matched and removed.
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(folder), ec), ec);
  // When the file system can't be asked, "." and ".." are resolved by text alone, without
  // following links.
  if (ec) p = fs::absolute(fs::path(folder), ec).lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool AreaMeetsExtent(const TWorldArea& area, double northMin, double eastMin, double northMax,
                     double eastMax) {
  if (!Usable(area)) return false;
  const double n1 = std::min(area.North1, area.North2), n2 = std::max(area.North1, area.North2);
  const double e1 = std::min(area.East1, area.East2), e2 = std::max(area.East1, area.East2);
  // Far wider than the map, the map would shrink to a dot (a damaged store once gave
  // a scale of "1 : 0"); the zoom-out stop never leaves a view that wide.
  constexpr double kMaxTimesMap = 16;
  const double mapSide = std::max(northMax - northMin, eastMax - eastMin);
  // Both spans are held to the map's longer side: a 1000 by 800 map allows 16000 each way. The
  // negated <= also refuses a NaN side or a span that overflowed to infinity.
  if (!(n2 - n1 <= kMaxTimesMap * mapSide && e2 - e1 <= kMaxTimesMap * mapSide)) return false;
  // Strict comparisons: an area from north 100 to 200 only touches a map ending at 100 and doesn't
  // count.
  return n1 < northMax && n2 > northMin && e1 < eastMax && e2 > eastMin;
}

}  // namespace qx
