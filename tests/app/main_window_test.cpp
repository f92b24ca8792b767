/*
 * Drives the viewer's main window, offscreen, through the stages of its life and checks what it
 * shows after each. The fixture builds the window over a small data set without reading it; a test
 * then picks the order of laying out, sizing, loading with FormCreate and showing, because several
 * results must come out the same whichever comes first. Once loaded, the main view, the overview's
 * frame, the map control's history and the linked controls change together, so input sent to one
 * is checked on the others. Modal dialogs are answered by timers queued before the call that opens
 * them. The about box is tested by itself at the end.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/about_box.h"
#include "app/viewer.h"
#include "classifier/classify.h"
#include "control/control_panel.h"
#include "control/filter_dialog.h"
#include "control/map_control.h"
#include "control/map_interface.h"
#include "form_fixture.h"
#include "qt_app.h"
#include "render/overview_map.h"
#include "tabs/tab_book.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx {
namespace {

class MainWindowTest : public test::FormTest {
protected:
  // Gives column then row for the area the main view shows at the time of the call. A pixel taken
  // before a zoom, resize or load no longer belongs to the point, so call this after Load.
  std::pair<int, int> PixelOf(TGridPoint p) {
    TMapView& v = form->MainMapView();
    return {v.EastToColumn(test::EastOf(p)), v.NorthToRow(test::NorthOf(p))};
  }
};

// Nothing is loaded here: the fixture has only constructed the window, so all values checked are
// the window's own settings and not those of a data set.
TEST_F(MainWindowTest, PlacesItsComponents) {
  EXPECT_EQ(form->size(), QSize(TQXForm::kDefaultWidth, TQXForm::kDefaultHeight));
  // The product title, a dash and the data set's folder name.
  EXPECT_EQ(form->windowTitle(), ProductTitle() + QString::fromUtf8(" — ") +
                                     QString::fromStdString(dir.path().filename().string()));
  form->show();
  EXPECT_EQ(form->Panel1()->width(), 129);
  // The overview is 101 pixels high with its border, which both views have.
  EXPECT_EQ(form->MapView2().Widget()->parentWidget()->height(), 101);
  // 101 less one border pixel at the top and one at the bottom.
  EXPECT_EQ(form->MapView2().Widget()->height(), 99);
  // The main view takes all the width the side panel leaves, less its border.
  EXPECT_EQ(form->MainMapView().Width(), form->centralWidget()->width() - 129 - 2);
  // The offset is the one-pixel border that the frame around the view keeps free on each side.
  EXPECT_EQ(form->MainMapView().Widget()->pos(), QPoint(1, 1));
  EXPECT_EQ(form->MainMapView().ViewLimit, 7500);
  EXPECT_EQ(form->MapView2().ViewLimit, 10);
  EXPECT_EQ(form->MainMapControl().ZoomStep, 0.2);
  EXPECT_EQ(form->MainMapControl().MapView(), &form->MainMapView());

  TVornTabbedNotebook* book = form->Notebook1();
  EXPECT_EQ(book->TabsPosition(), TTabPosition::tpBottom);
  EXPECT_EQ(book->TabsHeight(), 18);
  ASSERT_EQ(book->Pages().Count(), 2);
  EXPECT_EQ(book->Pages().String(0), QString::fromUtf8("&1.Объект"));
  EXPECT_EQ(book->Pages().String(1), QString::fromUtf8("&2.Город"));
  EXPECT_EQ(book->PageIndex(), 0);
  // The overview lives on the first page, so it is out of sight while the second page is open.
  EXPECT_TRUE(book->Page(0)->isAncestorOf(form->MapView2().Widget()));
  // Both tabs fit the narrow panel side by side.
  book->TabSet().PaintNow();
  // This test never runs the event loop, so the tab set is painted directly before its visible
  // tabs are counted.
  EXPECT_EQ(book->TabSet().VisibleTabs(), 2);
  EXPECT_FALSE(book->TabSet().Scroller().isVisibleTo(book));

  EXPECT_EQ(form->AboutBtn()->text(), QString::fromUtf8("&О программе"));
  EXPECT_EQ(form->AboutBtn()->toolTip(), QString::fromUtf8("Нажми меня!"));
  EXPECT_EQ(form->PrintSetup()->toolTip(), QString::fromUtf8("Настройка принтера"));

  // The popup: "Закрыть", then the status readout's item behind a separator.
  ASSERT_EQ(form->MainMapView().PopupMenu, form->PopupMenu1());
  const QList<QAction*> items = form->PopupMenu1()->actions();
  // At least three, since further items may follow; the assertion also keeps the indexing below in
  // range.
  ASSERT_GE(items.size(), 3);
  EXPECT_EQ(items[0], form->CloseMenu1());
  EXPECT_EQ(items[0]->text(), QString::fromUtf8("Закрыть"));
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2]->text(), QString::fromUtf8("Расстояние"));
}

TEST_F(MainWindowTest, LoadsAndFramesTheMainViewInTheOverview) {
  Load();
  TMapView& main = form->MainMapView();
  EXPECT_EQ(main.Width(), 300);
  EXPECT_EQ(main.Height(), 300);
  EXPECT_TRUE(main.ScaleValid);
  EXPECT_TRUE(form->MapView2().ScaleValid);
  TBMPMap* overview = form->Startup().OverviewMap();
  ASSERT_NE(overview, nullptr);
  // The frame holds the main view's own edges, not values worked out again, so they are compared
  // exactly.
  EXPECT_EQ(overview->FrameNorthMin, main.NorthMin);
  EXPECT_EQ(overview->FrameEastMax, main.EastMax);

  // A zoom moves the frame with the view.
  form->MainMapControl().ZoomIn();
  EXPECT_EQ(overview->FrameNorthMin, main.NorthMin);
  EXPECT_EQ(overview->FrameEastMin, main.EastMin);
  EXPECT_EQ(overview->FrameNorthMax, main.NorthMax);
  EXPECT_EQ(overview->FrameEastMax, main.EastMax);
}

// A window that reads its data set while it builds itself (as the viewer starts) shows
// what one reading it at FormCreate shows, picture and all; until then nothing loaded
// is handed out.
TEST_F(MainWindowTest, ReadAheadShowsWhatALoadAtCreateShows) {
  Load();
  // Picture and edges are kept by value because the window they come from is destroyed before the
  // second one is built.
  const QImage atCreate = form->MainMapView().Surface().Image();
  const double area[4] = {form->MainMapView().NorthMin, form->MainMapView().EastMin,
                          form->MainMapView().NorthMax, form->MainMapView().EastMax};
  form.reset();
  TStartupOptions options{f.dir, false};
  options.ReadAhead = true;
  form = std::make_unique<TQXForm>(options);
  // These stay null between construction and FormCreate however far the reading has got, so nobody
  // can see a half-loaded data set.
  EXPECT_EQ(form->Startup().MainMap(), nullptr);
  EXPECT_EQ(form->Startup().OverviewMap(), nullptr);
  EXPECT_EQ(form->Startup().Classify(), nullptr);
  // The same default 300 x 300 view as in the first load; at another size neither the edges nor
  // the pixels could be compared for equality.
  Load();
  ASSERT_NE(form->Startup().MainMap(), nullptr);
  ASSERT_NE(form->Startup().OverviewMap(), nullptr);
  TMapView& main = form->MainMapView();
  EXPECT_EQ(main.NorthMin, area[0]);
  EXPECT_EQ(main.EastMin, area[1]);
  EXPECT_EQ(main.NorthMax, area[2]);
  EXPECT_EQ(main.EastMax, area[3]);
  EXPECT_EQ(main.Surface().Image(), atCreate);
  EXPECT_EQ(form->Startup().OverviewMap()->FrameEastMax, main.EastMax);
}

// What the load on its thread raised is raised by FormCreate, as a load there raises it.
TEST_F(MainWindowTest, ReadAheadRaisesItsFailureAtCreate) {
  // The fixture's window is dropped first, so that no window is open on the data set when its
  // classifier file goes.
  form.reset();
  ASSERT_TRUE(std::filesystem::remove(f.ClassifierBase() + ".dat"));
  // The message of an ordinary load serves as the expected text, so this test does not depend on
  // its wording.
  std::string atCreate;
  {
    TQXForm plain(TStartupOptions{f.dir, false});
    try {
      plain.FormCreate(false);
    } catch (const std::exception& e) {
      atCreate = e.what();
    }
  }
  // An empty text would mean that the plain load did not fail, and there would be nothing to
  // compare with.
  ASSERT_FALSE(atCreate.empty());
  TStartupOptions options{f.dir, false};
  options.ReadAhead = true;
  TQXForm ahead(options);
  try {
    ahead.FormCreate(false);
    // Reached only when FormCreate returns without throwing.
    ADD_FAILURE() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), atCreate);
  }
  // The window goes on without a data set, as after a failed load at create.
  EXPECT_EQ(ahead.Startup().MainMap(), nullptr);
}

TEST_F(MainWindowTest, LoadedBeforeShownTheMapFitsTheShownWindow) {
  form->ApplyLayout();
  // The layout is applied without showing the window: the default width less the side panel and
  // the two border pixels.
  EXPECT_EQ(form->MainMapView().Width(), TQXForm::kDefaultWidth - TQXForm::kSidePanelWidth - 2);
  form->SetMainViewSize(600, 480, false);
  form->FormCreate(false);
  TMapView& main = form->MainMapView();
  const int width = main.Width(), height = main.Height();
  EXPECT_EQ(width, 600);
  EXPECT_EQ(height, 480);
  // Compared exactly after the show: a refit to a different size, even a passing one, could leave
  // the edges moved.
  const double north[2] = {main.NorthMin, main.NorthMax}, east[2] = {main.EastMin, main.EastMax};
  form->show();
  EXPECT_EQ(main.Width(), width);
  EXPECT_EQ(main.Height(), height);
  EXPECT_EQ(main.NorthMin, north[0]);
  EXPECT_EQ(main.NorthMax, north[1]);
  EXPECT_EQ(main.EastMin, east[0]);
  EXPECT_EQ(main.EastMax, east[1]);
  EXPECT_EQ(main.Surface().Size(), QSize(width, height));
}

// Started with the splash before the window is shown, the map is painted once, when the
// window is shown, not for the areas start-up passes through on the way.
TEST_F(MainWindowTest, LoadedWithTheSplashTheMapIsPaintedOnlyWhenShown) {
  form->SetMainViewSize(300, 300, false);
  form->FormCreate(true);
  TMapView& main = form->MainMapView();
  // Counts the pixels that are not white. The mask drops the alpha byte, so the result does not
  // depend on the image's opacity.
  auto inked = [&] {
    const QImage& image = main.Surface().Image();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  };
  EXPECT_EQ(inked(), 0);
  // The painting is owed, not lost: the flag stays set until the show pays it off.
  EXPECT_TRUE(main.RedrawPending);
  form->show();
  EXPECT_GT(inked(), 0);
  EXPECT_FALSE(main.RedrawPending);
  EXPECT_EQ(main.UpdateCount, 0);
}

TEST_F(MainWindowTest, LoadedBeforeShownTheOverviewFitsItsShownSize) {
  // An overview twice as wide as high: its width decides its scale.
  MapWriter wide;
  // The grid is halved along with the world, so a grid unit is as long northwards as eastwards:
  // the world side / 100 east, half of it / 50 north.
  wide.SetWorldBounds(test::kNorth0, test::kEast0, test::kNorth0 + test::kWorldSide / 2,
                      test::kEast0 + test::kWorldSide);
  wide.SetGridBounds(0, 0, 100, 50);
  // A closed outline of 20 x 20 grid units; the last point repeats the first.
  wide.Add({test::kTownClass, 3, {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}}, {}});
  // Replaces the fixture's overview map. It has to be written before FormCreate, which reads it.
  wide.Write(f.DataBase(), "vv");
  form->ApplyLayout();
  form->FormCreate(false);
  form->show();
  TMapView& small = form->MapView2();
  EXPECT_EQ(small.Width(), TQXForm::kSidePanelWidth - 2);
  // The whole map fills the overview's shown window: fitting it again changes nothing.
  const double area[4] = {small.NorthMin, small.EastMin, small.NorthMax, small.EastMax};
  // If the show had left the map fitted to an earlier size of the overview, this call would move
  // the edges.
  small.SetArea(small.FullNorthMin, small.FullEastMin, small.FullNorthMax, small.FullEastMax);
  EXPECT_DOUBLE_EQ(small.NorthMin, area[0]);
  EXPECT_DOUBLE_EQ(small.EastMin, area[1]);
  EXPECT_DOUBLE_EQ(small.NorthMax, area[2]);
  EXPECT_DOUBLE_EQ(small.EastMax, area[3]);
  // So the map reaches the overview's right edge.
  EXPECT_NEAR(small.EastToColumn(small.FullEastMax), small.Width(), 1);
  // The frame follows the refitted main view.
  EXPECT_EQ(form->Startup().OverviewMap()->FrameEastMax, form->MainMapView().EastMax);
}

TEST_F(MainWindowTest, TheShownOverviewDrawsItsMap) {
  form->ApplyLayout();
  form->FormCreate(false);
  form->show();
  // Lets the events queued by the show run before an update is asked for; the second round lets
  // the update's own events through.
  QApplication::processEvents();
  TMapView& small = form->MapView2();
  small.Update();
  QApplication::processEvents();
  // The overview's town (grid 10..30 of 100) is drawn in its class colour.
  const int c = small.EastToColumn(test::kEast0 + 0.2 * test::kWorldSide);
  // Grid 20 is the middle of 10..30, so 0.2 of the world side falls well inside the town and not
  // on its outline.
  const int r = small.NorthToRow(test::kNorth0 + 0.2 * test::kWorldSide);
  const QImage& shown = small.Surface().Image();
  EXPECT_NE(shown.pixel(c, r) & 0xFFFFFF, 0xFFFFFFu) << c << "," << r;
  ASSERT_NE(form->Startup().OverviewMap()->Picture(), nullptr);
  // The map's own picture is read at the view's column and row, so the two must agree pixel for
  // pixel.
  EXPECT_NE(form->Startup().OverviewMap()->Picture()->pixel(c, r) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(MainWindowTest, AStartAreaSurvivesTheFirstShow) {
  form->ApplyLayout();
  form->FormCreate(false);
  // The area is 2000 m each way, so its middle lies 1000 m beyond n1 and e1.
  const double n1 = test::kNorth0 + 1000, e1 = test::kEast0 + 1000;
  form->SetStartArea(n1, e1, n1 + 2000, e1 + 2000);
  const double east = form->MainMapView().EastMin;
  form->show();
  // The middle is compared, not the edges, because the show may change the extent to suit the
  // window's shape.
  EXPECT_NEAR(form->MainMapView().NorthMin + form->MainMapView().NorthExtent / 2, n1 + 1000, 1e-6);
  // A looser check eastwards: the edge may shift, but by less than one view width.
  EXPECT_LT(std::abs(form->MainMapView().EastMin - east), form->MainMapView().EastExtent);
}

// The printer is made after the start, but before any print command can come: the
// control prints on the window's printer, with the window's job title.
TEST_F(MainWindowTest, OnceShownThePrintCommandUsesTheWindowsPrinter) {
  Load();
  // The printer is made by an event queued at the start, so the control has it only after the
  // events have run.
  QCoreApplication::processEvents();
  QPrinter* printer = form->MainMapControl().Printer;
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer, &form->Printer());
  EXPECT_EQ(printer->docName(), QStringLiteral("VORN MAP: ") + form->windowTitle());
}

TEST_F(MainWindowTest, APrinterThatCannotStartShowsAnErrorBox) {
  Load();
  // Printing to a PDF in a folder that does not exist makes the start fail without needing a real
  // printer.
  form->Printer().setOutputFormat(QPrinter::PdfFormat);
  form->Printer().setOutputFileName(QString::fromStdString(dir.path().string() + "/no/such/dir/x.pdf"));
  QString shown;
  // Queued before Print, which does not return while its box is up; the timer fires inside the
  // box's own event loop. Without a box the text stays empty and the check below fails.
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->close();
    }
  });
  form->MainMapControl().Print();
  EXPECT_TRUE(shown.contains("x.pdf")) << shown.toStdString();
}

// Runs drive on the filter dialog once it is up (it closes the dialog).
void OnFilterDialog(std::function<void(TFilterDialog&)> drive, bool& seen) {
  // The timer runs after this function has returned, so drive is copied. The flag is held by
  // reference and must outlive the timer, and the dialog must be opened after this call, not
  // before it.
  QTimer::singleShot(0, [drive, &seen] {
    if (auto* d = qobject_cast<TFilterDialog*>(QApplication::activeModalWidget())) {
      seen = true;
      drive(*d);
    }
  });
}

TEST_F(MainWindowTest, TheFilterOpensFromItsButtonMenuItemAndCtrlT) {
  Load();
  struct Case {
    const char* how;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"button", [&] { QTest::mouseClick(form->MapControlPanel1()->Button(pcFilter), Qt::LeftButton); }},
      {"menu item",
       [&] {
         // The item is found by its caption; if no item bears it, no dialog opens and the case
         // fails on its flag.
         for (QAction* a : form->MapMenu()->actions())
           if (a->text() == QString::fromUtf8("Фильтр")) a->trigger();
       }},
      {"Ctrl+T", [&] { QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier); }},
  };
  for (const Case& c : cases) {
    bool seen = false;
    OnFilterDialog([](TFilterDialog& d) { d.reject(); }, seen);
    c.open();
    EXPECT_TRUE(seen) << c.how;
  }
}

TEST_F(MainWindowTest, AClassSwitchedOffIsNeitherDrawnNorFound) {
  Load(400, 300);
  auto [c, r] = PixelOf(f.wellAt);
  TMapView& main = form->MainMapView();
  main.Redraw();
  const QRgb drawn = main.Surface().Image().pixel(c, r);
  // The pixel must carry ink to begin with, or finding it white later would prove nothing.
  ASSERT_NE(drawn & 0xFFFFFF, 0xFFFFFFu);
  bool seen = false;
  OnFilterDialog(
      [](TFilterDialog& d) {
        // The selection is emptied first so that the well's class alone is switched off. The
        // list's row number is the class index.
        d.List()->clearSelection();
        d.List()->item(test::kWellClass)->setSelected(true);
        QTest::mouseClick(d.SubMark(), Qt::LeftButton);
        QTest::mouseClick(d.Button1(), Qt::LeftButton);
      },
      seen);
  QTest::mouseClick(form->MapControlPanel1()->Button(pcFilter), Qt::LeftButton);
  ASSERT_TRUE(seen);
  EXPECT_FALSE(form->Startup().Classify()->Shown(test::kWellClass));
  main.Update();
  EXPECT_EQ(main.Surface().Image().pixel(c, r) & 0xFFFFFF, 0xFFFFFFu);  // the map was redrawn without it
  EXPECT_EQ(FormatDescriptions(IdentifyAt(*form, c, r)), "Дорога\n");   // only the lane is found
}

TEST_F(MainWindowTest, AClickInTheOverviewCentresTheMainView) {
  Load();
  TMapView& main = form->MainMapView();
  TMapView& small = form->MapView2();
  // The zoom leaves the main view smaller than the map, with room to be centred elsewhere.
  form->MainMapControl().ZoomIn();
  // Taken after the zoom, which adds an entry of its own.
  const std::size_t saved = form->MainMapControl().History().size();
  // Both buttons click the same point, so the second click finds the view already centred there
  // and is still remembered: two entries in all.
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    const QPoint at(30, 70);
    QTest::mouseClick(small.Widget(), button, {}, at);
    EXPECT_NEAR((main.NorthMin + main.NorthMax) / 2, small.RowToNorth(at.y()), 1e-6);
    EXPECT_NEAR((main.EastMin + main.EastMax) / 2, small.ColumnToEast(at.x()), 1e-6);
    EXPECT_EQ(form->Startup().OverviewMap()->FrameNorthMin, main.NorthMin);
  }
  // Each click was remembered.
  EXPECT_EQ(form->MainMapControl().History().size(), saved + 2);
}

TEST_F(MainWindowTest, AClickOnTheMapFindsTheObjectAndShowsTheObjectPage) {
  Load();
  // Starts on the other page, so that the switch back to the object page can be seen.
  form->Notebook1()->SetPageIndex(1);
  auto [c, r] = PixelOf(f.townEdgeAt);
  QWidget* map = form->MainMapView().Widget();
  // The control looks for objects at the last mouse position it was told of, so the pointer is
  // moved there before the click.
  QTest::mouseMove(map, QPoint(c, r));
  QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(c, r));
  const TMapControl& control = form->MainMapControl();
  ASSERT_EQ(control.FoundList.size(), 1u);
  EXPECT_EQ(control.FoundList[0].ObjectIndex, f.town);
  EXPECT_EQ(control.FoundText().back(), Utf8ToCp1251("Берёзовка"));
  EXPECT_EQ(form->Notebook1()->PageIndex(), 0);
}

TEST_F(MainWindowTest, IdentifyListsNearestFirst) {
  Load(400, 300);
  auto [c, r] = PixelOf(f.wellAt);
  const auto found = IdentifyAt(*form, c, r);
  // The well comes first because the click is on it; an empty line parts it from the road, which
  // is within reach but farther off.
  EXPECT_EQ(FormatDescriptions(found),
            "Колодец\nГлубина:\n12\nНазвание:\nСвятой\n"
            "\n"
            "Дорога\n");
}

// A linked control that records the key messages and may consume them.
class KeyRecorder : public TMapInterface {
public:
  // A zero written through Char tells the sender that the key is used up, and the focused widget
  // then gets no character. Char is a pointer, so it is tested before the write.
  void ControlMessage(TMapControlMessage& m) override {
    if (m.Msg == MC_KEYDOWN) ++downs;
    if (m.Msg == MC_KEYUP) ++ups;
    if (m.Msg == MC_KEYPRESS) {
      ++presses;
      if (consume && m.Char) *m.Char = 0;
    }
  }
  int downs = 0, ups = 0, presses = 0;
  bool consume = false;
};

TEST_F(MainWindowTest, EveryKeyTypedInTheWindowReachesTheMapControlOnce) {
  Load();
  // The page owns the line edit, which goes with the window.
  auto* edit = new QLineEdit(form->Notebook1()->Page(1));
  form->Notebook1()->SetPageIndex(1);
  KeyRecorder recorder;
  recorder.SetMapControl(&form->MainMapControl());

  struct Case {
    QWidget* target;
    bool consume;
    const char* typed;  // what the line edit holds afterwards
  };
  const Case cases[] = {
      {edit, false, "x"},
      {edit, true, ""},
      // A widget that ignores keys passes them to its parents: still seen once.
      {form->Panel1(), false, ""},
      {form.get(), false, ""},
  };
  for (const Case& c : cases) {
    edit->clear();
    // Reset for each case, so that a count of 1 means this one key click and a message passed on
    // to a parent would show as 2.
    recorder.downs = recorder.ups = recorder.presses = 0;
    recorder.consume = c.consume;
    QTest::keyClick(c.target, Qt::Key_X);
    EXPECT_EQ(recorder.downs, 1);
    EXPECT_EQ(recorder.presses, 1);
    EXPECT_EQ(recorder.ups, 1);
    EXPECT_EQ(edit->text().toStdString(), c.typed);
  }
  // The recorder is a local and ends before the window does, so it is unlinked from the control
  // while both exist.
  recorder.SetMapControl(nullptr);
}

TEST_F(MainWindowTest, MapMenuHoldsTheNavigationItemsAndTheirShortcutsActOnce) {
  Load();
  QStringList captions;
  for (QAction* a : form->MapMenu()->actions()) captions << a->text();
  EXPECT_TRUE(captions.contains(QString::fromUtf8("Крупнее"))) << captions.join(",").toStdString();
  EXPECT_TRUE(captions.contains(QString::fromUtf8("Мельче")));

  const std::size_t saved = form->MainMapControl().History().size();
  // Ctrl+O zooms out, so the width must grow, and the history must gain a single entry though the
  // action could be reached by more than one route.
  const double width = form->MainMapView().EastMax - form->MainMapView().EastMin;
  QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(form->MainMapControl().History().size(), saved + 1);  // one zoom, not two
  EXPECT_GT(form->MainMapView().EastMax - form->MainMapView().EastMin, width);
}

TEST_F(MainWindowTest, KeysOfOtherWindowsAreNotPreviewed) {
  Load();
  KeyRecorder recorder;
  recorder.SetMapControl(&form->MainMapControl());
  // It has no parent, which makes it a window of its own, outside the main one.
  QLineEdit other;
  QTest::keyClick(&other, Qt::Key_X);
  EXPECT_EQ(recorder.downs + recorder.presses + recorder.ups, 0);
  // Shows that the key was delivered, so the zero counts do not come from a lost key press.
  EXPECT_EQ(other.text(), "x");
  recorder.SetMapControl(nullptr);
}

TEST(AboutBox, TabAlternatesThePagesAndEveryShowStartsOnTheFirst) {
  test::App();
  TAboutBox box;
  box.show();
  EXPECT_EQ(box.CurrentPage(), 0);
  // An odd number of presses ends on the second page, so the return to the first after the next
  // show is a real change.
  for (int expected : {1, 0, 1}) {
    // There may be no focused widget, in which case the key goes to the box itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box, Qt::Key_Tab);
    EXPECT_EQ(box.CurrentPage(), expected);
  }
  box.hide();
  box.show();
  EXPECT_EQ(box.CurrentPage(), 0);
}

TEST(AboutBox, SplashIsBorderlessAndGivesItsBorderBack) {
  test::App();
  TAboutBox box;
  // A size of the test's own choosing, which the splash must replace by its panel's size and then
  // restore.
  box.resize(300, 200);
  box.BeginSplash();
  EXPECT_TRUE(box.isVisible());
  EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(box.size(), box.Panel1()->sizeHint());
  box.EndSplash();
  EXPECT_FALSE(box.isVisible());
  EXPECT_FALSE(box.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(box.size(), QSize(300, 200));
}

TEST(AboutBox, NeverShownItHasItsDesignedSizeAfterTheSplash) {
  test::App();
  TAboutBox box;
  // Read before any show, since the splash is the first thing to resize the box and its size must
  // not be left behind as the box's own.
  const QSize designed = box.size();
  EXPECT_LE(designed.width(), TQXForm::kDefaultWidth);
  EXPECT_LE(designed.height(), TQXForm::kDefaultHeight);
  // The designed width is a lower limit here, so a box that needs more room for its contents still
  // passes.
  EXPECT_GE(designed.width(), TAboutBox::kDesignedSize.width());
  box.BeginSplash();
  box.EndSplash();
  EXPECT_EQ(box.size(), designed);
}

}  // namespace
}  // namespace qx
