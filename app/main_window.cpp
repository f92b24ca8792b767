#include "app/main_window.h"

#include <vector>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/about_box.h"
#include "app/box_title.h"
#include "app/city_page.h"
#include "app/coordinate_goto.h"
#include "app/data_folder.h"
#include "app/drop_target.h"
#include "app/file_menu.h"
#include "app/focus_mark.h"
#include "app/help_window.h"
#include "app/hidden_classes.h"
#include "app/import_flow.h"
#include "app/map_credit.h"
#include "app/menu_keys.h"
#include "app/name_show.h"
#include "app/print_scale_dialog.h"
#include "app/search_box.h"
#include "app/sheet_print.h"
#include "app/view_scale_bar.h"
#include "app/viewer.h"
#include "app/viewer_settings.h"
#include "app/window_place.h"
#include "classifier/classify.h"
#include "control/control_panel.h"
#include "control/filter_dialog.h"
#include "control/glyphs.h"
#include "control/map_control.h"
#include "control/measure_overlay.h"
#include "control/object_container.h"
#include "control/object_location.h"
#include "control/status_output.h"
#include "mapdata/credit_file.h"
#include "platform/messages.h"
#include "platform/resources.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "render/overview_map.h"
#include "tabs/tab_book.h"
#include "view/map_view.h"

namespace qx {

TQXForm::TQXForm(TStartupOptions options, QWidget* parent)
    : QMainWindow(parent),
      startup_(std::make_unique<TStartup>(std::move(options))),
      mainMapView_(std::make_unique<TMapView>()),
      mapView2_(std::make_unique<TMapView>()),
      mainMapControl_(std::make_unique<TMapControl>()),
      aboutBox_(std::make_unique<TAboutBox>()),
      dataFolder_(startup_->ProgramDir()) {
  setObjectName("QXForm");
  // The about box belongs to this window, so that it opens over it and stays in front
  // of it. (The member still deletes it, before this window's own teardown.)
  aboutBox_->setParent(this, aboutBox_->windowFlags() | Qt::Dialog);
  // Every print job carries the window's caption in its title.
  connect(this, &QWidget::windowTitleChanged, this, [this](const QString& title) {
    if (printer_) printer_->setDocName(QStringLiteral("VORN MAP: ") + title);
  });
  UpdateTitle();
  BuildWidgets();
  WireComponents();

  resize(kDefaultWidth, kDefaultHeight);
  CentreOnScreen();
  // Key preview: every key typed in this window reaches the map control first.
  qApp->installEventFilter(this);
  InstallKeyboardAids();
}

void TQXForm::InstallKeyboardAids() {
  focusMark_ = new TFocusMark(*this);
  // After the key preview: the menus' letters go before the map's keys.
  new TMenuKeys(*menuBar(), *this);
}

TQXForm::~TQXForm() {
  qApp->removeEventFilter(this);
  // The linked controls and the view go before the containers they refer to.
  mainMapControl_->SetMapView(nullptr);
  mainMapControl_.reset();
  mainMapView_.reset();
  mapView2_.reset();
}

namespace {

// A map view's window inside a one-pixel black border; the view's client area is
// what lies within it.
QFrame* BorderedView(TMapView& view, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setFrameStyle(QFrame::Box | QFrame::Plain);
  frame->setLineWidth(1);
  QPalette pal = frame->palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  frame->setPalette(pal);
  auto* inside = new QVBoxLayout(frame);
  inside->setContentsMargins(0, 0, 0, 0);
  inside->addWidget(view.CreateWidget(frame));
  return frame;
}

}  // namespace

void TQXForm::BuildWidgets() {
  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(BorderedView(*mainMapView_, central), 1);
  creditLine_ = new TCreditLine(mainMapView_->Widget());
  scaleBar_ = new TScaleBarLine(mainMapView_->Widget(), [this] { return MainMetresPerPixel(); });
  // No name goes under the credit line or the scale bar.
  mainMapView_->CaptionKeepOut = [this] {
    const QRect view(0, 0, mainMapView_->Width(), mainMapView_->Height());
    std::vector<TRect> out;
    for (const QRect& r :
         {CornerCreditBox(view, creditLine_->Text()),
          CornerScaleBarBox(view, MainMetresPerPixel(), mainMapView_->Surface().DeviceScale())})
      if (!r.isEmpty()) out.push_back(TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    return out;
  };

  panel1_ = new QFrame(central);
  panel1_->setObjectName("Panel1");
  panel1_->setFixedWidth(kSidePanelWidth);
  panel1_->setFrameShape(QFrame::NoFrame);
  row->addWidget(panel1_);

  auto* side = new QVBoxLayout(panel1_);
  side->setContentsMargins(0, 0, 0, 0);
  side->setSpacing(2);

  // The panel places its two rows of buttons itself.
  mapControlPanel1_ = new TMapControlPanel(panel1_);
  mapControlPanel1_->setFixedHeight(2 * TMapControlPanel::kButtonSize + 2);
  side->addWidget(mapControlPanel1_);

  notebook1_ = new TVornTabbedNotebook(panel1_);
  notebook1_->setObjectName("Notebook1");
  notebook1_->SetTabsPosition(TTabPosition::tpBottom);
  notebook1_->SetTabsHeight(18);
  notebook1_->SetTabsDitherBackground(true);
  notebook1_->SetTabsStartMargin(2);
  notebook1_->SetTabsEndMargin(2);
  const TTabColours tabColours = PageTabColours(notebook1_->palette());
  notebook1_->SetTabsSelectedColor(tabColours.Selected);
  notebook1_->SetTabsUnSelectedColor(tabColours.Unselected);
  notebook1_->SetTabsBackgroundColor(tabColours.Background);
  side->addWidget(notebook1_, 1);

  notebook1_->Pages().Set(0, QString::fromUtf8("&1.Объект"));
  TVornTabPage* objectPage = notebook1_->Page(0);
  auto* objectLayout = new QVBoxLayout(objectPage);
  objectLayout->setContentsMargins(0, 0, 0, 0);
  objectLayout->setSpacing(0);
  objectContainer1_ = new TObjectContainer(objectPage);
  objectLayout->addWidget(objectContainer1_, 1);
  // Class names and values longer than the narrow panel break instead of being cut.
  objectContainer1_->SetWordWrap(true);
  QFrame* overview = BorderedView(*mapView2_, objectPage);
  overview->setFixedHeight(kOverviewHeight);
  objectLayout->addWidget(overview);

  // The city page is filled by the city search.
  TVornTabPage* cityPage = notebook1_->Pages().Add(QString::fromUtf8("&2.Город"));
  auto* cityLayout = new QVBoxLayout(cityPage);
  cityLayout->setContentsMargins(0, 0, 0, 0);
  cityPage1_ = new TCityPage(cityPage);
  cityLayout->addWidget(cityPage1_);
  notebook1_->SetPageIndex(0);

  panel2_ = new QFrame(panel1_);
  panel2_->setObjectName("Panel2");
  auto* buttons = new QHBoxLayout(panel2_);
  buttons->setContentsMargins(2, 2, 2, 2);
  buttons->setSpacing(2);
  printSetup_ = new QToolButton(panel2_);
  printSetup_->setObjectName("PrintSetup");
  RegisterControlResources();
  printSetup_->setIcon(GlyphIcon(LoadGlyph(kPrintSetupGlyph)));
  printSetup_->setToolTip(QString::fromUtf8("Настройка принтера"));
  printSetup_->setAutoRaise(true);
  buttons->addWidget(printSetup_);
  aboutBtn_ = new QPushButton(QString::fromUtf8("&О программе"), panel2_);
  aboutBtn_->setObjectName("AboutBtn");
  aboutBtn_->setToolTip(QString::fromUtf8("Нажми меня!"));
  aboutBtn_->setFocusPolicy(Qt::ClickFocus);  // no tab stop
  buttons->addWidget(aboutBtn_, 1);
  side->addWidget(panel2_);

  mapControlOutput1_ = new TMapControlOutput(panel1_);
  side->addWidget(mapControlOutput1_);

  setCentralWidget(central);

  // The navigation items of the control panel, with their shortcuts, live in a menu
  // of their own so that a user can find them.
  mapMenu_ = menuBar()->addMenu(QString::fromUtf8("&Карта"));
  mapMenu_->setObjectName("MapMenu");
  fileMenu_ = new TFileMenu(*menuBar(), mapMenu_->menuAction(), *this);
  fileMenu_->RecentFolders = [this] {
    return settings_ ? settings_->RecentFolders() : std::vector<std::string>{};
  };
  fileMenu_->CurrentFolder = [this] { return dataFolder_; };
  fileMenu_->OnOpenFolder = [this](const std::string& folder) { OpenDataFolder(folder); };
  fileMenu_->OnSavePicture = [this](const std::string& file) {
    try {
      SaveMainViewPicture(file);
      PictureSaved(QString::fromStdString(file));
    } catch (const std::exception& e) {
      ShowError(QString::fromUtf8(e.what()));
    }
  };
  fileMenu_->OnExit = [this] { close(); };
  BuildImport();

  popupMenu1_ = new QMenu(this);
  popupMenu1_->setObjectName("PopupMenu1");
  closeMenu1_ = popupMenu1_->addAction(QString::fromUtf8("Закрыть"));
  connect(closeMenu1_, &QAction::triggered, this, &TQXForm::CloseMenu1Click);
  connect(aboutBtn_, &QPushButton::clicked, this, &TQXForm::AboutBtnClick);
  helpItem_ = new QAction(QString::fromUtf8("Справка"), this);
  helpItem_->setShortcut(QKeySequence(Qt::Key_F1));
  addAction(helpItem_);
  connect(helpItem_, &QAction::triggered, this, &TQXForm::ShowHelp);
  connect(printSetup_, &QToolButton::clicked, this, &TQXForm::PrintSetupClick);
}

void TQXForm::WireComponents() {
  TMapView& main = *mainMapView_;
  main.ResizeScale = false;
  main.ViewLimit = kMainViewLimit;
  main.PopupMenu = popupMenu1_;
  main.CancelWindow = this;

  TMapView& overview = *mapView2_;
  overview.ResizeScale = false;
  overview.ViewLimit = kOverviewViewLimit;
  // The overview's few rows gain nothing from drawing threads.
  overview.SetPaintThreads(1);
  overview.OnMouseDown = [this](TMouseButton, TShiftState, int x, int y) { OverviewMouseDown(x, y); };

  TMapControl& control = *mainMapControl_;
  control.ZoomStep = 0.2;
  control.SetMapView(&main);
  control.OnViewChanged = [this](TCustomMapControl&) { MainMapControlViewChanged(); };
  control.OnFindGoto = [this](int dest) { MainMapControlFindGoto(dest); };
  ShowFoundFitted(control, [this] { return Startup().MainMap() && Startup().MainMap()->Rules; });
  // A resize that keeps the scale moves the area's edges: the overview's frame follows.
  main.OnResized = [this](TCustomMapView&) {
    ApplyRestoredView();
    OverviewFollowsResize();
  };
  control.OnPrintError = [this](const std::string& message) { ShowError(QString::fromStdString(message)); };
  control.OnPrinted = [this](const QPrinter& job) { SheetPrinted(job); };
  // After the two above: a PDF job is put in place before the window says where it went.
  TSheetPrintSource sheets;
  sheets.DataCredit = [this] { return DataCredit(); };
  sheets.Scale = [this] { return PrintScale(); };
  sheets.FallbackPdf = [this] { return DefaultPrintFile(); };
  InstallSheetPrinting(control, std::move(sheets));
  // "Печать" asks at which scale as it asks whether to print.
  mapControlPanel1_->ConfirmPrint = [this] { return AskPrint(); };
  // The filter works on the main map's classifier, also before the first paint.
  control.OnGetFilterClassify = [this](TClassify*& classify) {
    if (!classify) classify = startup_->Classify();
  };
  control.FilterDialog = [this](TClassify& classify) {
    TFilterDialog dialog(this);
    return dialog.Execute(&classify);
  };
  cityPage1_->SetMapControl(&control);

  // Linked in the order the form lists them: messages reach them in this order.
  mapControlOutput1_->SetMapControl(&control);
  objectContainer1_->SetMapControl(&control);
  mapControlPanel1_->SetMenuItemLink(mapMenu_);
  mapControlPanel1_->SetMapControl(&control);
  InstallCoordinateCommands();
  AddMeasureItem();
}

void TQXForm::InstallCoordinateCommands() {
  goToItem_ = new QAction(QString::fromUtf8("Перейти к координатам…"), this);
  goToItem_->setObjectName("GoToItem");
  goToItem_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  goToItem_->setEnabled(false);
  connect(goToItem_, &QAction::triggered, this, &TQXForm::GoToCoordinates);
  mapMenu_->addAction(goToItem_);
  searchBox_ = InstallSearchBox(*this, *mapMenu_, *mainMapControl_, *notebook1_);
  mapControlOutput1_->OnGoToCoordinates = [this] { GoToCoordinates(); };
  mapControlOutput1_->OnDegreeStyleChanged = [this](TDegreeStyle style) {
    if (settings_) settings_->SetDegreeStyle(style);
  };
}

void TQXForm::ShowMapCoordinates() {
  searchBox_->SetSearch(startup_->NameSearch(), startup_->NamesDamaged());
  mapControlOutput1_->SetGeoCoordinates(startup_->Geo());
  goToItem_->setEnabled(startup_->Geo() != nullptr);
}

void TQXForm::SetSettings(TViewerSettings* settings) {
  settings_ = settings;
  if (settings_) mapControlOutput1_->SetDegreeStyle(settings_->DegreeStyle());
}

void TQXForm::GoToCoordinates() {
  TGoToDialog dialog(
      [this](TLatLon p) { return CentreOnDegrees(*mainMapControl_, startup_->Geo(), p, true); }, this);
  dialog.exec();
}

void TQXForm::AddMeasureItem() {
  // The measured line and its lengths stand over the map.
  new TMeasureOverlay(*mapControlOutput1_, *mainMapView_->Widget());
  mapMenu_->addSeparator();
  // Ctrl+L is the readout's own key (it also ends measuring): the menu only names it.
  measureMenuItem_ = mapMenu_->addAction(QString::fromUtf8("Расстояние\tCtrl+L"));
  measureMenuItem_->setObjectName("MeasureMenuItem");
  measureMenuItem_->setCheckable(true);
  connect(measureMenuItem_, &QAction::triggered, this, [this] {
    mapControlOutput1_->ToggleMeasure();
    // Measuring is done with the mouse on the map.
    mainMapView_->Widget()->setFocus();
  });
  connect(mapMenu_, &QMenu::aboutToShow, this, [this] {
    measureMenuItem_->setChecked(mapControlOutput1_->OutputMode() == omMeasure);
    const QAction* popupItem = mapControlOutput1_->MeasureItem();
    measureMenuItem_->setEnabled(!popupItem || popupItem->isEnabled());
  });
}

void TQXForm::FormCreate(bool splash) {
  // Not yet on the screen, the window paints its maps once, when it is shown at its size
  // with its first area: the whole country that start-up shows, a saved or a requested
  // area would each be painted over before anyone saw them.
  if (splash && !isVisible() && !paintHeld_) {
    paintHeld_ = true;
    mainMapView_->BeginUpdate();
    mapView2_->BeginUpdate();
  }
  if (splash) aboutBox_->BeginSplash();
  try {
    startup_->Run(*mainMapView_, *mapView2_);
  } catch (...) {
    ReleaseHeldPaint();
    // The error box that follows must not hide behind the splash.
    if (splash) aboutBox_->EndSplash();
    throw;
  }
  loaded_ = true;
  WatchSheetReports();
  cityPage1_->SetIndex(CityIndex(), startup_->ObjectNames());
  ShowDataCredit();
  ShowMapCoordinates();
  if (isVisible()) {
    FitViewsToWindow();
  } else {
    // Announced once so that the readout shows the scale and the overview frames the
    // main view from the start.
    mainMapControl_->ViewChanged();
  }
  // The map has the keyboard from the start: its arrow, "+", "-" and Home keys work
  // at once.
  mainMapView_->Widget()->setFocus();
  if (splash) aboutBox_->EndSplash();
}

const TCityIndex* TQXForm::CityIndex() const {
  // The index the main map names its settlements by.
  return startup_ && startup_->MainMap() ? &startup_->CityIndex() : nullptr;
}

void TQXForm::SetStartArea(double north1, double east1, double north2, double east2) {
  restoredView_.reset();
  startArea_ = std::array<double, 4>{north1, east1, north2, east2};
  mainMapView_->SetArea(north1, east1, north2, east2);
  mainMapControl_->ViewChanged();
}

void TQXForm::FitViewsToWindow() {
  fittedShown_ = true;
  ApplyLayout();
  TMapView& overview = *mapView2_;
  // The main map first: a paint polls for input and may let the window reach the screen.
  overview.BeginUpdate();
  overview.SetArea(overview.FullNorthMin, overview.FullEastMin, overview.FullNorthMax, overview.FullEastMax);
  TMapView& main = *mainMapView_;
  if (restoredView_) {
    ApplyRestoredView();
  } else if (startArea_) {
    const auto& a = *startArea_;
    main.SetArea(a[0], a[1], a[2], a[3]);
  } else {
    main.SetArea(main.FullNorthMin, main.FullEastMin, main.FullNorthMax, main.FullEastMax);
  }
  mainMapControl_->ViewChanged();
  ReleaseHeldPaint();
  overview.EndUpdate();
}

void TQXForm::ReleaseHeldPaint() {
  if (!paintHeld_) return;
  paintHeld_ = false;
  mainMapView_->EndUpdate();
  mapView2_->EndUpdate();
}

void TQXForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Loaded before it was shown, the views were fitted to the sizes the hidden window
  // promised; the shown window is the one that counts, and its first picture the map.
  if (loaded_ && !fittedShown_) FitViewsToWindow();
  // Ready before the user can ask for a print; a window never on a screen (a headless
  // command) makes it only when it prints.
  if (!printer_ && !testAttribute(Qt::WA_DontShowOnScreen))
    QTimer::singleShot(0, this, [this] { Printer(); });
}

QPrinter& TQXForm::Printer() {
  if (!printer_) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    SetUpSheetPrinter(*printer_);
    printer_->setDocName(QStringLiteral("VORN MAP: ") + windowTitle());
    mainMapControl_->Printer = printer_.get();
  }
  return *printer_;
}

QString TQXForm::DefaultPrintFile() const {
  QString folder = settings_ ? QString::fromStdString(settings_->PrintFolder()) : QString();
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  return QDir(folder).filePath(SafeFileName(windowTitle()) + QStringLiteral(".pdf"));
}

int TQXForm::PrintScale() const {
  if (printScale_) return *printScale_;
  return settings_ ? settings_->PrintScale() : 0;
}

void TQXForm::SetPrintScale(int scale, bool remember) {
  printScale_ = scale > 0 ? scale : 0;
  if (remember && settings_) settings_->SetPrintScale(*printScale_);
}

bool TQXForm::AskPrint() {
  TPrintScaleDialog dialog(this);
  dialog.SetScale(PrintScale());
  if (dialog.exec() != QDialog::Accepted) return false;
  SetPrintScale(dialog.Scale(), true);
  return true;
}

void TQXForm::SheetPrinted(const QPrinter& job) {
  QString text;
  if (job.outputFormat() == QPrinter::PdfFormat) {
    const QString file = QFileInfo(job.outputFileName()).absoluteFilePath();
    if (settings_) settings_->SetPrintFolder(QFileInfo(file).absolutePath().toStdString());
    // A job the printer setup meant for a printer went into a file: there is none.
    const bool noPrinter =
        !printer_ || printer_->outputFormat() != QPrinter::PdfFormat || printer_->outputFileName().isEmpty();
    text = noPrinter ? QString::fromUtf8(
                           "Принтера в системе нет, поэтому лист напечатан в файл %1 "
                           "(другой файл или принтер выбирают в «Настройке принтера»)")
                           .arg(QDir::toNativeSeparators(file))
                     : QString::fromUtf8("Лист напечатан в файл %1").arg(QDir::toNativeSeparators(file));
  } else {
    text = QString::fromUtf8("Лист отправлен на принтер «%1»").arg(job.printerName());
  }
  if (NoticeBox) {
    NoticeBox(text);
    return;
  }
  // A word, not a question: the box does not stop the work with the map.
  auto* box = new QMessageBox(QMessageBox::Information, ProductTitle(), text, QMessageBox::Ok, this);
  box->setObjectName("PrintedNotice");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

void TQXForm::PictureSaved(const QString& file) {
  const QString text = QString::fromUtf8("Рисунок сохранён в файл %1")
                           .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
  if (NoticeBox) {
    NoticeBox(text);
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Information, ProductTitle(), text, QMessageBox::Ok, this);
  box->setObjectName("PictureNotice");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

void TQXForm::PrintSetupClick() {
  QPrintDialog dialog(&Printer(), this);
  dialog.setWindowTitle(QString::fromUtf8("Настройка принтера"));
  // Qt would offer the job title as the file name, with its colon and dash, in the
  // home folder; a PDF goes by the map's name into the folder used last.
  if (printer_->outputFileName().isEmpty())
    if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
      field->setText(DefaultPrintFile());
  // Setting up prints nothing: the dialog's confirming button says so.
  const QString printText = QPrintDialog::tr("&Print").remove('&');
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->text().remove('&').compare(printText, Qt::CaseInsensitive) == 0)
      b->setText(QString::fromUtf8("ОК"));
  dialog.exec();
  Printer().setDocName(QStringLiteral("VORN MAP: ") + windowTitle());
}

void TQXForm::SetMainViewSize(int width, int height, bool exact) {
  QWidget* view = mainMapView_->Widget();
  if (exact) view->setFixedSize(width, height);
  ApplyLayout();
  const QSize extra = size() - view->size();
  resize(width + extra.width(), height + extra.height());
  ApplyLayout();
  CentreOnScreen();
}

void TQXForm::ApplyLayout() {
  // A hidden window gets its resize events only when shown, so its layouts do not
  // know of a new size yet. Outer first: a widget must have its size before its own
  // layout places its children, and a widget that places its children itself (the
  // notebook, the views) hears of its size by the resize event it is still owed.
  std::vector<QWidget*> pending{this};
  for (std::size_t i = 0; i < pending.size(); ++i) {
    QWidget* w = pending[i];
    if (w != this && !w->isVisible() && w->testAttribute(Qt::WA_PendingResizeEvent)) {
      QResizeEvent resized(w->size(), w->size());
      QCoreApplication::sendEvent(w, &resized);
    }
    if (QLayout* l = w->layout()) {
      l->invalidate();
      l->activate();
    }
    for (QObject* child : w->children()) {
      auto* cw = qobject_cast<QWidget*>(child);
      if (cw && !cw->isWindow()) pending.push_back(cw);
    }
  }
}

void TQXForm::CentreOnScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect r(pos(), size());
  r.moveCenter(screen->availableGeometry().center());
  move(r.topLeft());
}

double TQXForm::MainMetresPerPixel() const {
  const TMapView& v = *mainMapView_;
  return v.ScaleValid && v.Scale > 0 ? 1 / v.Scale : 0;
}

void TQXForm::MainMapControlViewChanged() {
  // The bar repaints with the map under it; a change of scale alone must not wait for that.
  scaleBar_->update();
  TBMPMap* overview = startup_->OverviewMap();
  if (!overview) return;
  const TMapView& main = *mainMapView_;
  overview->SetViewFrame(main.NorthMin, main.EastMin, main.NorthMax, main.EastMax);
}

void TQXForm::OverviewFollowsResize() {
  TBMPMap* overview = startup_ ? startup_->OverviewMap() : nullptr;
  if (!overview || !mainMapView_->ScaleValid) return;
  const TMapView& main = *mainMapView_;
  overview->FrameNorthMin = main.NorthMin;
  overview->FrameEastMin = main.EastMin;
  overview->FrameNorthMax = main.NorthMax;
  overview->FrameEastMax = main.EastMax;
  // Repainted when the window system gets to it: a resize may come in the middle of
  // showing the window, where painting now would run the event loop's input checks.
  if (TSurfaceWidget* w = mapView2_->Widget())
    w->InvalidateAll();
  else
    mapView2_->Redraw();
}

void TQXForm::OverviewMouseDown(int x, int y) {
  // Without a scale the overview has no world position to offer.
  if (!mapView2_->ScaleValid) return;
  const double north = mapView2_->RowToNorth(y);
  const double east = mapView2_->ColumnToEast(x);
  mainMapControl_->CenterAt(north, east, true);
  MainMapControlViewChanged();
}

void TQXForm::UpdateTitle() {
  setWindowTitle(ProductTitle() + QString::fromUtf8(" — ") +
                 QString::fromStdString(DataSetName(dataFolder_)));
}

QMessageBox* TQXForm::ShowLoadNotice() { return ShowNotice(startup_->LoadReport(), "LoadNotice"); }

QMessageBox* TQXForm::ShowSheetNotice() {
  // A paint polling for Escape runs the timers too: the box waits until no paint is on.
  if (InputHeld()) {
    QTimer::singleShot(0, this, [this] { ShowSheetNotice(); });
    return nullptr;
  }
  sheetNoticeQueued_ = false;
  return ShowNotice(startup_->SheetOpenReports().Take(), "SheetNotice");
}

void TQXForm::WatchSheetReports() {
  TSheetOpenReports& found = startup_->SheetOpenReports();
  // Not in the paint that opened the sheet: a box there would paint over a half-drawn map.
  found.OnFound = [this] {
    if (sheetNoticeQueued_) return;
    sheetNoticeQueued_ = true;
    QTimer::singleShot(0, this, [this] { ShowSheetNotice(); });
  };
  if (!found.Empty()) found.OnFound();
}

QMessageBox* TQXForm::ShowNotice(const TLoadReport& report, const char* name) {
  if (report.Empty()) return nullptr;
  auto* box = new QMessageBox(QMessageBox::Warning, ProductTitle(),
                              QString::fromStdString(LoadNoticeText(report, startup_->ProgramDir())),
                              QMessageBox::Ok, this);
  box->setObjectName(name);
  QString details;
  constexpr std::size_t kShown = 200;  // qxinfo lists them all
  for (std::size_t i = 0; i < report.Reports.size() && i < kShown; ++i)
    details += QString::fromStdString(DescribeDamage(report.Reports[i])) + '\n';
  if (report.Reports.size() > kShown)
    details += QString::fromUtf8("... и ещё %1\n").arg(report.Reports.size() - kShown);
  box->setDetailedText(details);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
  return box;
}

void TQXForm::BuildImport() {
  importFlow_ = new TImportFlow(*this);
  importFlow_->OnImported = [this](const std::string& folder) { OpenDataFolder(folder); };
  importFlow_->ErrorBox = [this](const QString& message) { ShowError(message); };
  fileMenu_->OnImport = [this](const std::vector<std::string>& sources) { importFlow_->Import(sources); };
  dropTarget_ = new TDropTarget(*this);
  dropTarget_->OnOpenFolder = [this](const std::string& folder) { OpenDataFolder(folder); };
  dropTarget_->OnImport = [this](const std::vector<std::string>& sources) { importFlow_->Import(sources); };
}

void TQXForm::ShowError(const QString& message) {
  if (ErrorBox)
    ErrorBox(message);
  else
    QMessageBox::critical(this, ProductTitle(), message);
}

bool TQXForm::OpenDataFolder(const std::string& folder) {
  RememberState();
  try {
    TDataSetSwitch change(startup_, *mainMapView_, *mapView2_, *mainMapControl_);
    // The city page lets go of the old index before it is freed.
    change.OnSwitched = [this] { cityPage1_->SetIndex(CityIndex(), startup_->ObjectNames()); };
    change.Open(folder);
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
    // A folder that has gone is not offered again; one that failed to load stays, its
    // files may be back next time.
    if (settings_ && !LooksLikeDataSet(folder)) settings_->RemoveRecentFolder(folder);
    return false;
  }
  dataFolder_ = startup_->ProgramDir();
  WatchSheetReports();
  ShowDataCredit();
  ShowMapCoordinates();
  // An area asked for at start-up belongs to the old data set.
  startArea_.reset();
  restoredView_.reset();
  UpdateTitle();
  ShowLoadNotice();
  if (settings_) settings_->AddRecentFolder(dataFolder_);
  ShowSavedArea();
  mainMapControl_->ViewChanged();
  return true;
}

bool TQXForm::ShowSavedArea() {
  if (!settings_) return false;
  RestoreHiddenClasses();
  const std::optional<TWorldArea> area = settings_->SavedArea(dataFolder_);
  const TMapView& v = *mainMapView_;
  if (!area || !AreaMeetsExtent(*area, v.FullNorthMin, v.FullEastMin, v.FullNorthMax, v.FullEastMax))
    return false;
  restoredView_ = TRestoredView{*area, settings_->SavedViewSize(dataFolder_).value_or(QSize())};
  ApplyRestoredView();
  return true;
}

void TQXForm::ApplyRestoredView() {
  if (!restoredView_) return;
  const TWorldArea a = AreaAtSize(restoredView_->Area, restoredView_->Pixels,
                                  QSize(mainMapView_->Width(), mainMapView_->Height()));
  startArea_ = std::array<double, 4>{a.North1, a.East1, a.North2, a.East2};
  mainMapView_->SetArea(a.North1, a.East1, a.North2, a.East2);
}

void TQXForm::RestoreHiddenClasses() {
  TClassify* classify = startup_->Classify();
  const std::optional<QStringList> hidden = settings_ ? settings_->HiddenClasses(dataFolder_) : std::nullopt;
  if (classify && hidden && HideOnly(*classify, *hidden)) mainMapView_->Redraw();
}

void TQXForm::RememberState() {
  if (!settings_) return;
  settings_->SetWindowGeometry(saveGeometry());
  const TMapView& v = *mainMapView_;
  if (v.ScaleValid && v.MapContainer)
    settings_->SetSavedView(dataFolder_, TWorldArea{v.NorthMin, v.EastMin, v.NorthMax, v.EastMax},
                            QSize(v.Width(), v.Height()));
  if (const TClassify* classify = startup_->Classify(); classify && classify->FilterSet)
    settings_->SetHiddenClasses(dataFolder_, HiddenClassKeys(*classify));
  if (const std::string problem = settings_->Sync(); !problem.empty())
    ShowError(QString::fromStdString(problem));
}

void TQXForm::ShowHelp() {
  if (!helpWindow_) helpWindow_ = new THelpWindow(this);
  helpWindow_->show();
  helpWindow_->raise();
  helpWindow_->activateWindow();
}

void TQXForm::SaveMainViewPicture(const std::string& file) { RenderMainView(*this, file); }

void TQXForm::closeEvent(QCloseEvent* e) {
  RememberState();
  QMainWindow::closeEvent(e);
}

void TQXForm::MainMapControlFindGoto(int dest) {
  notebook1_->SetPageIndex(0);
  // A shown object or city is looked at on the map: the arrow keys pan it instead of
  // scrolling the object text the new page gave the focus to. Stepping through the
  // found objects leaves the focus on the stepping buttons.
  if (dest >= 0 || dest == kFoundShow) mainMapView_->Widget()->setFocus();
}

void TQXForm::CloseMenu1Click() {
  bool agreed = false;
  if (ConfirmClose) {
    agreed = ConfirmClose();
  } else {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8("Подтверждение"),
                    QString::fromUtf8("Закрыть программу?"), QMessageBox::NoButton, this);
    QPushButton* yes = box.addButton(QString::fromUtf8("Да"), QMessageBox::YesRole);
    box.setDefaultButton(box.addButton(QString::fromUtf8("Нет"), QMessageBox::NoRole));
    box.setObjectName("ConfirmClose");
    WidenForTitle(box);
    box.exec();
    agreed = box.clickedButton() == yes;
  }
  if (agreed) close();
}

void TQXForm::PlaceWindow(const QByteArray& remembered) {
  std::vector<QRect> screens;
  for (QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
  if (!remembered.isEmpty() && restoreGeometry(remembered)) {
    const QRect g =
        windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen) ? normalGeometry() : geometry();
    if (SaneWindowGeometry(g, screens)) return;
    // Damaged or left on a screen that is gone: the defaults, not the damage, are
    // written back when the window closes.
    setWindowState(Qt::WindowNoState);
  }
  if (QScreen* screen = QGuiApplication::primaryScreen())
    setGeometry(FirstStartGeometry(screen->availableGeometry()));
}

void TQXForm::AboutBtnClick() { aboutBox_->exec(); }

QString TQXForm::DataCredit() const {
  return startup_ ? FromCp1251(qx::CreditLine(startup_->Credits())) : QString();
}

void TQXForm::ShowDataCredit() {
  const QString text = DataCreditText(DataCredit());
  creditLine_->SetText(text);
  aboutBox_->SetDataCredit(text);
}

bool TQXForm::InThisWindow(QObject* o) const {
  return o && o->isWidgetType() && static_cast<QWidget*>(o)->window() == this;
}

bool TQXForm::eventFilter(QObject* watched, QEvent* e) {
  // The user takes the map over: a resize now keeps the scale and the corner as always.
  if (restoredView_ && InThisWindow(watched) &&
      (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress || e->type() == QEvent::Wheel))
    restoredView_.reset();
  // A menu shortcut on an editing key (Ctrl+A "Все") must not take it from a text
  // field, whether or not the field itself claims it (a read-only text does not).
  if (e->type() == QEvent::ShortcutOverride && InThisWindow(watched) && IsTextField(focusWidget()) &&
      IsEditingKey(*static_cast<QKeyEvent*>(e))) {
    e->accept();
    return false;
  }
  if (redispatching_ || (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) ||
      !InThisWindow(watched))
    return QMainWindow::eventFilter(watched, e);
  auto* key = static_cast<QKeyEvent*>(e);
  // While a text field has the focus its editing keys are its own: Ctrl+A selects the
  // text instead of showing the whole map, "+" is typed instead of zooming. The other
  // keys (Ctrl+B, Ctrl+L, Esc, ...) still reach the map control first. Decided by the
  // focus, not the receiver, so that a key the field leaves is not previewed by the
  // parents it is passed on to.
  if (IsTextField(focusWidget()) && IsEditingKey(*key)) return QMainWindow::eventFilter(watched, e);
  if (mainMapControl_->PreviewKeyEvent(this, *key)) {
    key->accept();
    return true;
  }
  // Qt offers a key that the focused widget ignores to each of its parents in turn;
  // the map control must see it once. So the key goes on from here with the preview
  // switched off, and its journey ends with it.
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(redispatching_);
  QCoreApplication::sendEvent(watched, e);
  key->accept();
  return true;
}

}  // namespace qx
