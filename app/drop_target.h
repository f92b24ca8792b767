// Files dropped on the main window: a data folder opens, files the importer reads are
// imported. Anything else is not taken, so the pointer shows that it cannot be dropped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QList>
#include <QObject>
#include <QUrl>

class QWidget;

namespace qx {

struct TDropRoute {
  enum class EKind { None, OpenFolder, Import };
  EKind Kind = EKind::None;
  std::string Folder;              // OpenFolder
  std::vector<std::string> Files;  // Import
};

// What dropping urls would do: one local folder opens; local files all of a kind the
// importer reads are imported together; a mixture, a remote url or another file: none.
TDropRoute RouteDrop(const QList<QUrl>& urls);

class TDropTarget : public QObject {
  Q_OBJECT
public:
  // Takes the drops of window (and of its widgets, which take none themselves).
  explicit TDropTarget(QWidget& window);

  std::function<void(const std::string& folder)> OnOpenFolder;
  std::function<void(const std::vector<std::string>& files)> OnImport;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  QWidget& window_;
};

}  // namespace qx
