#include "view/map_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPdfWriter>
#include <QWidget>

#include <filesystem>
#include <stdexcept>

#include "classifier/binary_io.h"
#include "classifier/classify.h"
#include "render/caption_list.h"
#include "view_fixture.h"

namespace qx {
namespace {

using test::kLime;
using test::kLineColor;
using test::kSheetColors;
using test::ViewFixture;

void PostEscape(QWidget& window) {
  QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}

TEST(MapViewPaint, DrawsEverySheetWhereItLies) {
  ViewFixture f;
  f.ShowAll();
  EXPECT_DOUBLE_EQ(f.view.Scale, 1.0);
  EXPECT_EQ(f.paints, 1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(f.AreaOf(k), kSheetColors[k]) << k;
  // Between the area and the lines of sheet 0 nothing is drawn.
  EXPECT_EQ(f.At(20, 40 - 13), clWhite);
  EXPECT_EQ(f.At(20, 35), kLineColor);
  EXPECT_EQ(f.At(20, 30), kLineColor);
  // The layer draws with the view's own grid conversions.
  ASSERT_EQ(f.view.SelectMap(1), 1);
  EXPECT_EQ(f.view.GridXToColumn(0), f.view.EastToColumn(40));
  EXPECT_EQ(f.view.GridYToRow(40), f.view.NorthToRow(40));
}

// A layer whose area objects on sheet 01 hand the view a wide black caption on the
// sheet's right edge, reaching over the next sheet's area.
class EdgeCaptionMap : public TDrawingMap {
public:
  void DrawObject() override {
    TDrawingMap::DrawObject();
    TCaptionList* later = DrawView ? DrawView->PaintCaptions() : nullptr;
    if (!later || ObjInfo.Kind != 3 || Model->Code() != "01") return;
    TCanvas& canvas = *DrawView->DrawCanvas();
    canvas.SetFontName("Arial CYR");
    canvas.SetFontSize(14);
    canvas.SetFontStyle(fsBold);
    canvas.SetFontColor(clBlack);
    canvas.SetTextColor(clBlack);
    later->Add(canvas, 40, 8, "WWWW");
    ++added;
  }
  int added = 0;
};

TEST(MapViewPaint, CaptionsOfASheetAreDrawnOverTheSheetsAfterIt) {
  auto layer = std::make_unique<EdgeCaptionMap>();
  EdgeCaptionMap* map = layer.get();
  ViewFixture f(std::vector<ViewFixture::Sheet>(2), std::move(layer));
  f.ShowAll();
  EXPECT_EQ(map->added, 1);
  // Black over the blue area of sheet 1, which was drawn after the caption was made.
  int blackOverSheet1 = 0;
  for (int y = 0; y < test::kSheetSize; ++y)
    for (int x = 42; x < 60; ++x) blackOverSheet1 += f.At(x, y) == clBlack;
  EXPECT_GT(blackOverSheet1, 5);
  // The list is the paint's only: after it, a layer drawing on its own gets none.
  EXPECT_EQ(f.view.PaintCaptions(), nullptr);
}

// A layer handing the view a crowd of captions for every area: names of several sizes
// and claims at points close together, most of them running into others.
class CrowdCaptionMap : public TDrawingMap {
public:
  void DrawObject() override {
    TDrawingMap::DrawObject();
    TCaptionList* later = DrawView ? DrawView->PaintCaptions() : nullptr;
    if (!later || ObjInfo.Kind != 3) return;
    TCanvas& canvas = *DrawView->DrawCanvas();
    const int sheet = Model->Code()[1] - '1';
    const TGridTransform& g = DrawView->DrawState().Grid;
    const int column = g.GridXToColumn((ObjInfo.XMin + ObjInfo.XMax) / 2);
    const int row = g.GridYToRow((ObjInfo.YMin + ObjInfo.YMax) / 2);
    for (int i = 0; i < 12; ++i) {
      canvas.SetFontName("Arial CYR");
      canvas.SetFontSize(9 + i % 5);
      canvas.SetFontStyle(i % 2 ? fsBold : 0);
      canvas.SetFontColor(RGB(std::uint8_t(i * 20), 0, std::uint8_t(sheet * 90)));
      canvas.SetTextAlign(TA_CENTER | TA_TOP);
      canvas.SetEscapement(0);
      TCaption& c = later->Add(canvas, column - 20 + (i % 4) * 15, row - 30 + (i / 4) * 20,
                               "Name " + std::to_string(i));
      c.Tier = i % 3 == 0 ? 0 : 1;
      c.NamesSettlement = c.Tier == 0;
      c.Rank = i % 5;
      c.Movable = i % 2 == 0;
    }
  }
};

// Which captions win their place is decided once for the whole paint, so the bands
// draw the same lettering as one thread, every caption clear of the others.
TEST(MapViewPaint, CrowdedCaptionsComeOutTheSameInBandsAndOnOneThread) {
  ViewFixture f(std::vector<ViewFixture::Sheet>(3), std::make_unique<CrowdCaptionMap>());
  f.view.SetSize(400, 256);
  TCaptionLog log;
  f.view.SetCaptionLog(&log);
  f.view.SetPaintThreads(1);
  f.ShowAll();
  const QImage alone = f.view.Surface().Image().copy();
  const std::size_t drawn = log.Captions().size();
  EXPECT_GT(drawn, 6u);
  EXPECT_LT(drawn, 36u);
  for (std::size_t a = 0; a < drawn; ++a)
    for (std::size_t b = a + 1; b < drawn; ++b) {
      const TRect& p = log.Captions()[a].Box;
      const TRect& q = log.Captions()[b].Box;
      EXPECT_TRUE(p.Right <= q.Left || q.Right <= p.Left || p.Bottom <= q.Top || q.Bottom <= p.Top)
          << log.Captions()[a].Text << " runs into " << log.Captions()[b].Text;
    }
  for (int threads : {2, 4}) {
    f.view.SetPaintThreads(threads);
    f.view.Redraw();
    EXPECT_EQ(f.view.Surface().Image(), alone) << threads << " threads";
    EXPECT_EQ(log.Captions().size(), drawn);
  }
}

// A scroll paints only the strip it uncovers: it draws no name that would cross its edge
// into the names already on the picture, save one that stands there already, cut by
// the old picture's edge, which it completes.
TEST(MapViewMove, TheStripAScrollUncoversGetsOnlyWholeCaptions) {
  ViewFixture f(std::vector<ViewFixture::Sheet>(3), std::make_unique<CrowdCaptionMap>());
  f.view.SetSize(360, 256);
  TCaptionLog log;
  f.view.SetCaptionLog(&log);
  f.view.SetArea(0, 0, 40, 60);  // 6 pixels a metre, sheet 1 and half of sheet 2
  // 20 m east: the strip of 120 columns on the right reaches the middle of sheet 2's area,
  // where its captions crowd.
  const int strip = f.view.EastToColumn(f.view.EastMin + 20) - f.view.EastToColumn(f.view.EastMin);
  f.paints = 0;
  f.asked.clear();
  // The names the first picture cut at its right edge, where the scroll moves them.
  std::vector<TStandingCaption> cutAtTheEdge;
  for (TStandingCaption c : f.view.Captions().Standing())
    if (c.Box.Right > f.view.Width()) {
      c.Box = TRect{c.Box.Left - strip, c.Box.Top, c.Box.Right - strip, c.Box.Bottom};
      cutAtTheEdge.push_back(c);
    }
  f.view.MoveArea(f.view.NorthMin, f.view.EastMin + 20);
  f.view.Update();
  ASSERT_EQ(f.paints, 1);
  EXPECT_FALSE(log.Captions().empty());
  ASSERT_GT(strip, 40);
  ASSERT_LT(strip, f.view.Width() / 2);
  for (const TLoggedCaption& c : log.Captions()) {
    EXPECT_LE(c.Box.Right, f.view.Width()) << c.Text;
    if (c.Box.Left >= f.view.Width() - strip - 1) continue;
    const TStandingCaption drawn{c.Text, c.Box};
    EXPECT_NE(std::find(cutAtTheEdge.begin(), cutAtTheEdge.end(), drawn), cutAtTheEdge.end())
        << c.Text << " crosses the strip's edge but did not stand there";
  }
}

TEST(MapViewPaint, OpensOnlySheetsMeetingTheInvalidPart) {
  struct Case {
    TRect invalid;
    std::vector<std::string> sheets;
  } cases[] = {
      {{0, 0, 30, 40}, {"01"}},
      // Touching counts as meeting: column 40 is where sheet 1 begins.
      {{0, 0, 40, 40}, {"01", "02"}},
      {{85, 5, 100, 10}, {"03"}},
      {{50, 0, 90, 40}, {"02", "03"}},
  };
  ViewFixture f;
  f.ShowAll();
  for (const auto& c : cases) {
    f.asked.clear();
    f.view.Surface().Invalidate(c.invalid);
    f.view.Update();
    EXPECT_EQ(f.asked, c.sheets) << c.invalid.Left << ".." << c.invalid.Right;
  }
  // The partial repaints restored every area.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(f.AreaOf(k), kSheetColors[k]) << k;
}

TEST(MapViewPaint, SheetsThatAreNotToBeDrawnAreSkipped) {
  // Draw mode 2 opens the sheet without drawing its objects; a refusal of
  // OnCanDrawMap skips it before it is opened.
  ViewFixture f({{0, 0, 0}, {0, 0, 2}, {0, 0, 0}});
  f.canDraw = [&f] { return f.asked.back() != "03"; };
  f.ShowAll();
  EXPECT_EQ(f.AreaOf(0), kSheetColors[0]);
  EXPECT_EQ(f.AreaOf(1), clWhite);
  EXPECT_EQ(f.AreaOf(2), clWhite);
  // Sheet 1 was made current (prepared with its draw mode); sheet 2 never was.
  EXPECT_EQ(f.view.CurrentMapIndex, 1);
  ASSERT_NE(f.view.CurrentMap, nullptr);
  EXPECT_EQ(f.view.CurrentMap->DrawMode, 2);
}

TEST(MapViewPaint, PaintEventsFireAlsoWhenNothingCanBeDrawn) {
  struct Case {
    const char* what;
    bool container, area;
  } cases[] = {
      {"no container", false, true},
      {"no scale yet", true, false},
  };
  for (const auto& c : cases) {
    ViewFixture f;
    if (!c.container) f.view.MapContainer = nullptr;
    if (c.area) f.ShowAll();
    int before = 0, after = 0;
    f.view.OnBeforePaint = [&] { ++before; };
    f.view.OnAfterPaint = [&] { ++after; };
    f.view.Redraw();
    EXPECT_EQ(before, 1) << c.what;
    EXPECT_EQ(after, 1) << c.what;
    EXPECT_EQ(f.AreaOf(0), clWhite) << c.what;
    EXPECT_TRUE(f.asked.empty()) << c.what;
  }
  ViewFixture empty(0);
  empty.ShowAll();
  EXPECT_EQ(empty.paints, 1);
}

TEST(MapViewPaint, EscapeStopsThePaintAndTheNextPaintDrawsEverything) {
  QWidget window;
  ViewFixture f;
  f.view.CancelWindow = &window;
  // Escape arrives while sheet 1 is about to be drawn: its drawing checks the keyboard
  // before its first object, so only sheet 0 stays.
  f.canDraw = [&] {
    if (f.asked.back() == "02") PostEscape(window);
    return true;
  };
  f.ShowAll();
  EXPECT_EQ(f.AreaOf(0), kSheetColors[0]);
  EXPECT_EQ(f.AreaOf(1), clWhite);
  EXPECT_EQ(f.AreaOf(2), clWhite);
  EXPECT_EQ(f.asked, (std::vector<std::string>{"01", "02"}));
  EXPECT_FALSE(f.view.ViewState & vsPainting);

  f.canDraw = nullptr;
  f.view.Redraw();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(f.AreaOf(k), kSheetColors[k]) << k;
  EXPECT_TRUE(f.view.ViewState & vsPainting);
}

TEST(MapViewPaint, EscapeOfAnotherWindowDoesNotStopThePaint) {
  QWidget window, other;
  ViewFixture f;
  f.view.CancelWindow = &window;
  f.canDraw = [&] {
    PostEscape(other);
    return true;
  };
  f.ShowAll();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(f.AreaOf(k), kSheetColors[k]) << k;
}

TEST(MapViewUpdate, TwoBeginUpdatesNeedTwoEndUpdates) {
  ViewFixture f;
  f.ShowAll();
  f.paints = 0;
  f.view.BeginUpdate();
  f.view.BeginUpdate();
  EXPECT_TRUE(f.view.ViewState & vsUpdating);
  f.view.Redraw();
  EXPECT_TRUE(f.view.RedrawPending);
  f.view.EndUpdate();
  EXPECT_EQ(f.paints, 0);
  EXPECT_TRUE(f.view.RedrawPending);
  f.view.EndUpdate();
  EXPECT_EQ(f.paints, 1);
  EXPECT_FALSE(f.view.RedrawPending);
  EXPECT_FALSE(f.view.ViewState & vsUpdating);
  // Unbalanced ends do not wrap the count or repaint.
  f.view.EndUpdate();
  EXPECT_EQ(f.view.UpdateCount, 0);
  EXPECT_EQ(f.paints, 1);
}

TEST(MapViewUpdate, SetAreaWhileLockedRepaintsOnceAtTheEnd) {
  ViewFixture f;
  f.ShowAll();
  f.paints = 0;
  int changes = 0;
  f.view.OnAreaChanged = [&](TCustomMapView& sender) {
    EXPECT_EQ(&sender, &f.view);
    ++changes;
  };
  f.view.BeginUpdate();
  f.view.SetArea(0, 0, 40, 60);
  f.view.SetArea(0, 0, 40, 120);
  EXPECT_EQ(f.paints, 0);
  EXPECT_EQ(changes, 2);
  f.view.EndUpdate();
  EXPECT_EQ(f.paints, 1);
}

TEST(MapViewMove, ScrollsWithinAWindowAndRepaintsFromAWholeOne) {
  ViewFixture f;
  f.ShowAll();
  // 40 m east: the picture moves 40 pixels left and only the strip at the right edge
  // is painted; it meets sheet 2 only by touching its east edge.
  f.paints = 0;
  f.asked.clear();
  f.view.MoveArea(0, 40);
  EXPECT_EQ(f.paints, 0);
  EXPECT_EQ(f.AreaOf(0), kSheetColors[1]);
  EXPECT_EQ(f.AreaOf(1), kSheetColors[2]);
  EXPECT_EQ(f.AreaOf(2), clWhite);
  f.view.Update();
  EXPECT_EQ(f.paints, 1);
  EXPECT_EQ(f.asked, (std::vector<std::string>{"03"}));
  EXPECT_EQ(f.AreaOf(2), clWhite);

  // A whole window width: everything is painted again.
  f.paints = 0;
  f.asked.clear();
  f.view.MoveArea(0, -80);
  EXPECT_EQ(f.paints, 1);
  EXPECT_EQ(f.asked, (std::vector<std::string>{"01", "02"}));
  EXPECT_EQ(f.AreaOf(2), kSheetColors[0]);
  EXPECT_DOUBLE_EQ(f.view.EastMin, -80);
  EXPECT_DOUBLE_EQ(f.view.EastMax, 40);
}

TEST(MapViewMove, PendingRedrawIsNotLostToAScroll) {
  ViewFixture f;
  f.ShowAll();
  f.paints = 0;
  f.view.BeginUpdate();
  f.view.SetArea(0, 40, 40, 160);  // a new area, repaint pending
  f.view.MoveArea(0, 50);          // then a small pan
  f.view.EndUpdate();
  EXPECT_EQ(f.paints, 1);
  EXPECT_EQ(f.At(5, 14), kSheetColors[1]);  // east 55
  EXPECT_EQ(f.At(75, 14), clWhite);         // east 125
}

TEST(MapViewResize, KeepsTheScaleOrTheArea) {
  for (bool resizeScale : {false, true}) {
    ViewFixture f;
    f.view.ResizeScale = resizeScale;
    f.ShowAll();
    const double denominator = f.view.ScaleDenominator;
    const double north = f.view.NorthMax, west = f.view.EastMin;
    const double south = f.view.NorthMin, east = f.view.EastMax;
    f.view.SetSize(240, 100);
    EXPECT_EQ(f.view.PixelWidth, 240);
    EXPECT_EQ(f.view.PixelHeight, 100);
    SCOPED_TRACE(resizeScale);
    if (!resizeScale) {
      EXPECT_EQ(f.view.ScaleDenominator, denominator);
      EXPECT_DOUBLE_EQ(f.view.RowToNorth(0), north);
      EXPECT_DOUBLE_EQ(f.view.ColumnToEast(0), west);
    } else {
      EXPECT_NE(f.view.ScaleDenominator, denominator);
      EXPECT_LE(f.view.RowToNorth(100), south + 1e-9);
      EXPECT_GE(f.view.RowToNorth(0), north - 1e-9);
      EXPECT_LE(f.view.ColumnToEast(0), west + 1e-9);
      EXPECT_GE(f.view.ColumnToEast(240), east - 1e-9);
    }
  }
}

TEST(MapViewArea, FullExtentCoversEverySheet) {
  ViewFixture f;
  f.view.UpdateFullExtent();
  EXPECT_EQ(f.view.FullNorthMin, 0);
  EXPECT_EQ(f.view.FullEastMin, 0);
  EXPECT_EQ(f.view.FullNorthMax, 40);
  EXPECT_EQ(f.view.FullEastMax, 120);

  ViewFixture empty(0);
  empty.view.ViewLimit = 7500;
  empty.ShowAll();
  EXPECT_EQ(empty.view.FullNorthMax, 0);
  EXPECT_EQ(empty.view.FullEastMax, 0);
  // A view on an empty container shows ViewLimit around the origin.
  EXPECT_DOUBLE_EQ(empty.view.NorthMin + empty.view.NorthMax, 0);
  EXPECT_DOUBLE_EQ(empty.view.NorthExtent, 7500);
}

TEST(MapViewArea, SelectMapSteps) {
  ViewFixture f;
  f.ShowAll();
  f.view.CurrentMapIndex = -1;  // forget the sheet the paint left current
  struct Step {
    int request, result, current;
  } steps[] = {
      {-2, -1, -1},                                        // no previous before the first
      {-1, 0, 0},   {-1, 1, 1}, {-1, 2, 2},  {-1, -1, 2},  // no next after the last
      {-2, 1, 1},   {-2, 0, 0}, {-2, -1, 0},               // no previous before the first
      {-3, 2, 2},   {0, 0, 0},  {7, -1, -1},               // past the container: nothing is made current
  };
  for (const auto& s : steps) {
    EXPECT_EQ(f.view.SelectMap(s.request), s.result) << s.request;
    EXPECT_EQ(f.view.CurrentMapIndex, s.current) << s.request;
  }
  EXPECT_EQ(f.view.CurrentMap, nullptr);
}

TEST(MapViewArea, ShowObjectFramesAnAreaOrCollapsesOnAPoint) {
  ViewFixture f;
  f.ShowAll();
  // The area of sheet 1 spans grid 2..38 x 15..38: east 42..78, north 15..38; twice
  // its size around its centre, fitted to the 3:1 window.
  f.view.ShowObject(1, f.objects[1].area, 2);
  EXPECT_DOUBLE_EQ(f.view.NorthMin, 26.5 - 23);
  EXPECT_DOUBLE_EQ(f.view.NorthMax, 26.5 + 23);
  EXPECT_DOUBLE_EQ(f.view.EastMin + f.view.EastMax, 2 * 60.0);

  // A point of a class whose scale bounds are both 0 collapses to the point, which the
  // view limit widens.
  f.view.ViewLimit = 30;
  f.view.ShowObject(0, f.objects[0].point, 2);
  EXPECT_DOUBLE_EQ(f.view.NorthMin, 12 - 15);
  EXPECT_DOUBLE_EQ(f.view.NorthMax, 12 + 15);
  EXPECT_DOUBLE_EQ(f.view.EastMin + f.view.EastMax, 2 * 30.0);

  // An object the store does not have leaves the area alone.
  const double northMin = f.view.NorthMin;
  f.view.ShowObject(0, 999, 2);
  EXPECT_EQ(f.view.NorthMin, northMin);
}

TEST(MapViewHighlight, SecondObjectFirstRestoresTheFirst) {
  ViewFixture f;
  f.ShowAll();
  const int low = f.objects[0].lowLine, high = f.objects[0].highLine;
  f.paints = 0;

  f.view.HighlightObject(0, low);
  EXPECT_EQ(f.At(20, 35), kLime);
  EXPECT_EQ(f.At(20, 30), kLineColor);

  f.view.HighlightObject(0, high);
  EXPECT_EQ(f.At(20, 35), kLineColor);
  EXPECT_EQ(f.At(20, 30), kLime);
  EXPECT_EQ(f.view.HighlightMapIndex, 0);
  EXPECT_EQ(f.view.HighlightObjectIndex, high);

  // A repaint keeps the highlight: the sheet's layer learns it when selected.
  f.view.Redraw();
  EXPECT_EQ(f.At(20, 30), kLime);

  f.view.ClearHighlight();
  EXPECT_EQ(f.At(20, 30), kLineColor);
  EXPECT_EQ(f.view.HighlightMapIndex, -1);
  EXPECT_EQ(f.view.HighlightObjectIndex, -1);
  EXPECT_EQ(f.paints, 1);  // only the explicit Redraw repainted
  f.view.Redraw();
  EXPECT_EQ(f.At(20, 30), kLineColor);
}

// A printer stand-in: a page image at 300 dpi.
struct Page {
  explicit Page(int width, int height) : image(width, height, QImage::Format_RGB32) {
    image.fill(Qt::white);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    canvas.Begin(&image);
  }
  TColor At(int x, int y) const { return FromQRgb(image.pixel(x, y)); }
  QImage image;
  TCanvas canvas;
};

TEST(MapViewPrint, PrintsAtThePrintersScaleAndLeavesTheScreenAlone) {
  ViewFixture f;
  f.ShowAll();
  const double northMin = f.view.NorthMin, eastMin = f.view.EastMin;
  const double northMax = f.view.NorthMax, eastMax = f.view.EastMax;
  const double screenDenominator = f.view.ScaleDenominator;
  f.paints = 0;

  Page page(360, 200);
  // The map's frame: 300 x 100 pixels at (30, 50) of the page.
  page.canvas.SetOrigin(30, 50);
  page.canvas.SetClipRect(TRect{0, 0, 300, 100});
  double printDenominator = 0;
  TRect procClip;
  bool printingInProc = false;
  f.view.PrintArea(northMin, eastMin, northMax, eastMax, page.canvas, [&] {
    printDenominator = f.view.ScaleDenominator;
    procClip = page.canvas.ClipBox();
    printingInProc = f.view.ViewState & vsPrinting;
  });

  EXPECT_EQ(f.paints, 1);  // the page only
  EXPECT_TRUE(printingInProc);
  EXPECT_EQ(procClip, (TRect{0, 0, 360, 200}));
  // 120 m across 300 pixels at 300 dpi.
  EXPECT_NEAR(printDenominator, 300 / (0.0254 * 2.5), 1e-6);
  // Sheet k's area middle lies at page column 30 + (40k + 20) * 2.5, row 50 + 14 * 2.5.
  for (int k = 0; k < 3; ++k) EXPECT_NE(page.At(30 + (40 * k + 20) * 5 / 2, 85), clWhite) << k;
  EXPECT_EQ(page.At(10, 85), clWhite);    // left of the frame
  EXPECT_EQ(page.At(200, 160), clWhite);  // below it

  EXPECT_EQ(f.view.NorthMin, northMin);
  EXPECT_EQ(f.view.EastMin, eastMin);
  EXPECT_EQ(f.view.NorthMax, northMax);
  EXPECT_EQ(f.view.EastMax, eastMax);
  EXPECT_EQ(f.view.ScaleDenominator, screenDenominator);
  EXPECT_EQ(f.view.PixelWidth, 120);
  EXPECT_EQ(f.view.Canvas(), &f.view.Surface().Canvas());
  EXPECT_FALSE(f.view.ViewState & vsPrinting);
  EXPECT_FALSE(f.view.RedrawPending);
  EXPECT_EQ(f.view.UpdateCount, 0);
  const TClassify* classify = f.container.FindMapType('A')->Classify;
  ASSERT_NE(classify, nullptr);
  EXPECT_FALSE(classify->ScaledSymbols);
}

// The line laid over the view keeps the captions of a screen paint off it; a printout
// has no such line and does not ask for it.
TEST(MapViewPrint, TheCaptionKeepOutHoldsOffTheScreensCaptionsOnly) {
  ViewFixture f(std::vector<ViewFixture::Sheet>(2), std::make_unique<EdgeCaptionMap>());
  TCaptionLog log;
  f.view.SetCaptionLog(&log);
  int asked = 0;
  f.view.CaptionKeepOut = [&] {
    ++asked;
    // Over the caption at (40, 8), and another away from it.
    return std::vector<TRect>{TRect{0, 30, 10, 40}, TRect{30, 0, 80, 40}};
  };
  f.ShowAll();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(log.Captions().empty());

  Page page(80, 40);
  f.view.PrintArea(0, 0, 40, 80, page.canvas, nullptr);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(log.Captions().size(), 1u);
  EXPECT_EQ(log.Captions()[0].Text, "WWWW");

  f.view.CaptionKeepOut = nullptr;
  f.view.Redraw();
  EXPECT_EQ(log.Captions().size(), 1u);
}

TEST(MapViewPrint, EscapeDoesNotStopAPrintout) {
  QWidget window;
  ViewFixture f;
  f.view.CancelWindow = &window;
  f.ShowAll();
  f.canDraw = [&] {
    PostEscape(window);
    return true;
  };
  Page page(120, 40);
  f.view.PrintArea(0, 0, 40, 120, page.canvas, nullptr);
  EXPECT_EQ(f.asked.size(), 3u + 3u);  // the screen paint and the printout
  for (int k = 0; k < 3; ++k) EXPECT_NE(page.At(40 * k + 20, 14), clWhite) << k;
}

TEST(MapViewPrint, WorksOnAPdfWriter) {
  ViewFixture f;
  f.ShowAll();
  const std::string file = f.dir.file("sheet.pdf");
  {
    QPdfWriter pdf(QString::fromStdString(file));
    pdf.setResolution(300);
    TCanvas canvas(&pdf);
    const TRect page = canvas.ClipBox();
    ASSERT_GT(page.Right, 0);
    f.view.PrintArea(0, 0, 40, 120, canvas, nullptr);
    canvas.End();
  }
  EXPECT_GT(std::filesystem::file_size(file), 0u);
  EXPECT_EQ(f.view.PixelWidth, 120);
}

TEST(MapViewErrors, AVanishedMapFileIsReportedAndTheViewRecovers) {
  ViewFixture f;
  f.ShowAll();
  // Sheet 1's files go away after loading; the layer switches to it on the next paint.
  std::filesystem::remove(f.dir.file("map") + ".A02");
  std::filesystem::remove(f.dir.file("map") + ".B02");
  int after = 0;
  f.view.OnAfterPaint = [&] { ++after; };
  EXPECT_THROW(f.view.Redraw(), FileError);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(f.view.Canvas(), &f.view.Surface().Canvas());
  EXPECT_EQ(f.AreaOf(0), kSheetColors[0]);

  std::string reported;
  f.view.OnPaintError = [&](const std::exception& e) { reported = e.what(); };
  f.view.Redraw();
  EXPECT_NE(reported.find(".A02"), std::string::npos) << reported;

  Page page(120, 40);
  EXPECT_THROW(f.view.PrintArea(0, 0, 40, 120, page.canvas, nullptr), FileError);
  EXPECT_FALSE(f.view.ViewState & vsPrinting);
  EXPECT_EQ(f.view.UpdateCount, 0);
  EXPECT_EQ(f.view.Canvas(), &f.view.Surface().Canvas());
  EXPECT_EQ(f.view.PixelWidth, 120);
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// The view in a window: paints arrive queued from the window, input is forwarded.
class MapViewWindow : public ::testing::Test {
protected:
  void SetUp() override {
    widget = f.view.CreateWidget(&window);
    window.resize(200, 100);
    window.show();
  }
  // Runs the queued paints.
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  QWidget window;
  test::ViewFixture f;
  TSurfaceWidget* widget = nullptr;
};

TEST_F(MapViewWindow, PaintsIntoTheWindowsSurfaceAndScrollsIt) {
  EXPECT_EQ(f.view.Width(), 120);
  EXPECT_EQ(&f.view.Surface(), &widget->Surface());
  f.ShowAll();
  EXPECT_EQ(f.paints, 1);  // a redraw paints at once
  for (int k = 0; k < 3; ++k) EXPECT_EQ(f.AreaOf(k), kSheetColors[k]) << k;

  f.asked.clear();
  f.view.MoveArea(0, -40);  // the picture moves right; the left strip is queued
  EXPECT_EQ(f.AreaOf(0), clWhite);
  EXPECT_EQ(f.AreaOf(1), kSheetColors[0]);
  Settle();
  EXPECT_EQ(f.asked, (std::vector<std::string>{"01"}));
  EXPECT_EQ(f.AreaOf(0), clWhite);  // west of every sheet
  EXPECT_EQ(f.paints, 2);
}

TEST_F(MapViewWindow, ResizingTheWindowFollowsTheResizeRule) {
  f.ShowAll();
  const double denominator = f.view.ScaleDenominator;
  widget->resize(160, 60);
  Settle();
  EXPECT_EQ(f.view.PixelWidth, 160);
  EXPECT_EQ(f.view.PixelHeight, 60);
  EXPECT_EQ(f.view.ScaleDenominator, denominator);
  EXPECT_DOUBLE_EQ(f.view.RowToNorth(0), 40);
  // The picture keeps its place under the top-left corner; below the sheets is white.
  EXPECT_EQ(f.At(20, 35), kLineColor);
  EXPECT_EQ(f.AreaOf(2), kSheetColors[2]);
  EXPECT_EQ(f.At(20, 50), clWhite);
  EXPECT_EQ(f.At(150, 10), clWhite);
}

TEST_F(MapViewWindow, EscapeForTheWindowStopsAQueuedPaint) {
  f.ShowAll();
  f.canDraw = [&] {
    if (f.asked.back() == "02") PostEscape(window);
    return true;
  };
  widget->InvalidateAll();
  Settle();
  EXPECT_EQ(f.AreaOf(0), kSheetColors[0]);
  EXPECT_EQ(f.AreaOf(1), clWhite);
  EXPECT_EQ(f.AreaOf(2), clWhite);
}

TEST_F(MapViewWindow, AFailingQueuedPaintGoesToTheErrorHandler) {
  f.ShowAll();
  std::filesystem::remove(f.dir.file("map") + ".A02");
  std::string reported;
  f.view.OnPaintError = [&](const std::exception& e) { reported = e.what(); };
  widget->InvalidateAll();
  Settle();
  EXPECT_NE(reported.find(".A02"), std::string::npos) << reported;
  EXPECT_FALSE(widget->IsPainting());
}

TEST_F(MapViewWindow, ForwardsMouseInputWithButtonAndShiftState) {
  struct Seen {
    char what;
    TMouseButton button;
    TShiftState shift;
    int x, y;
  };
  std::vector<Seen> seen;
  f.view.OnMouseDown = [&](TMouseButton b, TShiftState s, int x, int y) {
    seen.push_back({'d', b, s, x, y});
  };
  f.view.OnMouseUp = [&](TMouseButton b, TShiftState s, int x, int y) { seen.push_back({'u', b, s, x, y}); };
  f.view.OnMouseMove = [&](TShiftState s, int x, int y) { seen.push_back({'m', mbLeft, s, x, y}); };
  int leaves = 0;
  f.view.OnMouseLeave = [&](TCustomMapView& sender) {
    EXPECT_EQ(&sender, &f.view);
    ++leaves;
  };

  auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
                  Qt::KeyboardModifiers mods) {
    QMouseEvent e(type, at, widget->mapToGlobal(at), button, buttons, mods);
    QCoreApplication::sendEvent(widget, &e);
  };
  send(QEvent::MouseButtonPress, {10, 20}, Qt::RightButton, Qt::RightButton, Qt::ControlModifier);
  send(QEvent::MouseMove, {11, 21}, Qt::NoButton, Qt::RightButton, Qt::ShiftModifier);
  send(QEvent::MouseButtonRelease, {12, 22}, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  send(QEvent::MouseButtonDblClick, {5, 6}, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(widget, &leave);

  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].what, 'd');
  EXPECT_EQ(seen[0].button, mbRight);
  EXPECT_EQ(seen[0].shift, ssRight | ssCtrl);
  EXPECT_EQ(seen[0].x, 10);
  EXPECT_EQ(seen[0].y, 20);
  EXPECT_EQ(seen[1].what, 'm');
  EXPECT_EQ(seen[1].shift, ssRight | ssShift);
  EXPECT_EQ(seen[2].what, 'u');
  EXPECT_EQ(seen[2].button, mbRight);
  EXPECT_EQ(seen[2].shift, 0);
  EXPECT_EQ(seen[3].what, 'd');
  EXPECT_EQ(seen[3].button, mbLeft);
  EXPECT_EQ(seen[3].shift, ssLeft | ssAlt | ssDouble);
  EXPECT_EQ(leaves, 1);
}

}  // namespace
}  // namespace qx
