// The main window: the main map view filling the left, the side panel on the
// right (navigation panel, notebook with the object page and the overview, the
// printer and about buttons, the status readout). It places and wires the
// components and holds no map logic of its own.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QMainWindow>
#include <QSize>

#include "app/command_line.h"
#include "app/startup.h"

class QAction;
class QFrame;
class QMenu;
class QMessageBox;
class QPrinter;
class QPushButton;
class QToolButton;

namespace qx {

class TAboutBox;
class TCreditLine;
class TScaleBarLine;
class TCityIndex;
class TCityPage;
class TDropTarget;
class TFileMenu;
class TImportFlow;
class TFocusMark;
class THelpWindow;
class TViewerSettings;
class TMapControl;
class TMapControlOutput;
class TMapControlPanel;
class TMapView;
class TObjectContainer;
class TVornTabbedNotebook;

class TQXForm : public QMainWindow {
  Q_OBJECT
public:
  static constexpr int kDefaultWidth = 550;
  static constexpr int kDefaultHeight = 450;
  static constexpr int kSidePanelWidth = 129;
  static constexpr int kOverviewHeight = 101;
  static constexpr double kMainViewLimit = 7500;
  static constexpr double kOverviewViewLimit = 10;

  explicit TQXForm(TStartupOptions options, QWidget* parent = nullptr);
  ~TQXForm() override;
  TQXForm(const TQXForm&) = delete;
  TQXForm& operator=(const TQXForm&) = delete;

  // Loads the maps (with the about box as a splash when splash is true) and shows
  // both views' full extents. Raises what TStartup::Run raises; the window is then
  // unusable and the caller ends the program.
  void FormCreate(bool splash);

  // The main view's client size. exact: the view keeps that size whatever the side
  // panel needs (for pictures); otherwise the window is resized to give the view that
  // size as far as the side panel allows.
  void SetMainViewSize(int width, int height, bool exact);
  // Gives every component its place and size now, shown or not: the views fit their
  // areas to the sizes they will have on the screen.
  void ApplyLayout();
  // Puts the window where it was left (QWidget::saveGeometry's bytes) when that place
  // is still sane on the screens there are; else, as on a first start, at two thirds of
  // the screen, centred.
  void PlaceWindow(const QByteArray& remembered);
  // Shows this world area in the main view instead of the whole map, now and when the
  // window is first shown.
  void SetStartArea(double north1, double east1, double north2, double east2);

  // ---- handlers
  // The main view's area changed: the overview's frame follows.
  void MainMapControlViewChanged();
  // The main view's window was resized: the overview's frame takes the new area.
  void OverviewFollowsResize();
  // A click in the overview centres the main view there.
  void OverviewMouseDown(int x, int y);
  // A found-object command ran: the object page comes to the front.
  void MainMapControlFindGoto(int dest);
  void AboutBtnClick();
  // Opens the printer setup; the printer chosen there prints the next sheet.
  void PrintSetupClick();
  // The printer the print command uses, with the job title of this window. Made on first
  // use, or once the window is shown: Qt's printing support loads the system's printing
  // library, which a start need not wait for.
  QPrinter& Printer();
  // When loading went on without something, the notice saying what and where to look
  // (a box the user dismisses, not modal); nullptr when nothing was skipped.
  QMessageBox* ShowLoadNotice();
  // The like notice for what a view found damaged opening a detail sheet for the first
  // time: shown after the paint that opened it, once; nullptr when nothing is waiting.
  QMessageBox* ShowSheetNotice();

  // ---- data folder and what the window remembers
  // The store the window remembers its place, its folders and views in (not owned);
  // nullptr (headless runs, tests): nothing is remembered.
  // The degree style of the status readout is the one it remembers.
  void SetSettings(TViewerSettings* settings);
  // The folder the shown data set came from.
  const std::string& DataFolder() const { return dataFolder_; }
  // Loads another data folder and shows it (its saved view when there is one). On
  // failure an error box names the file and the current map stays; false then.
  bool OpenDataFolder(const std::string& folder);
  // Shows the view saved for the current folder, at the scale and around the centre it
  // was left at, when it meets the map (true then); and hides the classes hidden there.
  // The view keeps that centre and scale through the resizes of the window's showing
  // (a maximised window grows once it is on the screen) until the user moves it.
  bool ShowSavedArea();
  // Writes the window's place and the current folder's view into the settings; a save
  // that failed shows an error box naming the file.
  void RememberState();
  // Saves the main view's picture (its pixel size) as PNG; throws naming the file.
  void SaveMainViewPicture(const std::string& file);
  TFileMenu* FileMenu() const { return fileMenu_; }
  // Imports files into a new data set and opens it (Файл → Импорт карты…, a drop, a
  // file on the command line).
  TImportFlow& ImportFlow() { return *importFlow_; }
  TDropTarget* DropTarget() const { return dropTarget_; }
  // F1: the help window (made on first use, kept while the window lives).
  QAction* HelpItem() const { return helpItem_; }
  void ShowHelp();
  THelpWindow* HelpWindow() const { return helpWindow_; }
  // Shows an error message; the default is a modal error box.
  std::function<void(const QString& message)> ErrorBox;
  // Shows a short word that needs no answer (where a sheet went); the default is a
  // box that does not block the window.
  std::function<void(const QString& message)> NoticeBox;
  // The file the printer setup offers for a PDF: the window's caption made safe as a
  // file name, in the folder the last PDF went to.
  QString DefaultPrintFile() const;
  // The scale 1 : N the sheets are printed at; 0 the view's. Chosen when printing and
  // remembered; remember false (a command line's choice) keeps it for this run only.
  int PrintScale() const;
  void SetPrintScale(int scale, bool remember);
  // Asks whether to print and at which scale (the default of the control panel's print
  // command); the answer's scale is kept.
  bool AskPrint();
  // Asks whether "Закрыть" of the map's popup menu may end the program; the default
  // asks with a Да/Нет box.
  std::function<bool()> ConfirmClose;
  // The popup's "Закрыть": closes the window once the user agrees.
  void CloseMenu1Click();

  // "Перейти к координатам…" (the map menu's item, also in the popup menu): asks for a
  // point in degrees and centres the map there; disabled for a map without degrees.
  QAction* GoToItem() const { return goToItem_; }
  void GoToCoordinates();

  // ---- components
  TStartup& Startup() { return *startup_; }
  TMapView& MainMapView() { return *mainMapView_; }
  TMapView& MapView2() { return *mapView2_; }
  TMapControl& MainMapControl() { return *mainMapControl_; }
  TMapControlPanel* MapControlPanel1() const { return mapControlPanel1_; }
  TMapControlOutput* MapControlOutput1() const { return mapControlOutput1_; }
  TObjectContainer* ObjectContainer1() const { return objectContainer1_; }
  // The city page: CityName and CityList.
  TCityPage* CityPage1() const { return cityPage1_; }
  // The city index of the loaded main map; nullptr before loading.
  const TCityIndex* CityIndex() const;
  TVornTabbedNotebook* Notebook1() const { return notebook1_; }
  QFrame* Panel1() const { return panel1_; }
  QMenu* PopupMenu1() const { return popupMenu1_; }
  // The menu bar's map menu, which holds the control panel's navigation items.
  QMenu* MapMenu() const { return mapMenu_; }
  QAction* CloseMenu1() const { return closeMenu1_; }
  // The map menu's "Расстояние".
  QAction* MeasureMenuItem() const { return measureMenuItem_; }
  QPushButton* AboutBtn() const { return aboutBtn_; }
  QToolButton* PrintSetup() const { return printSetup_; }
  TAboutBox* AboutBox() const { return aboutBox_.get(); }
  // The credit of the loaded data set's sources on one line; empty when it names none.
  QString DataCredit() const;
  // The credit line in the main view's corner.
  TCreditLine* CreditLine() const { return creditLine_; }
  // The scale bar in the main view's other corner.
  TScaleBarLine* ScaleBar() const { return scaleBar_; }
  // Ground metres per pixel of the main view's canvas; 0 without a scale.
  double MainMetresPerPixel() const;
  // The frame around the control with the keyboard focus.
  TFocusMark* FocusMark() const { return focusMark_; }

protected:
  // The window previews every key typed in it: the map control sees it first.
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void BuildWidgets();
  // The import of files and the drops on the window.
  void BuildImport();
  // Fits both views to the sizes the shown window gave them: the overview to its whole
  // map, the main view to the start area.
  void FitViewsToWindow();
  // Lets the main view paint what start-up held back.
  void ReleaseHeldPaint();
  // Has the sheet notice shown after the paint under way whenever a view finds something.
  void WatchSheetReports();
  QMessageBox* ShowNotice(const TLoadReport& report, const char* name);
  void WireComponents();
  // "Расстояние" in the map menu too, where a user looks for the commands.
  void AddMeasureItem();
  // The focus frame and the menu bar's keys for any keyboard layout.
  void InstallKeyboardAids();
  bool InThisWindow(QObject* o) const;
  void CentreOnScreen();
  void UpdateTitle();
  void ShowError(const QString& message);
  // The view's picture went to file: says where.
  void PictureSaved(const QString& file);
  // A sheet came out well: says where, and remembers a PDF's folder.
  void SheetPrinted(const QPrinter& job);
  // The saved view on the main view's present size.
  void ApplyRestoredView();
  // The classes hidden in the current folder when it was left, hidden again.
  void RestoreHiddenClasses();
  // Shows the loaded data set's credit in the view's corner and in the about box.
  void ShowDataCredit();
  // The map-menu and popup items of degrees, and their link to the settings.
  void InstallCoordinateCommands();
  // Hands the loaded data set's degrees to the readout and the menu items.
  void ShowMapCoordinates();

  // Declared before the views and the control so that they go first: the views
  // refer to the containers, the control to the main view.
  std::unique_ptr<TStartup> startup_;
  std::unique_ptr<TMapView> mainMapView_;
  std::unique_ptr<TMapView> mapView2_;
  std::unique_ptr<TMapControl> mainMapControl_;
  std::unique_ptr<TAboutBox> aboutBox_;
  std::unique_ptr<QPrinter> printer_;

  QFrame* panel1_ = nullptr;
  TMapControlPanel* mapControlPanel1_ = nullptr;
  TVornTabbedNotebook* notebook1_ = nullptr;
  TObjectContainer* objectContainer1_ = nullptr;
  TCityPage* cityPage1_ = nullptr;
  QFrame* panel2_ = nullptr;
  QToolButton* printSetup_ = nullptr;
  QPushButton* aboutBtn_ = nullptr;
  TMapControlOutput* mapControlOutput1_ = nullptr;
  QMenu* popupMenu1_ = nullptr;
  QMenu* mapMenu_ = nullptr;
  QAction* closeMenu1_ = nullptr;
  TFileMenu* fileMenu_ = nullptr;
  TImportFlow* importFlow_ = nullptr;
  TDropTarget* dropTarget_ = nullptr;
  QAction* helpItem_ = nullptr;
  QAction* goToItem_ = nullptr;
  class TSearchBox* searchBox_ = nullptr;
  QAction* measureMenuItem_ = nullptr;
  TCreditLine* creditLine_ = nullptr;
  TScaleBarLine* scaleBar_ = nullptr;
  THelpWindow* helpWindow_ = nullptr;
  TFocusMark* focusMark_ = nullptr;
  TViewerSettings* settings_ = nullptr;
  std::string dataFolder_;
  bool redispatching_ = false;
  bool loaded_ = false;
  bool sheetNoticeQueued_ = false;
  bool fittedShown_ = false;
  // The main view's repaints are held from the start-up until the window is first shown.
  bool paintHeld_ = false;
  std::optional<std::array<double, 4>> startArea_;
  std::optional<int> printScale_;
  // The view saved for the folder (its area and the view's size then) while the user
  // has not yet moved the map.
  struct TRestoredView {
    TWorldArea Area;
    QSize Pixels;
  };
  std::optional<TRestoredView> restoredView_;
};

}  // namespace qx
