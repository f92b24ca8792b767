#include "app/main_window.h"

#include <vector>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/about_box.h"
#include "app/city_page.h"
#include "app/data_folder.h"
#include "app/file_menu.h"
#include "app/help_window.h"
#include "app/map_credit.h"
#include "app/sheet_print.h"
#include "app/viewer.h"
#include "app/viewer_settings.h"
#include "control/control_panel.h"
#include "control/filter_dialog.h"
#include "control/map_control.h"
#include "control/object_container.h"
#include "control/status_output.h"
#include "mapdata/credit_file.h"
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
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      dataFolder_(startup_->ProgramDir()) {
  setObjectName("QXForm");
  // The about box belongs to this window, so that it opens over it and stays in front
  // of it. (The member still deletes it, before this window's own teardown.)
  aboutBox_->setParent(this, aboutBox_->windowFlags() | Qt::Dialog);
  // Every print job carries the window's caption in its title.
  connect(this, &QWidget::windowTitleChanged, this,
          [this](const QString& title) { printer_->setDocName(QStringLiteral("VORN MAP: ") + title); });
  UpdateTitle();
  BuildWidgets();
  WireComponents();

  resize(kDefaultWidth, kDefaultHeight);
  CentreOnScreen();
  // Key preview: every key typed in this window reaches the map control first.
  qApp->installEventFilter(this);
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
  side->addWidget(notebook1_, 1);

  notebook1_->Pages().Set(0, QString::fromUtf8("&1.Объект"));
  TVornTabPage* objectPage = notebook1_->Page(0);
  auto* objectLayout = new QVBoxLayout(objectPage);
  objectLayout->setContentsMargins(0, 0, 0, 0);
  objectLayout->setSpacing(0);
  objectContainer1_ = new TObjectContainer(objectPage);
  objectLayout->addWidget(objectContainer1_, 1);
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
  printSetup_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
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
    } catch (const std::exception& e) {
      ShowError(QString::fromUtf8(e.what()));
    }
  };
  fileMenu_->OnExit = [this] { close(); };

  popupMenu1_ = new QMenu(this);
  popupMenu1_->setObjectName("PopupMenu1");
  closeMenu1_ = popupMenu1_->addAction(QString::fromUtf8("Закрыть"));
  connect(closeMenu1_, &QAction::triggered, this, &QWidget::close);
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
  control.Printer = printer_.get();
  control.OnPrintError = [this](const std::string& message) { ShowError(QString::fromStdString(message)); };
  InstallSheetPrinting(control, [this] { return DataCredit(); });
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
}

void TQXForm::FormCreate(bool splash) {
  if (splash) aboutBox_->BeginSplash();
  try {
    startup_->Run(*mainMapView_, *mapView2_);
  } catch (...) {
    // The error box that follows must not hide behind the splash.
    if (splash) aboutBox_->EndSplash();
    throw;
  }
  loaded_ = true;
  cityPage1_->SetIndex(CityIndex());
  ShowDataCredit();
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
  startArea_ = std::array<double, 4>{north1, east1, north2, east2};
  mainMapView_->SetArea(north1, east1, north2, east2);
  mainMapControl_->ViewChanged();
}

void TQXForm::FitViewsToWindow() {
  fittedShown_ = true;
  ApplyLayout();
  TMapView& overview = *mapView2_;
  overview.SetArea(overview.FullNorthMin, overview.FullEastMin, overview.FullNorthMax, overview.FullEastMax);
  TMapView& main = *mainMapView_;
  if (startArea_) {
    const auto& a = *startArea_;
    main.SetArea(a[0], a[1], a[2], a[3]);
  } else {
    main.SetArea(main.FullNorthMin, main.FullEastMin, main.FullNorthMax, main.FullEastMax);
  }
  mainMapControl_->ViewChanged();
}

void TQXForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Loaded before it was shown, the views were fitted to the sizes the hidden window
  // promised; the shown window is the one that counts.
  if (loaded_ && !fittedShown_) FitViewsToWindow();
}

void TQXForm::PrintSetupClick() {
  QPrintDialog dialog(printer_.get(), this);
  dialog.setWindowTitle(QString::fromUtf8("Настройка принтера"));
  // Setting up prints nothing: the dialog's confirming button says so.
  const QString printText = QPrintDialog::tr("&Print").remove('&');
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->text().remove('&').compare(printText, Qt::CaseInsensitive) == 0) b->setText(QStringLiteral("OK"));
  dialog.exec();
  printer_->setDocName(QStringLiteral("VORN MAP: ") + windowTitle());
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

void TQXForm::MainMapControlViewChanged() {
  TBMPMap* overview = startup_->OverviewMap();
  if (!overview) return;
  const TMapView& main = *mainMapView_;
  overview->SetViewFrame(main.NorthMin, main.EastMin, main.NorthMax, main.EastMax);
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

QMessageBox* TQXForm::ShowLoadNotice() {
  const TLoadReport& report = startup_->LoadReport();
  if (report.Empty()) return nullptr;
  auto* box = new QMessageBox(QMessageBox::Warning, ProductTitle(),
                              QString::fromStdString(LoadNoticeText(report, startup_->ProgramDir())),
                              QMessageBox::Ok, this);
  box->setObjectName("LoadNotice");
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
    change.OnSwitched = [this] { cityPage1_->SetIndex(CityIndex()); };
    change.Open(folder);
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
    return false;
  }
  dataFolder_ = startup_->ProgramDir();
  ShowDataCredit();
  // An area asked for at start-up belongs to the old data set.
  startArea_.reset();
  UpdateTitle();
  ShowLoadNotice();
  if (settings_) settings_->AddRecentFolder(dataFolder_);
  ShowSavedArea();
  mainMapControl_->ViewChanged();
  return true;
}

bool TQXForm::ShowSavedArea() {
  if (!settings_) return false;
  const std::optional<TWorldArea> area = settings_->SavedArea(dataFolder_);
  const TMapView& v = *mainMapView_;
  if (!area || !AreaMeetsExtent(*area, v.FullNorthMin, v.FullEastMin, v.FullNorthMax, v.FullEastMax))
    return false;
  startArea_ = std::array<double, 4>{area->North1, area->East1, area->North2, area->East2};
  mainMapView_->SetArea(area->North1, area->East1, area->North2, area->East2);
  return true;
}

void TQXForm::RememberState() {
  if (!settings_) return;
  settings_->SetWindowGeometry(saveGeometry());
  const TMapView& v = *mainMapView_;
  if (v.ScaleValid && v.MapContainer)
    settings_->SetSavedArea(dataFolder_, TWorldArea{v.NorthMin, v.EastMin, v.NorthMax, v.EastMax});
  settings_->Sync();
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

void TQXForm::MainMapControlFindGoto(int) { notebook1_->SetPageIndex(0); }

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
  if (redispatching_ || (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) ||
      !InThisWindow(watched))
    return QMainWindow::eventFilter(watched, e);
  auto* key = static_cast<QKeyEvent*>(e);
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
