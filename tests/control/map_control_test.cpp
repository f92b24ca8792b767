/*
 * Drives a map control over a small generated map by its commands and by mouse events, and checks
 * the visible area, the history of earlier views and what is announced. A user command puts the
 * old area into the history, changes the area and announces it, first as a message to the linked
 * controls and then as an event. Plain zooming and quiet centring change the area alone, and a
 * wheel turn or a drag leaves a single history entry. Nothing can be saved until the view has a
 * scale, which setting an area provides. Filtering, printing and unlinking are checked for what
 * they leave behind in the view.
 */
#include "control/map_control.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPrinter>
#include <QWheelEvent>

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "classifier/classify.h"
#include "map_control_fixture.h"

namespace qx {
namespace {

using test::ControlFixture;
using test::kWorld;
using test::RecordingControl;

// Counts the announcements of a change: the message and the event, and checks
// that the event comes after the message.
struct AnnounceCounter {
  // The handler captures this counter, so the counter must be alive whenever the control announces
  // a view. A later counter on the same control replaces the handler.
  explicit AnnounceCounter(ControlFixture& f) {
    recorder.SetMapControl(&f.control);
    f.control.OnViewChanged = [this](TCustomMapControl&) {
      ++events;
      // The event count is raised first, so the n-th event must find n messages already in the
      // log. An event sent ahead of its message would find only n - 1.
      EXPECT_EQ(recorder.Count(MC_VIEWCHANGED), events) << "event before the message";
    };
  }
  int Messages() const { return recorder.Count(MC_VIEWCHANGED); }
  // Log and event count are cleared together, because the order check compares one with the other.
  void Reset() {
    recorder.log.clear();
    events = 0;
  }
  RecordingControl recorder;
  int events = 0;
};

// Compares with a tolerance, since areas come from repeated floating-point scaling; the text tells
// which step or table row failed.
void ExpectArea(const ControlFixture& f, const TView& v, const char* what) {
  EXPECT_NEAR(f.view.NorthMin, v.NorthMin, 1e-6) << what;
  EXPECT_NEAR(f.view.EastMin, v.EastMin, 1e-6) << what;
  EXPECT_NEAR(f.view.NorthMax, v.NorthMax, 1e-6) << what;
  EXPECT_NEAR(f.view.EastMax, v.EastMax, 1e-6) << what;
}

TEST(MapControlHistory, KeepsTheNewestViewsAndStepsBackThroughThem) {
  ControlFixture f;
  f.ShowSheet0();
  AnnounceCounter announce(f);
  ASSERT_EQ(f.control.MaxViewCount(), 25);
  // 26 views: 0..25 metres east of the start. The 26th save drops the first.
  std::vector<TView> shown;
  // Each pass notes the area and then moves the centre 10 metres east, saving the area just noted.
  // So shown[i] is centred on east 500 + 10i, and 26 saves into 25 places leave shown[1] to
  // shown[25].
  for (int i = 0; i < 26; ++i) {
    shown.push_back(f.Area());
    f.control.CenterAt(500, 500 + 10 * (i + 1), true);
  }
  ASSERT_EQ(f.control.History().size(), 25u);
  EXPECT_EQ(f.control.History().front(), shown[1]);
  EXPECT_EQ(f.control.History().back(), shown[25]);

  announce.Reset();
  // The newest entry comes back first. The view now stands 10 metres east of shown[25], so the
  // first step back reaches shown[25] and the 25th reaches shown[1], which empties the history.
  for (int i = 25; i >= 1; --i) {
    f.control.GoBack();
    ExpectArea(f, shown[std::size_t(i)], "going back");
  }
  EXPECT_EQ(announce.Messages(), 25);
  EXPECT_TRUE(f.control.History().empty());
  // Nothing left to return to: no change and no announcement.
  const TView before = f.Area();
  // An empty history must leave the area alone and stay silent; the counts remain at the 25 of the
  // loop above.
  f.control.GoBack();
  ExpectArea(f, before, "empty history");
  EXPECT_EQ(announce.Messages(), 25);
  EXPECT_EQ(announce.events, 25);
}

TEST(MapControlHistory, LoweredCapacityShrinksOneViewPerSave) {
  ControlFixture f;
  f.ShowSheet0();
  // Saving the same area five times gives five entries: equal views are not merged.
  for (int i = 0; i < 5; ++i) f.control.SaveView();
  f.control.SetMaxViewCount(2);
  EXPECT_EQ(f.control.History().size(), 5u);  // not trimmed at once
  // With 5 entries and a capacity of 2, a save still adds its view while the size stays 5, so
  // lowering the capacity never cuts the history down to 2 here.
  f.control.SaveView();
  EXPECT_EQ(f.control.History().size(), 5u);
  f.control.SaveView();
  EXPECT_EQ(f.control.History().size(), 5u);

  // A negative capacity becomes 0, and with 0 a zoom runs without leaving an entry.
  f.control.SetMaxViewCount(-3);
  EXPECT_EQ(f.control.MaxViewCount(), 0);
  ControlFixture g;
  g.ShowSheet0();
  g.control.SetMaxViewCount(0);
  g.control.ZoomIn();
  EXPECT_TRUE(g.control.History().empty());
}

TEST(MapControlHistory, NothingIsSavedBeforeTheViewHasAScale) {
  ControlFixture f;
  // The fixture sets a window size but no area, so there is no scale yet. Both the direct save and
  // the one belonging to the zoom must then be skipped.
  ASSERT_FALSE(f.view.ScaleValid);
  f.control.SaveView();
  f.control.ZoomIn();
  EXPECT_TRUE(f.control.History().empty());
}

TEST(MapControlZoom, StepsByZoomStepAndStopsAtViewLimit) {
  ControlFixture f;
  f.ShowSheet0();
  // A limit of 100 metres instead of the fixture's 10 is reached after a few zooms.
  f.view.ViewLimit = 100;
  f.control.ZoomIn();
  EXPECT_NEAR(f.view.NorthExtent, 600, 1e-6);
  EXPECT_NEAR(f.view.EastExtent, 600, 1e-6);
  EXPECT_NEAR(f.view.NorthMin, 200, 1e-6);  // the centre stays
  // Zooming in multiplies the extent by 0.6 and zooming out by 1.4, so the two don't cancel: 1000
  // becomes 600, then 840.
  f.control.ZoomOut();
  EXPECT_NEAR(f.view.NorthExtent, 840, 1e-6);

  // 840 * 0.6^n: 504, 302.4, 181.44, 108.864, then ViewLimit widens 65.3 to 100.
  int zooms = 0;
  // The bound of 20 ends the loop even if the extent never comes down to the limit.
  while (f.view.NorthExtent > f.view.ViewLimit && zooms < 20) {
    f.control.ZoomIn();
    ++zooms;
  }
  EXPECT_EQ(zooms, 5);
  EXPECT_NEAR(f.view.NorthExtent, 100, 1e-6);
  const TView atLimit = f.Area();
  const std::size_t saved = f.control.History().size();
  AnnounceCounter announce(f);
  f.control.ZoomIn();
  f.control.ZoomIn();
  ExpectArea(f, atLimit, "below the limit");
  // Each declined zoom still counts as a command.
  EXPECT_EQ(f.control.History().size(), saved + 2);
  EXPECT_EQ(announce.Messages(), 2);
  // Zooming out is always possible.
  f.control.ZoomOut();
  EXPECT_NEAR(f.view.NorthExtent, 140, 1e-6);
}

TEST(MapControlPan, MovesByStepKindAndDirection) {
  // Two sheets side by side: the map spans east 0..2000, north 0..1000.
  ControlFixture f({{}, {}});
  ASSERT_DOUBLE_EQ(f.view.FullEastMax, 2 * kWorld);
  // The start area is 200 metres each way, so a quarter step is 50 and a whole view 200. An edge
  // step brings the area's side to the map's side: eastwards 600 becomes 2000, a shift of 1400.
  struct Case {
    int directions, kind;
    double dNorth, dEast;  // from the start area north 400..600, east 400..600
    const char* what;
  } cases[] = {
      {kPanWest, kStepQuarter, 0, -50, "west a quarter"},
      {kPanNorth, kStepQuarter, 50, 0, "north a quarter"},
      {kPanEast, kStepQuarter, 0, 50, "east a quarter"},
      {kPanSouth, kStepQuarter, -50, 0, "south a quarter"},
      {kPanNorth | kPanEast, kStepView, 200, 200, "north-east a whole view"},
      {kPanSouth | kPanWest, kStepView, -200, -200, "south-west a whole view"},
      {kPanWest, kStepEdge, 0, -400, "to the west edge"},
      {kPanNorth, kStepEdge, 400, 0, "to the north edge"},
      {kPanEast, kStepEdge, 0, 1400, "to the east edge"},
      {kPanSouth, kStepEdge, -400, 0, "to the south edge"},
      {kPanWest | kPanEast, kStepQuarter, 0, 0, "opposite directions cancel"},
      {kPanWest, 4, 0, 0, "an unknown step kind"},
      {0, kStepView, 0, 0, "no direction"},
  };
  for (const Case& c : cases) {
    // Every case starts from the same area, set before the new counter is linked and the history
    // size is read, so only the pan itself is measured.
    f.view.SetArea(400, 400, 600, 600);
    AnnounceCounter announce(f);
    const std::size_t saved = f.control.History().size();
    f.control.Pan(c.directions, c.kind);
    ExpectArea(f, TView(400 + c.dNorth, 400 + c.dEast, 600 + c.dNorth, 600 + c.dEast), c.what);
    // Rows that don't move the area, such as opposite directions, still count as one command with
    // one entry and one announcement.
    EXPECT_EQ(f.control.History().size(), saved + 1) << c.what;
    EXPECT_EQ(announce.Messages(), 1) << c.what;
    EXPECT_EQ(announce.events, 1) << c.what;
  }
}

TEST(MapControlPan, QuarterStepScrollsWhileWholeViewRepaints) {
  ControlFixture f;
  f.view.SetArea(400, 400, 600, 600);
  // Linked after the area is set, so painting for that change is not in the log.
  RecordingControl recorder;
  recorder.SetMapControl(&f.control);
  f.control.Pan(kPanEast, kStepQuarter);
  EXPECT_EQ(recorder.Count(MC_PAINTBEGIN), 0);  // the picture moved; only a strip is due
  EXPECT_TRUE(f.view.Surface().HasInvalid());
  // A step of a whole view leaves no overlap with the old picture, so there is nothing to scroll
  // and the map is painted anew. The quarter step moved it by 50 metres, 25 of 100 columns, and
  // kept the rest.
  f.control.Pan(kPanEast, kStepView);
  EXPECT_EQ(recorder.Count(MC_PAINTBEGIN), 1);
}

TEST(MapControlCommands, WholeMapCentreAndRectangle) {
  ControlFixture f({{}, {}});
  f.view.SetArea(400, 400, 600, 600);
  AnnounceCounter announce(f);

  f.control.ShowWholeMap();
  // 1000 x 2000 metres in a square window: the north extent widens to 2000.
  ExpectArea(f, TView(-500, 0, 1500, 2000), "whole map");

  f.control.ShowRect(250, 800, 150, 700);  // corners in any order
  ExpectArea(f, TView(150, 700, 250, 800), "rectangle");

  // Pixel (75, 25) of the window showing north 150..250, east 700..800.
  f.MoveTo(75, 25);
  // Uses the position of the last mouse move. At one metre per pixel, column 75 is east 775 and
  // row 25 is north 225, which become the centre of an area of unchanged size.
  f.control.CenterOnCursor();
  ExpectArea(f, TView(175, 725, 275, 825), "centred on the cursor");
  EXPECT_EQ(f.control.History().size(), 3u);
  EXPECT_EQ(announce.Messages(), 3);

  // Centring without remembering: neither saved nor announced.
  f.control.CenterAt(0, 0, false);
  ExpectArea(f, TView(-50, -50, 50, 50), "centred quietly");
  EXPECT_EQ(f.control.History().size(), 3u);
  EXPECT_EQ(announce.Messages(), 3);
  // Zoom by itself is a building block: no history, no announcement.
  f.control.Zoom(0.5);
  // The factor divides the extent: 100 / 0.5 = 200, so values below 1 zoom out.
  EXPECT_NEAR(f.view.NorthExtent, 200, 1e-6);
  EXPECT_EQ(f.control.History().size(), 3u);
  EXPECT_EQ(announce.Messages(), 3);
  EXPECT_EQ(announce.events, 3);
}

TEST(MapControlCommands, WithoutAViewNothingHappens) {
  TMapControl control;
  RecordingControl recorder;
  recorder.SetMapControl(&control);
  int events = 0;
  control.OnViewChanged = [&](TCustomMapControl&) { ++events; };
  // Each command has to notice the absent view before using it; the test passes if none of them
  // fails, saves or announces anything.
  control.ZoomIn();
  control.ZoomOut();
  control.Zoom(0.3);
  control.Pan(kPanWest, kStepQuarter);
  control.ShowWholeMap();
  control.GoBack();
  control.CenterAt(1, 2, true);
  control.CenterOnCursor();
  control.ShowRect(0, 0, 10, 10);
  control.WheelZoom(2, 5, 5);
  control.ExecuteFilter();
  control.Print();
  control.LocateObjects();
  control.SelectFound(-6);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(recorder.Count(MC_VIEWCHANGED), 0);
  EXPECT_TRUE(control.History().empty());
}

TEST(MapControlWheel, ZoomsAroundThePointerAndAnnouncesEachStep) {
  ControlFixture f;
  f.ShowSheet0();
  AnnounceCounter announce(f);
  // Pixel (20, 70): east 200, north 300.
  f.control.ViewMouseWheel(2 * kWheelNotch, 20, 70);
  // Two notches apply 0.6 twice, giving 360 metres, and the ground under pixel (20, 70) must stay
  // there. Each notch is announced on its own.
  EXPECT_NEAR(f.view.NorthExtent, 1000 * 0.6 * 0.6, 1e-6);
  EXPECT_NEAR(f.view.ColumnToEast(20), 200, 1e-6);
  EXPECT_NEAR(f.view.RowToNorth(70), 300, 1e-6);
  EXPECT_EQ(announce.Messages(), 2);
  // Both notches came at once: one view to go back to.
  EXPECT_EQ(f.control.History().size(), 1u);
  f.control.GoBack();
  EXPECT_NEAR(f.view.NorthExtent, 1000, 1e-6);
  f.control.ViewMouseWheel(kWheelNotch, 20, 70);

  // Half notches of a fine wheel add up; backwards zooms out.
  f.control.ViewMouseWheel(-kWheelNotch / 2, 20, 70);
  // Half a notch changes nothing yet; the remainder is kept, and the second half completes one
  // step out, 600 * 1.4 = 840.
  EXPECT_NEAR(f.view.NorthExtent, 600, 1e-6);
  f.control.ViewMouseWheel(-kWheelNotch / 2, 20, 70);
  EXPECT_NEAR(f.view.NorthExtent, 840, 1e-6);
  EXPECT_NEAR(f.view.ColumnToEast(20), 200, 1e-6);
}

TEST(MapControlWheel, StopsAtViewLimitWithThePointStill) {
  ControlFixture f;
  f.ShowSheet0();
  f.view.ViewLimit = 500;
  f.control.WheelZoom(3, 90, 10);  // east 900, north 900
  // 1000 -> 600 -> limited to 500 -> declined.
  EXPECT_NEAR(f.view.NorthExtent, 500, 1e-6);
  // The step cut short by the limit must also scale around the pointer. At 5 metres per pixel,
  // column 90 lies 450 metres from the west side, so the area starts at east 450.
  EXPECT_NEAR(f.view.ColumnToEast(90), 900, 1e-6);
  EXPECT_NEAR(f.view.RowToNorth(10), 900, 1e-6);
  EXPECT_EQ(f.control.History().size(), 1u);
}

TEST(MapControlWheel, WheelEventsOfTheViewWindowArrive) {
  ControlFixture f;
  QWidget parent;
  f.view.CreateWidget(&parent);
  f.control.SetMapView(&f.view);  // the window exists now
  f.ShowSheet0();
  // Carries one notch of vertical turn at the middle of the window. sendEvent delivers it before
  // returning, so the area can be checked at once.
  QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, kWheelNotch), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(f.view.Widget(), &e);
  EXPECT_NEAR(f.view.NorthExtent, 600, 1e-6);
}

TEST(MapControlWheel, LeavesAGestureOfALinkedControlAlone) {
  ControlFixture f;
  f.ShowSheet0();
  // The flag stands for a linked control in the middle of a mouse gesture; the wheel must then
  // neither zoom nor save a view.
  f.control.SetCaptureFlag(true);
  f.control.ViewMouseWheel(kWheelNotch, 50, 50);
  EXPECT_NEAR(f.view.NorthExtent, 1000, 1e-6);
  EXPECT_TRUE(f.control.History().empty());
}

TEST(MapControlMiddleDrag, PansWithThePointerAsOneCommand) {
  ControlFixture f;
  f.ShowSheet0();
  AnnounceCounter announce(f);
  // At 10 metres per pixel, 10 pixels right shift the area 100 metres west and 20 pixels down
  // shift it 200 metres north. Both moves belong to one drag, hence one entry and one
  // announcement.
  f.control.ViewMouseDown(mbMiddle, ssMiddle, 50, 50);
  f.control.ViewMouseMove(ssMiddle, 55, 60);
  f.control.ViewMouseMove(ssMiddle, 60, 70);
  f.control.ViewMouseUp(mbMiddle, 0, 60, 70);
  // Dragged 10 pixels right and 20 down: the map moved with the pointer.
  ExpectArea(f, TView(200, -100, 1200, 900), "after the drag");
  EXPECT_EQ(f.control.History().size(), 1u);
  EXPECT_EQ(announce.Messages(), 1);
  // The linked controls still saw the buttons.
  EXPECT_EQ(announce.recorder.Count(MC_MOUSEDOWN), 1);
  EXPECT_EQ(announce.recorder.Count(MC_MOUSEUP), 1);

  // A middle click without moving and a left drag change nothing.
  announce.Reset();
  f.control.ViewMouseDown(mbMiddle, ssMiddle, 50, 50);
  f.control.ViewMouseUp(mbMiddle, 0, 50, 50);
  f.control.ViewMouseDown(mbLeft, ssLeft, 50, 50);
  f.control.ViewMouseMove(ssLeft, 70, 70);
  f.control.ViewMouseUp(mbLeft, 0, 70, 70);
  ExpectArea(f, TView(200, -100, 1200, 900), "no pan");
  EXPECT_EQ(f.control.History().size(), 1u);
  EXPECT_EQ(announce.Messages(), 0);
}

TEST(MapControlFilter, OffersTheSheetClassifierAndRedrawsOnOk) {
  ControlFixture f;
  f.ShowSheet0();  // the paint leaves sheet 0 current
  ASSERT_NE(f.view.CurrentMap, nullptr);
  RecordingControl recorder;
  recorder.SetMapControl(&f.control);

  TClassify* offered = nullptr;
  int dialogs = 0;
  bool ok = false;
  // The handler gets the classifier pointer by reference, so it can look at the proposed one, as
  // here, or replace it.
  f.control.OnGetFilterClassify = [&](TClassify*& c) { offered = c; };
  f.control.FilterDialog = [&](TClassify&) {
    ++dialogs;
    return ok;
  };
  f.control.ExecuteFilter();
  EXPECT_EQ(offered, f.view.CurrentMap->Classify);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(recorder.Count(MC_PAINTBEGIN), 0);  // cancelled: no redraw
  ok = true;
  f.control.ExecuteFilter();
  EXPECT_EQ(recorder.Count(MC_PAINTBEGIN), 1);

  // Clearing the pointer means there is nothing to filter, so the dialog is not opened and its
  // count stays at 2.
  f.control.OnGetFilterClassify = [](TClassify*& c) { c = nullptr; };
  f.control.ExecuteFilter();
  EXPECT_EQ(dialogs, 2);
}

TEST(MapControlPrint, DrawsIntoTheFrameTheHandlerChooses) {
  ControlFixture f({{test::Line({{0, 500}, {1000, 500}})}});
  f.ShowSheet0();
  const TView area = f.Area();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(f.dir.file("sheet.pdf")));

  TRect page, frame;
  std::vector<std::string> calls;
  f.control.OnGetPrintRect = [&](TRect& r) {
    calls.push_back("rect");
    page = r;
    // Shrinks the offered page to a frame of 1000 x 500 dots, set in by 100 from the left and the
    // top.
    r = TRect{r.Left + 100, r.Top + 100, r.Left + 1100, r.Top + 600};
    frame = r;
  };
  f.control.OnPrint = [&] {
    calls.push_back("decoration");
    // The page is whole again for the decoration.
    EXPECT_EQ(f.view.Canvas()->Origin(), QPoint(0, 0));
  };
  f.control.PrintTo(printer);
  // The frame is asked for once before the map is drawn, and the decoration is called once after
  // it.
  EXPECT_EQ(calls, (std::vector<std::string>{"rect", "decoration"}));
  EXPECT_FALSE(page.IsEmpty());
  // Dots per inch divided by 2.54 gives dots per centimetre, rounded to a whole number.
  EXPECT_EQ(f.control.PrintDotsPerCm, std::lround(printer.logicalDpiX() / 2.54));
  EXPECT_GT(std::filesystem::file_size(f.dir.file("sheet.pdf")), 0u);
  ExpectArea(f, area, "the screen view after printing");
}

TEST(MapControlPrint, AnEmptyContainerPrintsNothing) {
  test::TempDir dir;
  TMapContainer container;
  TMapView view;
  view.MapContainer = &container;
  TMapControl control;
  control.SetMapView(&view);
  bool asked = false;
  control.OnGetPrintRect = [&](TRect&) { asked = true; };
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir.file("none.pdf")));
  control.PrintTo(printer);
  // The emptiness is noticed before the handler is asked and before a job starts, so no output
  // file appears either.
  EXPECT_FALSE(asked);
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.pdf")));
  control.SetMapView(nullptr);
}

TEST(MapControlPrint, AFailingJobIsPassedOnAndTheNextOneWorks) {
  ControlFixture f;
  f.ShowSheet0();
  const TView area = f.Area();
  // Throws from the decoration step, while the job is still open, so PrintTo has to tidy up and
  // let the exception through.
  f.control.OnPrint = [] { throw std::runtime_error("out of paper"); };
  {
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(f.dir.file("failed.pdf")));
    EXPECT_THROW(f.control.PrintTo(printer), std::runtime_error);
  }
  ExpectArea(f, area, "after the failed job");
  // The view must draw on its own surface again; a pointer left on the printer's canvas would
  // outlive the job.
  EXPECT_EQ(f.view.Canvas(), &f.view.Surface().Canvas());  // no longer the printer's
  bool decorated = false;
  f.control.OnPrint = [&] { decorated = true; };
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(f.dir.file("second.pdf")));
  f.control.PrintTo(printer);
  EXPECT_TRUE(decorated);
  EXPECT_GT(std::filesystem::file_size(f.dir.file("second.pdf")), 0u);
}

TEST(MapControlPrint, APrinterThatCannotStartIsReported) {
  ControlFixture f;
  f.ShowSheet0();
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  // The directories don't exist, so the PDF file can't be created and the job can't start.
  const std::string file = f.dir.file("no/such/dir/sheet.pdf");
  printer.setOutputFileName(QString::fromStdString(file));
  try {
    f.control.PrintTo(printer);
    // Reached only if PrintTo returns normally. The exception is caught by hand because its text
    // must name the output file.
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
  }
  // The print command hands the failure to the application instead of dropping it.
  std::string reported;
  f.control.Printer = &printer;
  f.control.OnPrintError = [&](const std::string& message) { reported = message; };
  // Unlike PrintTo, this command doesn't throw: it uses the printer set in the control and passes
  // the error text to the handler.
  f.control.Print();
  EXPECT_NE(reported.find(file), std::string::npos) << reported;
  // The printer is a local declared after the fixture and is destroyed first, so the control must
  // not keep its address.
  f.control.Printer = nullptr;
}

TEST(MapControlView, UnlinkingTheViewReleasesItsEvents) {
  ControlFixture f;
  // Shows that the handlers were set by linking, so that finding them empty later means something.
  EXPECT_TRUE(bool(f.view.OnMouseDown));
  EXPECT_TRUE(bool(f.view.OnBeforePaint));
  EXPECT_TRUE(bool(f.view.OnMouseLeave));
  f.control.SetMapView(nullptr);
  EXPECT_FALSE(bool(f.view.OnMouseDown));
  EXPECT_FALSE(bool(f.view.OnMouseMove));
  EXPECT_FALSE(bool(f.view.OnMouseUp));
  EXPECT_FALSE(bool(f.view.OnBeforePaint));
  EXPECT_FALSE(bool(f.view.OnAfterPaint));
  EXPECT_FALSE(bool(f.view.OnMouseLeave));
  {
    // Goes out of scope while still linked. Its destructor has to clear the view's handlers, which
    // would otherwise call into a destroyed control.
    TMapControl other;
    other.SetMapView(&f.view);
  }
  // A control going away unhooks the view it drove.
  EXPECT_FALSE(bool(f.view.OnMouseDown));
}

}  // namespace
}  // namespace qx
