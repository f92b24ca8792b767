#include "control/status_output.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

#include "map_control_fixture.h"

namespace qx {
namespace {

using test::ControlFixture;

class SpyControl : public TMapControl {
public:
  using TMapControl::TMapControl;
  void LocateObjects() override { ++locates; }
  int locates = 0;
};

// Sheet 0 fills the 100 x 100 window: column c is east 10c, row r is north
// 1000 - 10r. The readout is linked and has put its item into the view's popup.
struct OutputFixture {
  OutputFixture() {
    QLocale::setDefault(QLocale::c());
    f.control.SetMapView(nullptr);
    spy.SetMapView(&f.view);
    popup.addAction(QStringLiteral("Закрыть"));
    f.view.PopupMenu = &popup;
    f.ShowSheet0();
    f.view.Redraw();
    out.SetMapControl(&spy);
    out.CreateWindow();
  }
  ~OutputFixture() {
    out.SetMapControl(nullptr);
    spy.SetMapView(nullptr);
  }

  void Move(int x, int y, TShiftState shift = 0) { spy.ViewMouseMove(shift, x, y); }
  void Click(int x, int y) {
    Move(x, y);
    spy.ViewMouseDown(mbLeft, ssLeft, x, y);
    spy.ViewMouseUp(mbLeft, 0, x, y);
  }
  void Drag(int x0, int y0, int x1, int y1) {
    Move(x0, y0);
    spy.ViewMouseDown(mbLeft, ssLeft, x0, y0);
    Move(x1, y1, ssLeft);
    spy.ViewMouseUp(mbLeft, 0, x1, y1);
  }
  // Types a character in the main form; true when a receiver consumed it.
  bool Type(char ch) {
    char key = ch;
    spy.FormKeyPress(nullptr, key);
    return key == 0;
  }
  QString Text(int label) const { return out.LabelText(label); }
  QImage Picture() { return f.view.Surface().Image().copy(); }
  TColor Pixel(int x, int y) { return FromQRgb(f.view.Surface().Image().pixel(x, y)); }

  ControlFixture f;
  SpyControl spy;
  QMenu popup;
  TMapControlOutput out;
};

TEST(StatusOutput, ShowsWorldCoordinatesAndScaleWithTheSystemSeparator) {
  struct Row {
    QLocale locale;
    const char* coords;
    const char* scale;
  };
  const Row rows[] = {
      {QLocale::c(), "(600.0;250.0)", "1 : 37795"},
      {QLocale(QLocale::Russian, QLocale::Russia), "(600,0;250,0)", "1 : 37795"},
  };
  for (const Row& row : rows) {
    OutputFixture o;
    QLocale::setDefault(row.locale);
    o.spy.ShowWholeMap();  // announces the view: 10 m per pixel at 96 dpi
    o.Move(25, 40);
    EXPECT_EQ(o.Text(TMapControlOutput::kCoordLabel), QString::fromUtf8(row.coords));
    EXPECT_EQ(o.Text(TMapControlOutput::kScaleLabel), QString::fromUtf8(row.scale));
    // Leaving the view shows its centre (column 50, row 50), the scale stays.
    o.spy.ViewMouseLeave();
    EXPECT_EQ(o.Text(TMapControlOutput::kCoordLabel),
              QString::fromUtf8(row.locale == QLocale::c() ? "(500.0;500.0)" : "(500,0;500,0)"));
    EXPECT_EQ(o.Text(TMapControlOutput::kScaleLabel), QString::fromUtf8(row.scale));
    QLocale::setDefault(QLocale::c());
  }
}

TEST(StatusOutput, TheReadoutFollowsAZoomUnderAStillPointer) {
  struct Zoom {
    const char* how;
    void (*run)(SpyControl&);
  };
  const Zoom zooms[] = {
      {"key or button", [](SpyControl& c) { c.ZoomIn(); }},
      {"wheel", [](SpyControl& c) { c.ViewMouseWheel(kWheelNotch, 90, 90); }},
  };
  for (const Zoom& z : zooms) {
    OutputFixture o;
    o.spy.ShowWholeMap();
    o.Move(25, 40);
    const QString before = o.Text(TMapControlOutput::kCoordLabel);
    z.run(o.spy);
    const QString after = o.Text(TMapControlOutput::kCoordLabel);
    EXPECT_NE(after, before) << z.how;
    TMapView& v = o.f.view;
    const QString expected = QStringLiteral("(") + QString::number(v.RowToNorth(40), 'f', 1) +
                             QStringLiteral(";") + QString::number(v.ColumnToEast(25), 'f', 1) +
                             QStringLiteral(")");
    EXPECT_EQ(after, expected) << z.how;
    // With the pointer outside the view the readout follows the view's centre.
    o.spy.ViewMouseLeave();
    z.run(o.spy);
    const QString centre = QStringLiteral("(") + QString::number(v.RowToNorth(50), 'f', 1) +
                           QStringLiteral(";") + QString::number(v.ColumnToEast(50), 'f', 1) +
                           QStringLiteral(")");
    EXPECT_EQ(o.Text(TMapControlOutput::kCoordLabel), centre) << z.how;
  }
}

TEST(StatusOutput, CoordinateLineIsCutTo45Characters) {
  OutputFixture o;
  o.f.view.SetArea(1e20, 1e20, 1e20 + 1e6, 1e20 + 1e6);
  ASSERT_TRUE(o.f.view.ScaleValid);
  o.Move(10, 10);
  EXPECT_EQ(o.Text(TMapControlOutput::kCoordLabel).size(), 45);
  EXPECT_TRUE(o.Text(TMapControlOutput::kCoordLabel).startsWith(QStringLiteral("(1000")));
}

TEST(StatusOutput, WithoutAValidScaleNothingReactsAndNothingIsDrawn) {
  SpyControl spy;
  TMapView view;
  spy.SetMapView(&view);
  TMapControlOutput out;
  out.SetMapControl(&spy);
  spy.ViewMouseMove(0, 10, 10);
  spy.ViewMouseDown(mbLeft, ssLeft, 10, 10);
  EXPECT_EQ(out.OutputMode(), omIdle);
  spy.ViewMouseUp(mbLeft, 0, 10, 10);
  EXPECT_EQ(spy.locates, 0);
  char key = 12;
  spy.FormKeyPress(nullptr, key);
  EXPECT_EQ(out.OutputMode(), omIdle);
  EXPECT_EQ(spy.CaptureFlag(), 0);
  EXPECT_TRUE(out.LabelText(TMapControlOutput::kCoordLabel).isEmpty());
  out.SetMapControl(nullptr);
  spy.SetMapView(nullptr);
}

TEST(SheetIndexText, NamesTheSquareAndTheSheetUnderThePoint) {
  struct Row {
    double north, east;
    const char* text;
  };
  const Row rows[] = {
      {5250, 12100, "+ 5  +12   9"},   // row 1, column 0
      {-100, -1900, "- 1  - 2   1"},   // the north-west sheet of its square
      {999.9, 999.9, "+ 0  + 0   4"},  // the north-east sheet
      {250.0, 750.0, "+ 0  + 0  12"},
      {2000, 0, "+ 2  + 0  13"},  // halves go to the even square
      // On an upper edge whose square index rounds down, the point stays in
      // that square's last row and column instead of a seventeenth sheet.
      {1000, 1000, "+ 0  + 0   4"},
      {3000, 500, "+ 2  + 0   3"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(SheetIndexText(row.north, row.east), row.text) << row.north << ", " << row.east;
}

TEST(StatusOutput, SheetLineFollowsTheMouseWhenSwitchedOn) {
  OutputFixture o;
  const int oneLine = QFontMetrics(o.out.font()).height();
  EXPECT_EQ(o.out.height(), 2 * oneLine + 2);
  o.Move(10, 10);
  EXPECT_TRUE(o.Text(TMapControlOutput::kSheetLabel).isEmpty());
  o.out.SetPlanshet(true);
  EXPECT_EQ(o.out.height(), 3 * oneLine + 2);
  // North 1000 - 10 * 75 = 250, east 10 * 75 = 750.
  o.Move(75, 75);
  EXPECT_EQ(o.Text(TMapControlOutput::kSheetLabel), QStringLiteral("+ 0  + 0  12"));
  // Away from the map the sheet is the view centre's (north 500, east 500).
  o.spy.ViewMouseLeave();
  EXPECT_EQ(o.Text(TMapControlOutput::kSheetLabel), QStringLiteral("+ 0  + 0   7"));
}

TEST(StatusOutput, ShortDragIdentifiesLongDragZoomsIntoTheFrame) {
  struct Row {
    int dx, dy;
    bool zooms;
  };
  const Row rows[] = {
      {0, 0, false},  {2, 2, false}, {3, 2, false},  {2, 3, false},   {50, 1, false},
      {1, 50, false}, {3, 3, true},  {-3, -3, true}, {40, -20, true},
  };
  for (const Row& row : rows) {
    OutputFixture o;
    const TView before = o.f.Area();
    const QImage picture = o.Picture();
    const std::size_t history = o.spy.History().size();
    const int x0 = 50, y0 = 50, x1 = x0 + row.dx, y1 = y0 + row.dy;
    o.Move(x0, y0);
    o.spy.ViewMouseDown(mbLeft, ssLeft, x0, y0);
    EXPECT_EQ(o.out.OutputMode(), omFrame);
    EXPECT_EQ(o.spy.CaptureFlag(), 1);
    o.Move(x1, y1, ssLeft);
    if (row.dx != 0 && row.dy != 0) {
      EXPECT_EQ(o.Pixel(std::min(x0, x1), std::min(y0, y1)), clBlack) << "frame corner";
    }
    o.spy.ViewMouseUp(mbLeft, 0, x1, y1);
    EXPECT_EQ(o.out.OutputMode(), omIdle);
    EXPECT_EQ(o.spy.CaptureFlag(), 0);
    const std::string what = std::to_string(row.dx) + " x " + std::to_string(row.dy);
    if (row.zooms) {
      EXPECT_EQ(o.spy.locates, 0) << what;
      EXPECT_EQ(o.spy.History().size(), history + 1) << what;
      // The frame's centre is the new view's centre.
      EXPECT_NEAR((o.f.view.NorthMin + o.f.view.NorthMax) / 2, 1000 - 10 * (y0 + y1) / 2.0, 1e-6) << what;
      EXPECT_NEAR((o.f.view.EastMin + o.f.view.EastMax) / 2, 10 * (x0 + x1) / 2.0, 1e-6) << what;
      EXPECT_LT(o.f.view.EastMax - o.f.view.EastMin, 1000) << what;
    } else {
      EXPECT_EQ(o.spy.locates, 1) << what;
      EXPECT_TRUE(o.f.Area() == before) << what;
      // The frame drawn during the drag is gone again.
      EXPECT_EQ(o.Picture(), picture) << what;
    }
  }
}

TEST(StatusOutput, CtrlWithTheRightButtonCentresTheMap) {
  OutputFixture o;
  o.Move(20, 30);
  o.spy.ViewMouseDown(mbRight, ssRight | ssCtrl, 20, 30);
  o.spy.ViewMouseUp(mbRight, ssCtrl, 20, 30);
  EXPECT_NEAR((o.f.view.NorthMin + o.f.view.NorthMax) / 2, 700, 1e-6);
  EXPECT_NEAR((o.f.view.EastMin + o.f.view.EastMax) / 2, 200, 1e-6);
  EXPECT_EQ(o.spy.locates, 0);
  // Without Ctrl the right button leaves the view alone.
  const TView before = o.f.Area();
  o.Move(60, 60);
  o.spy.ViewMouseUp(mbRight, 0, 60, 60);
  EXPECT_TRUE(o.f.Area() == before);
}

TEST(StatusOutput, MeasuresThePolylineInMetres) {
  OutputFixture o;
  ASSERT_TRUE(o.Type(12));  // Ctrl+L
  ASSERT_EQ(o.out.OutputMode(), omMeasure);
  EXPECT_EQ(o.spy.CaptureFlag(), 1);
  const int oneLine = QFontMetrics(o.out.font()).height();
  // The lengths stand on the map (its measuring overlay): the panel keeps its place.
  EXPECT_EQ(o.out.height(), 2 * oneLine + 2);
  ASSERT_TRUE(o.out.MeasureItem());
  EXPECT_TRUE(o.out.MeasureItem()->isChecked());
  EXPECT_TRUE(o.out.MeasureItem()->isEnabled());
  // Vertices at (north, east) 500/500, 500/530, 540/530: 30 m east, then 40 m north.
  o.Click(50, 50);
  o.Click(53, 50);
  o.Click(53, 46);
  EXPECT_EQ(o.out.PointCount(), 3);
  EXPECT_FLOAT_EQ(o.out.Length(), 70.0f);
  o.Move(53, 46);
  EXPECT_EQ(o.Text(TMapControlOutput::kFixedLabel), QString::fromUtf8("70.0 м"));
  EXPECT_EQ(o.Text(TMapControlOutput::kRunningLabel), QString::fromUtf8("70.0 м"));
  // The rubber band to north 580, east 560 adds 50 m.
  o.Move(56, 42);
  EXPECT_EQ(o.Text(TMapControlOutput::kRunningLabel), QString::fromUtf8("120.0 м"));
  EXPECT_EQ(o.Text(TMapControlOutput::kFixedLabel), QString::fromUtf8("70.0 м"));
  // Backspace takes back the last vertex.
  EXPECT_TRUE(o.Type(8));
  EXPECT_EQ(o.out.PointCount(), 2);
  EXPECT_FLOAT_EQ(o.out.Length(), 30.0f);
  // Esc ends measuring.
  EXPECT_TRUE(o.Type(27));
  EXPECT_EQ(o.out.OutputMode(), omIdle);
  EXPECT_EQ(o.out.PointCount(), 0);
  EXPECT_EQ(o.spy.CaptureFlag(), 0);
  EXPECT_FALSE(o.out.MeasureItem()->isChecked());
  EXPECT_EQ(o.out.height(), 2 * oneLine + 2);
  EXPECT_EQ(o.spy.locates, 0) << "a click while measuring does not identify";
}

TEST(StatusOutput, KeysAreConsumedOnlyWhenTheyAct) {
  enum Setup { kIdle, kMeasuringEmpty, kMeasuringTwo, kFraming };
  struct Row {
    Setup setup;
    char key;
    bool consumed;
    TOutputMode mode;
    int points;
    const char* what;
  };
  const Row rows[] = {
      {kIdle, 8, false, omIdle, 0, "Backspace without a vertex reaches the focused control"},
      {kMeasuringEmpty, 8, false, omMeasure, 0, "Backspace while measuring without a vertex"},
      {kMeasuringTwo, 8, true, omMeasure, 1, "Backspace removes a vertex"},
      {kIdle, 27, false, omIdle, 0, "Esc outside measuring"},
      {kMeasuringTwo, 27, true, omIdle, 0, "Esc stops measuring"},
      {kIdle, 12, true, omMeasure, 0, "Ctrl+L starts"},
      {kMeasuringTwo, 12, true, omIdle, 0, "Ctrl+L stops"},
      {kFraming, 12, true, omFrame, 0, "Ctrl+L during a frame drag does nothing"},
      {kMeasuringTwo, 'x', false, omMeasure, 2, "other keys pass"},
  };
  for (const Row& row : rows) {
    OutputFixture o;
    if (row.setup == kMeasuringEmpty || row.setup == kMeasuringTwo) o.out.ToggleMeasure();
    if (row.setup == kMeasuringTwo) {
      o.Click(10, 10);
      o.Click(20, 20);
    }
    if (row.setup == kFraming) {
      o.Move(10, 10);
      o.spy.ViewMouseDown(mbLeft, ssLeft, 10, 10);
    }
    EXPECT_EQ(o.Type(row.key), row.consumed) << row.what;
    EXPECT_EQ(o.out.OutputMode(), row.mode) << row.what;
    EXPECT_EQ(o.out.PointCount(), row.points) << row.what;
  }
}

TEST(StatusOutput, DestroyedWhileMeasuringGivesBackTheMouse) {
  OutputFixture o;
  auto second = std::make_unique<TMapControlOutput>();
  second->SetMapControl(&o.spy);
  second->ToggleMeasure();
  ASSERT_EQ(o.spy.CaptureFlag(), 1);
  second.reset();
  EXPECT_EQ(o.spy.CaptureFlag(), 0);
  // The other readout can start its own tools again.
  o.out.ToggleMeasure();
  EXPECT_EQ(o.out.OutputMode(), omMeasure);
}

TEST(StatusOutput, PolylineHoldsAtMost99Vertices) {
  OutputFixture o;
  o.out.ToggleMeasure();
  for (int i = 0; i < 100; ++i) o.Click(10 + i % 80, 10 + (i / 80) * 10);
  EXPECT_EQ(o.out.PointCount(), TMapControlOutput::kMaxPoints);
}

TEST(StatusOutput, MeasuringFigureLeavesThePictureAsItFoundIt) {
  struct Row {
    const char* what;
    std::function<void(OutputFixture&)> middle;
  };
  const Row rows[] = {
      {"plain", [](OutputFixture&) {}},
      {"Backspace", [](OutputFixture& o) { o.Type(8); }},
      {"leave and come back",
       [](OutputFixture& o) {
         o.spy.ViewMouseLeave();
         o.Move(70, 20);
       }},
      {"Esc typed with the mouse outside", [](OutputFixture& o) { o.spy.ViewMouseLeave(); }},
  };
  for (const Row& row : rows) {
    OutputFixture o;
    const QImage clean = o.Picture();
    o.out.ToggleMeasure();
    o.Click(10, 10);
    o.Move(37, 10);
    o.Click(37, 10);
    o.Move(60, 71);
    o.Click(60, 71);
    o.Move(80, 30);
    // The polyline is on the picture: a point halfway along its first stretch.
    EXPECT_EQ(o.Pixel(23, 10), clBlack) << row.what;
    row.middle(o);
    o.Type(27);
    EXPECT_EQ(o.Picture(), clean) << row.what;
  }
}

TEST(StatusOutput, LeavingTheViewTakesTheFigureOffUntilTheMouseReturns) {
  OutputFixture o;
  const QImage clean = o.Picture();
  o.out.ToggleMeasure();
  o.Click(10, 50);
  o.Move(40, 50);
  o.Click(40, 50);
  o.Move(60, 80);
  EXPECT_EQ(o.Pixel(25, 50), clBlack);
  o.spy.ViewMouseLeave();
  EXPECT_EQ(o.Picture(), clean);
  EXPECT_TRUE(o.Text(TMapControlOutput::kFixedLabel).isEmpty());
  o.Move(60, 80);
  EXPECT_EQ(o.Pixel(25, 50), clBlack);
}

TEST(StatusOutput, RepaintKeepsTheMeasuringFigure) {
  OutputFixture o;
  o.out.ToggleMeasure();
  o.Click(10, 50);
  o.Move(40, 50);
  o.Click(40, 50);
  o.Move(40, 80);
  ASSERT_EQ(o.Pixel(25, 50), clBlack);
  o.f.view.Redraw();
  EXPECT_EQ(o.Pixel(25, 50), clBlack) << "polyline";
  EXPECT_EQ(o.Pixel(40, 65), clBlack) << "rubber band";
  // A repaint of part of the window leaves the rest of the figure alone.
  o.f.view.Surface().Invalidate(TRect{0, 0, 30, 100});
  o.f.view.Update();
  EXPECT_EQ(o.Pixel(25, 50), clBlack) << "repainted part";
  EXPECT_EQ(o.Pixel(35, 50), clBlack) << "part not repainted";
  EXPECT_EQ(o.Pixel(40, 65), clBlack) << "rubber band outside the repainted part";
  // After the repaint the figure still comes off cleanly.
  o.Type(27);
  EXPECT_EQ(o.Pixel(25, 50), clWhite);
  EXPECT_EQ(o.Pixel(40, 65), clWhite);
}

TEST(StatusOutput, MeasureItemFollowsTheCaptureOfOtherTools) {
  OutputFixture o;
  QAction* item = o.out.MeasureItem();
  ASSERT_TRUE(item);
  // The popup had an item before: one separator stands in front of ours.
  ASSERT_GE(o.popup.actions().size(), 3);
  EXPECT_TRUE(o.popup.actions()[1]->isSeparator());
  EXPECT_EQ(o.popup.actions()[2], item);
  EXPECT_EQ(item->text(), QString::fromUtf8("Расстояние"));

  o.spy.SetCaptureFlag(true);  // another tool holds the mouse
  EXPECT_FALSE(item->isEnabled());
  o.out.ToggleMeasure();
  EXPECT_EQ(o.out.OutputMode(), omIdle) << "no measuring while another tool holds the mouse";
  o.spy.SetCaptureFlag(false);
  EXPECT_TRUE(item->isEnabled());

  // Its own tools keep it enabled, and the item toggles measuring.
  item->trigger();
  EXPECT_EQ(o.out.OutputMode(), omMeasure);
  EXPECT_TRUE(item->isEnabled());
  EXPECT_TRUE(item->isChecked());
  item->trigger();
  EXPECT_EQ(o.out.OutputMode(), omIdle);
  EXPECT_TRUE(item->isEnabled());
  EXPECT_FALSE(item->isChecked());
  // A frame drag: the item does nothing meanwhile and ends up unchecked.
  o.Move(10, 10);
  o.spy.ViewMouseDown(mbLeft, ssLeft, 10, 10);
  item->trigger();
  EXPECT_EQ(o.out.OutputMode(), omFrame);
  EXPECT_FALSE(item->isChecked());
  o.spy.ViewMouseUp(mbLeft, 0, 10, 10);
  EXPECT_TRUE(item->isEnabled());
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

TEST(StatusOutput, DegreesFollowThePointerInTheChosenStyleAndTheCopyIsThePopupPoint) {
  if (!TGeoCoordinates::Available()) GTEST_SKIP() << "built without PROJ";
  std::string why;
  // The fixture's metres as UTM zone 32N: just north of the equator, 4.5° east.
  const auto geo = TGeoCoordinates::Make(TCrsDefinition{32632, {}}, why);
  ASSERT_TRUE(geo) << why;
  OutputFixture o;
  o.spy.ShowWholeMap();
  const int oneLine = QFontMetrics(o.out.font()).height();
  const QString lat = QString::fromUtf8("0.00541° N"), lon = QString::fromUtf8("4.51350° E");
  o.Move(25, 40);  // north 600, east 250
  EXPECT_FALSE(o.out.Label(TMapControlOutput::kLatLabel)->isVisibleTo(&o.out));
  o.out.SetGeoCoordinates(geo.get());
  EXPECT_EQ(o.out.height(), 4 * oneLine + 2);
  EXPECT_EQ(o.Text(TMapControlOutput::kLatLabel), lat);
  EXPECT_EQ(o.Text(TMapControlOutput::kLonLabel), lon);
  EXPECT_EQ(o.Text(TMapControlOutput::kCoordLabel), QStringLiteral("(600.0;250.0)"));

  std::vector<TDegreeStyle> chosen;
  o.out.OnDegreeStyleChanged = [&](TDegreeStyle s) { chosen.push_back(s); };
  ASSERT_TRUE(o.out.StyleItem(TDegreeStyle::Dms));
  EXPECT_TRUE(o.out.StyleItem(TDegreeStyle::Decimal)->isChecked());
  o.out.StyleItem(TDegreeStyle::Dms)->trigger();
  EXPECT_EQ(chosen, std::vector<TDegreeStyle>{TDegreeStyle::Dms});
  EXPECT_FALSE(o.out.StyleItem(TDegreeStyle::Decimal)->isChecked());
  EXPECT_EQ(o.Text(TMapControlOutput::kLatLabel), QString::fromUtf8("0°00′19″ N"));
  EXPECT_EQ(o.Text(TMapControlOutput::kLonLabel), QString::fromUtf8("4°30′49″ E"));

  // Away from the map: the view's centre (north 500, east 500), and the popup means it.
  o.spy.ViewMouseLeave();
  EXPECT_EQ(o.Text(TMapControlOutput::kLatLabel), QString::fromUtf8("0°00′16″ N"));
  EXPECT_EQ(o.Text(TMapControlOutput::kLonLabel), QString::fromUtf8("4°30′57″ E"));
  emit o.popup.aboutToShow();
  EXPECT_EQ(o.out.PopupPoint().North, 500);
  o.out.CopyItem()->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("0°00′16″ N 4°30′57″ E"));
  // Opened over the map, it means the pointer's point, whatever the pointer does next.
  o.Move(25, 40);
  emit o.popup.aboutToShow();
  o.Move(90, 90);
  o.out.SetDegreeStyle(TDegreeStyle::Decimal);
  o.out.CopyItem()->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), lat + QStringLiteral(", ") + lon);

  int goTo = 0;
  o.out.OnGoToCoordinates = [&] { ++goTo; };
  EXPECT_TRUE(o.out.GoToItem()->isEnabled());
  o.out.GoToItem()->trigger();
  EXPECT_EQ(goTo, 1);

  // A map without degrees: metres only, and metres copied.
  o.out.SetGeoCoordinates(nullptr);
  EXPECT_EQ(o.out.height(), 2 * oneLine + 2);
  EXPECT_FALSE(o.out.Label(TMapControlOutput::kLatLabel)->isVisibleTo(&o.out));
  EXPECT_FALSE(o.out.GoToItem()->isEnabled());
  EXPECT_FALSE(o.out.StyleItem(TDegreeStyle::Dms)->isEnabled());
  o.out.CopyItem()->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("600.0; 250.0"));
}

}  // namespace
}  // namespace qx
