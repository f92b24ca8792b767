#include "app/viewer_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "app/output_file.h"
#include "classifier/binary_io.h"

namespace qx {
namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kRecentKey = QStringLiteral("folders/recent");
const QString kAreasGroup = QStringLiteral("areas");
const QString kViewSizesGroup = QStringLiteral("view-sizes");
const QString kHiddenGroup = QStringLiteral("hidden-classes");
const QString kPrintFolderKey = QStringLiteral("print/folder");
const QString kDegreeStyleKey = QStringLiteral("coordinates/degrees");
const QString kDmsValue = QStringLiteral("dms");
const QString kDecimalValue = QStringLiteral("decimal");
const QString kPrintScaleKey = QStringLiteral("print/scale");
// Written last of all (Qt writes the groups in order of their names): a file that ends
// with it was written to its end.
const QString kWholeKey = QStringLiteral("zz/written");
const QString kWholeValue = QStringLiteral("whole");
constexpr char kWholeTail[] = "\n[zz]\nwritten=whole";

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

// Every key of the file with its value, the mark of a whole file left out.
QVariantMap ReadStore(const std::string& iniFile) {
  QVariantMap values;
  if (!FileProblem(iniFile).empty()) return values;
  const QSettings store(QString::fromStdString(iniFile), QSettings::IniFormat);
  for (const QString& key : store.allKeys())
    if (key != kWholeKey) values.insert(key, store.value(key));
  return values;
}

// "" when the INI file at path ends with the mark written last.
std::string WholeProblem(const std::string& path) {
  try {
    const std::vector<std::uint8_t> bytes = InputFile(path).ReadAll();
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
      text.pop_back();
    const std::string tail = kWholeTail;
    if (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
      return {};
  } catch (const std::exception& e) {
    return e.what();
  }
  return "файл не дописан до конца (нет места на диске или превышен предел размера файла)";
}

}  // namespace

TViewerSettings::TViewerSettings() : TViewerSettings(UserSettingsFile()) {}

TViewerSettings::TViewerSettings(const std::string& iniFile)
    : file_(iniFile), problem_(FileProblem(iniFile)) {
  used_ = problem_.empty();
  if (used_) values_ = ReadStore(file_);
}

TViewerSettings::~TViewerSettings() {
  if (const std::string problem = Sync(); !problem.empty())
    std::fprintf(stderr, "qxview: %s\n", problem.c_str());
}

void TViewerSettings::SetValue(const QString& key, const QVariant& value) {
  if (!used_) return;
  const auto at = values_.constFind(key);
  if (at != values_.constEnd() && *at == value) return;
  values_.insert(key, value);
  changed_.insert(key);
}

std::string TViewerSettings::PrintFolder() const { return Value(kPrintFolderKey).toString().toStdString(); }

void TViewerSettings::SetPrintFolder(const std::string& folder) {
  if (!folder.empty()) SetValue(kPrintFolderKey, QString::fromStdString(NormalFolder(folder)));
}

TDegreeStyle TViewerSettings::DegreeStyle() const {
  return Value(kDegreeStyleKey).toString() == kDmsValue ? TDegreeStyle::Dms : TDegreeStyle::Decimal;
}

void TViewerSettings::SetDegreeStyle(TDegreeStyle style) {
  SetValue(kDegreeStyleKey, style == TDegreeStyle::Dms ? kDmsValue : kDecimalValue);
}
int TViewerSettings::PrintScale() const {
  bool ok = false;
  const int scale = Value(kPrintScaleKey).toInt(&ok);
  return ok && scale > 0 ? scale : 0;
}

void TViewerSettings::SetPrintScale(int scale) { SetValue(kPrintScaleKey, scale > 0 ? scale : 0); }

QByteArray TViewerSettings::WindowGeometry() const { return Value(kGeometryKey).toByteArray(); }

void TViewerSettings::SetWindowGeometry(const QByteArray& geometry) { SetValue(kGeometryKey, geometry); }

std::vector<std::string> TViewerSettings::RecentFolders() const {
  std::vector<std::string> folders;
  for (const QString& f : Value(kRecentKey).toStringList()) {
    if (f.isEmpty()) continue;
    const std::string folder = NormalFolder(f.toStdString());
    bool seen = false;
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
  if (folder.empty()) return;
  const std::string normal = NormalFolder(folder);
  QStringList list{QString::fromStdString(normal)};
  for (const std::string& f : RecentFolders())
    if (f != normal && list.size() < kMaxRecentFolders) list.push_back(QString::fromStdString(f));
  SetValue(kRecentKey, list);
}

void TViewerSettings::RemoveRecentFolder(const std::string& folder) {
  const std::string normal = NormalFolder(folder);
  QStringList list;
  for (const std::string& f : RecentFolders())
    if (f != normal) list.push_back(QString::fromStdString(f));
  SetValue(kRecentKey, list);
}

std::optional<TWorldArea> TViewerSettings::SavedArea(const std::string& folder) const {
  const QList<QVariant> values = Value(kAreasGroup + '/' + FolderKey(folder)).toList();
  if (values.size() != 4) return std::nullopt;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = values[i].toDouble(&ok);
    if (!ok) return std::nullopt;
  }
  const TWorldArea area{v[0], v[1], v[2], v[3]};
  if (!Usable(area)) return std::nullopt;
  return area;
}

void TViewerSettings::SetSavedArea(const std::string& folder, const TWorldArea& area) {
  if (!Usable(area)) return;
  SetValue(kAreasGroup + '/' + FolderKey(folder),
           QList<QVariant>{area.North1, area.East1, area.North2, area.East2});
}

std::optional<QSize> TViewerSettings::SavedViewSize(const std::string& folder) const {
  const QList<QVariant> values = Value(kViewSizesGroup + '/' + FolderKey(folder)).toList();
  if (values.size() != 2) return std::nullopt;
  bool okW = false, okH = false;
  const int w = values[0].toInt(&okW), h = values[1].toInt(&okH);
  // Beyond any screen a window stands on.
  constexpr int kLargest = 1 << 15;
  if (!okW || !okH || w <= 0 || h <= 0 || w > kLargest || h > kLargest) return std::nullopt;
  return QSize(w, h);
}

void TViewerSettings::SetSavedView(const std::string& folder, const TWorldArea& area, QSize viewPixels) {
  if (!Usable(area)) return;
  SetSavedArea(folder, area);
  if (viewPixels.width() > 0 && viewPixels.height() > 0)
    SetValue(kViewSizesGroup + '/' + FolderKey(folder),
             QList<QVariant>{viewPixels.width(), viewPixels.height()});
}

std::optional<QStringList> TViewerSettings::HiddenClasses(const std::string& folder) const {
  const QVariant v = Value(kHiddenGroup + '/' + FolderKey(folder));
  if (!v.isValid()) return std::nullopt;
  return v.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void TViewerSettings::SetHiddenClasses(const std::string& folder, const QStringList& keys) {
  // One text, so that nothing hidden is remembered as such and not as no value.
  SetValue(kHiddenGroup + '/' + FolderKey(folder), keys.join(QLatin1Char(' ')));
}

std::string TViewerSettings::Sync() {
  if (!used_ || changed_.isEmpty()) return {};
  // Qt's own settings would rename a file that the disk cut short over the old one, and
  // report no error: the file is written beside, checked and only then put in place.
  try {
    const QString file = QString::fromStdString(file_);
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The lock Qt's settings take on this file: another viewer's save waits for ours.
    QLockFile lock(file + QStringLiteral(".lock"));
    if (!lock.tryLock(5000))
      throw std::runtime_error(lock.error() == QLockFile::LockFailedError
                                   ? std::string("файл занят другой программой")
                                   : "не удалось создать файл блокировки " + file_ + ".lock");
    // What other viewers saved meanwhile, with this one's changes over it.
    QVariantMap merged = ReadStore(file_);
    for (const QString& key : changed_) {
      const auto at = values_.constFind(key);
      if (at != values_.constEnd()) merged.insert(key, *at);
    }
    TStagedOutputFile staged(file_);
    {
      QSettings out(QString::fromStdString(staged.Temporary()), QSettings::IniFormat);
      for (auto at = merged.constBegin(); at != merged.constEnd(); ++at) out.setValue(at.key(), at.value());
      out.setValue(kWholeKey, kWholeValue);
      out.sync();
      if (out.status() != QSettings::NoError) throw std::runtime_error("ошибка записи");
    }
    staged.Commit(WholeProblem);
    values_ = std::move(merged);
    changed_.clear();
  } catch (const std::exception& e) {
    std::string why = e.what();
    if (why.rfind(file_ + ": ", 0) == 0) why.erase(0, file_.size() + 2);
    return file_ + ": не удалось сохранить настройки: " + why;
  }
  return {};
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
