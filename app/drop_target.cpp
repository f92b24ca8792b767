#include "app/drop_target.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include "app/import_files.h"

namespace qx {

TDropRoute RouteDrop(const QList<QUrl>& urls) {
  TDropRoute route;
  if (urls.isEmpty()) return route;
  std::vector<std::string> files;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) return route;
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (info.isDir()) {
      if (urls.size() != 1) return route;
      route.Kind = TDropRoute::EKind::OpenFolder;
      route.Folder = path.toStdString();
      return route;
    }
    if (!info.isFile() || !IsImportableName(path.toStdString())) return route;
    files.push_back(path.toStdString());
  }
  route.Kind = TDropRoute::EKind::Import;
  route.Files = std::move(files);
  return route;
}

TDropTarget::TDropTarget(QWidget& window) : QObject(&window), window_(window) {
  window_.setAcceptDrops(true);
  window_.installEventFilter(this);
}

bool TDropTarget::eventFilter(QObject* watched, QEvent* e) {
  if (watched != &window_) return false;
  switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(e);
      const bool takes = drag->mimeData() && drag->mimeData()->hasUrls() &&
                         RouteDrop(drag->mimeData()->urls()).Kind != TDropRoute::EKind::None;
      if (takes)
        drag->acceptProposedAction();
      else
        drag->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(e);
      TDropRoute route = drop->mimeData() && drop->mimeData()->hasUrls() ? RouteDrop(drop->mimeData()->urls())
                                                                         : TDropRoute{};
      if (route.Kind == TDropRoute::EKind::None) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      // The dragging program waits for the drop to be answered: the dialogs that
      // follow open after that.
      QTimer::singleShot(0, this, [this, route = std::move(route)] {
        if (route.Kind == TDropRoute::EKind::OpenFolder && OnOpenFolder) OnOpenFolder(route.Folder);
        if (route.Kind == TDropRoute::EKind::Import && OnImport) OnImport(route.Files);
      });
      return true;
    }
    default: return false;
  }
}

}  // namespace qx
