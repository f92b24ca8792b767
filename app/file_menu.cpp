#include "app/file_menu.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>

#include "app/data_folder.h"
#include "app/sheet_print.h"

namespace qx {

TFileMenu::TFileMenu(QMenuBar& bar, QAction* before, QWidget& window) : QObject(&window), window_(window) {
  menu_ = new QMenu(QString::fromUtf8("&Файл"), &bar);
  menu_->setObjectName("FileMenu");
  if (before)
    bar.insertMenu(before, menu_);
  else
    bar.addMenu(menu_);

  openItem_ = menu_->addAction(QString::fromUtf8("&Открыть папку данных…"));
  connect(openItem_, &QAction::triggered, this, &TFileMenu::AskFolder);
  importItem_ = menu_->addAction(QString::fromUtf8("&Импорт карты…"));
  connect(importItem_, &QAction::triggered, this, &TFileMenu::AskImportFiles);
  recentSeparator_ = menu_->addSeparator();
  saveItem_ = menu_->addAction(QString::fromUtf8("&Сохранить рисунок…"));
  connect(saveItem_, &QAction::triggered, this, &TFileMenu::AskPictureFile);
  menu_->addSeparator();
  exitItem_ = menu_->addAction(QString::fromUtf8("В&ыход"));
  exitItem_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(exitItem_, &QAction::triggered, this, [this] {
    if (OnExit) OnExit();
  });
  connect(menu_, &QMenu::aboutToShow, this, &TFileMenu::RefreshRecent);
}

void TFileMenu::RefreshRecent() {
  for (QAction* a : recentItems_) {
    menu_->removeAction(a);
    a->deleteLater();
  }
  recentItems_.clear();
  const std::vector<std::string> folders = RecentFolders ? RecentFolders() : std::vector<std::string>{};
  int n = 0;
  for (const std::string& folder : folders) {
    ++n;
    auto* item = new QAction(QStringLiteral("&%1 %2").arg(n).arg(QString::fromStdString(folder)), menu_);
    item->setData(QString::fromStdString(folder));
    connect(item, &QAction::triggered, this, [this, folder] {
      if (OnOpenFolder) OnOpenFolder(folder);
    });
    menu_->insertAction(recentSeparator_, item);
    recentItems_.push_back(item);
  }
}

void TFileMenu::AskFolder() {
  const QString start = CurrentFolder ? QString::fromStdString(CurrentFolder()) : QString();
  const QString folder =
      QFileDialog::getExistingDirectory(&window_, QString::fromUtf8("Открыть папку данных"), start);
  if (!folder.isEmpty() && OnOpenFolder) OnOpenFolder(folder.toStdString());
}

void TFileMenu::AskImportFiles() {
  const QStringList files = QFileDialog::getOpenFileNames(
      &window_, QString::fromUtf8("Импорт карты"),
      QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
      QString::fromUtf8("Данные OpenStreetMap и ГИС (*.osm.pbf *.pbf *.osm *.gpkg *.shp *.geojson *.fgb);;"
                        "Все файлы (*)"));
  if (files.isEmpty() || !OnImport) return;
  std::vector<std::string> sources;
  for (const QString& f : files) sources.push_back(f.toStdString());
  OnImport(sources);
}

QString DefaultPictureFile(const QString& picturesFolder, const QString& homeFolder, const QString& setName) {
  // Data folders are often not writable (an installed demo); pictures go where the user
  // keeps them.
  const QString folder =
      !picturesFolder.isEmpty() && QFileInfo(picturesFolder).isDir() ? picturesFolder : homeFolder;
  const QString name =
      setName.isEmpty() ? QString::fromUtf8("Карта") : QString::fromUtf8("Карта - ") + setName;
  return QDir(folder).filePath(SafeFileName(name) + QStringLiteral(".png"));
}

void TFileMenu::AskPictureFile() {
  const QString set = CurrentFolder ? QString::fromStdString(DataSetName(CurrentFolder())) : QString();
  const QString start = DefaultPictureFile(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                           QDir::homePath(), set);
  QString file = QFileDialog::getSaveFileName(&window_, QString::fromUtf8("Сохранить рисунок"), start,
                                              QString::fromUtf8("Рисунок PNG (*.png)"));
  if (file.isEmpty()) return;
  if (!file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) file += QLatin1String(".png");
  if (OnSavePicture) OnSavePicture(file.toStdString());
}

}  // namespace qx
