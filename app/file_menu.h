// The main window's "Файл" menu: open a data folder (by a folder dialog or from the
// last folders opened), import a map from OpenStreetMap or GIS files, save the main view as a picture, leave
// the program. It only asks and reports; the window does the work through the callbacks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace qx {

// The file "Сохранить рисунок" offers: "Карта - <set>.png" in the pictures folder when
// there is one, else in the home folder (a fresh home has no pictures folder, and a
// dialog offered a folder that is not there falls back on the data folder).
QString DefaultPictureFile(const QString& picturesFolder, const QString& homeFolder, const QString& setName);

class TFileMenu : public QObject {
  Q_OBJECT
public:
  // Adds the menu to bar, in front of `before` (nullptr: at the end).
  TFileMenu(QMenuBar& bar, QAction* before, QWidget& window);

  QMenu* Menu() const { return menu_; }
  QAction* OpenFolderItem() const { return openItem_; }
  QAction* ImportItem() const { return importItem_; }
  QAction* SavePictureItem() const { return saveItem_; }
  QAction* ExitItem() const { return exitItem_; }
  // The items of the last folders as the menu shows them now.
  std::vector<QAction*> RecentItems() const { return recentItems_; }

  // ---- what the window provides
  std::function<std::vector<std::string>()> RecentFolders;  // newest first
  std::function<std::string()> CurrentFolder;               // where the dialogs start
  std::function<void(const std::string& folder)> OnOpenFolder;
  std::function<void(const std::vector<std::string>& sources)> OnImport;
  std::function<void(const std::string& pngFile)> OnSavePicture;
  std::function<void()> OnExit;

  // Rebuilds the list of last folders (done each time the menu opens).
  void RefreshRecent();

private:
  void AskFolder();
  void AskImportFiles();
  void AskPictureFile();

  QWidget& window_;
  QMenu* menu_ = nullptr;
  QAction* openItem_ = nullptr;
  QAction* importItem_ = nullptr;
  QAction* recentSeparator_ = nullptr;
  QAction* saveItem_ = nullptr;
  QAction* exitItem_ = nullptr;
  std::vector<QAction*> recentItems_;
};

}  // namespace qx
