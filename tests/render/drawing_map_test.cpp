#include "render/drawing_map.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classifier/classify_writer.h"
#include "mapdata/attr_block.h"
#include "mapdata/map_container.h"
#include "mapdata/map_writer.h"
#include "render/palette.h"
#include "render_support.h"
#include "temp_dir.h"

namespace qx {
namespace {

using test::kGround;
using test::Picture;
using test::TestView;

constexpr TColor kLime = RGB(0, 255, 0);
constexpr TColor kBlue = RGB(0, 0, 255);    // 12: points
constexpr TColor kRed = RGB(255, 0, 0);     // 9: lines
constexpr TColor kCyan = RGB(0, 255, 255);  // 14: area fill
constexpr TColor kNavy = RGB(0, 0, 128);    // 4: texts

// Class indexes of the fixture classifier (sorted by key).
enum : std::uint8_t { kPoint, kLine, kArea, kText, kLineClassForAreas, kBoldText };

// A layer that records the objects it is asked to draw.
class RecordingMap : public TDrawingMap {
public:
  void DrawObject() override {
    drawn.push_back(ObjInfo.Index);
    if (onDraw) onDraw(ObjInfo.Index);
    TDrawingMap::DrawObject();
  }
  TCaptionList* Captions() const override { return later; }
  std::vector<int> drawn;
  std::function<void(int)> onDraw;
  TCaptionList* later = nullptr;  // where text objects wait, when set
};

// A sheet whose grid (x 0..199, y 0..99) is one-to-one with the pixels of a 200 x 100
// picture: column = x, row = 99 - y.
class MapDrawing : public ::testing::Test {
protected:
  static constexpr int kWidth = 200, kHeight = 100;

  void SetUp() override { WriteClassifierFiles(); }

  void WriteClassifierFiles() {
    ClassifierData data;
    auto add = [&](const char* code, std::uint8_t kind, auto&& tune) {
      TClassRecord r = test::Class(kind);
      std::copy(code, code + 8, r.ClassCode.begin());
      tune(r);
      data.classes.push_back(r);
      data.names.push_back(code);
    };
    add("10000000", 1, [](TClassRecord& r) {
      r.Color = 12;
      r.Symbol = 0;
    });
    add("20000000", 2, [](TClassRecord& r) { r.Color = 9; });
    add("30000000", 3, [](TClassRecord& r) {
      r.Color = 14;
      r.Fill = 0;
      r.OutlineColor = 0;
    });
    add("40000000", 4, [](TClassRecord& r) { r.Color = 4; });
    add("50000000", 2, [](TClassRecord& r) {
      r.Color = 14;
      r.Fill = 0;
    });
    add("60000000", 4, [](TClassRecord& r) {
      r.Color = 4;
      r.FontStyle = 9;
      r.FontSize = 10;
    });
    TAttrRecord name;
    name.AttrCode = {'0', '9'};
    name.AttrName = "name";
    name.AttrType = 'T';
    data.attrs.push_back(name);
    // An L with its corner as anchor: up from and right of the position.
    data.symbols.push_back(test::Symbol(0, 2, {"#", "#", "###"}));
    classifierBase_ = dir_.file("qx");
    WriteClassifier(classifierBase_, data);
  }

  int Add(std::uint8_t cls, std::uint8_t kind, std::vector<TGridPoint> pts, const std::string& name = {}) {
    MapObject o;
    o.classIndex = cls;
    o.kind = kind;
    o.points = std::move(pts);
    if (!name.empty()) AppendAttrText(o.attrs, 0, name);
    return writer_.Add(std::move(o));
  }

  // Writes the map and opens it on a fresh layer drawing into a fresh picture.
  void Open() {
    writer_.SetWorldBounds(0, 0, 99, 199);
    writer_.SetGridBounds(0, 0, 199, 99);
    indexes_ = writer_.Write(dir_.file("map"), "01");
    auto layer = std::make_unique<RecordingMap>();
    map_ = layer.get();
    container_ = test::OpenSheet(std::move(layer), classifierBase_, dir_.file("map"), "01");
    ASSERT_TRUE(container_);
    map_->FastModel()->NameAttribute = 0;
    picture_ = std::make_unique<Picture>(kWidth, kHeight);
    view_ = std::make_unique<TestView>(&picture_->Canvas(), kWidth, kHeight);
    AttachDrawView(*map_, view_.get());
  }

  // Draws object number `added` (in the order of Add) on its own.
  void DrawOne(int added, int highlight = -1) {
    map_->HighlightIndex = std::int16_t(highlight < 0 ? -1 : indexes_[std::size_t(highlight)]);
    ASSERT_TRUE(map_->SelectObject(indexes_[std::size_t(added)]));
    map_->DrawObject();
  }

  Picture& Pic() { return *picture_; }
  TCanvas& Canvas() { return picture_->Canvas(); }
  static int Row(int y) { return kHeight - 1 - y; }

  test::TempDir dir_;
  std::string classifierBase_;
  MapWriter writer_;
  std::vector<int> indexes_;
  std::unique_ptr<TMapContainer> container_;
  RecordingMap* map_ = nullptr;
  std::unique_ptr<Picture> picture_;
  std::unique_ptr<TestView> view_;
};

TEST_F(MapDrawing, PointSymbolAnchorOnTheObjectsPosition) {
  Add(kPoint, 1, {{50, 30}});
  Open();
  DrawOne(0);
  EXPECT_EQ(Pic().At(50, Row(30)), kBlue);
  EXPECT_EQ(Pic().At(50, Row(32)), kBlue);
  EXPECT_EQ(Pic().At(52, Row(30)), kBlue);
  EXPECT_EQ(Pic().At(49, Row(30)), kGround);
  EXPECT_EQ(Pic().At(50, Row(29)), kGround);
  EXPECT_EQ(Pic().Count(kBlue), 5);
}

TEST_F(MapDrawing, LinesAndAreasInTheirClassColours) {
  Add(kLine, 2, {{10, 10}, {60, 10}});
  Add(kArea, 3, {{100, 20}, {150, 20}, {150, 60}, {100, 60}});
  Open();
  DrawOne(0);
  DrawOne(1);
  EXPECT_EQ(Pic().At(30, Row(10)), kRed);
  EXPECT_EQ(Pic().At(30, Row(11)), kGround);
  EXPECT_EQ(Pic().At(125, Row(40)), kCyan);
  EXPECT_EQ(Pic().At(100, Row(40)), MapColors[0]) << "outline";
}

TEST_F(MapDrawing, HighlightedObjectsAreLime) {
  Add(kPoint, 1, {{20, 50}});
  Add(kLine, 2, {{40, 50}, {80, 50}});
  Add(kArea, 3, {{100, 20}, {150, 20}, {150, 60}, {100, 60}});
  Add(kText, 4, {{160, 40}}, "Wg");
  Open();
  struct Case {
    int object;
    int x, y;
  } cases[] = {{0, 20, 50}, {1, 60, 50}, {2, 100, 40}};
  for (const Case& c : cases) {
    DrawOne(c.object, c.object);
    EXPECT_EQ(Pic().At(c.x, Row(c.y)), kLime) << c.object;
  }
  EXPECT_EQ(Pic().At(125, Row(40)), kCyan) << "a highlighted area keeps its fill";
  view_->state.ScaleNumber = 50;  // a large text
  DrawOne(3, 3);
  EXPECT_GT(Pic().Count(kLime, 155, 0, 200, 100), 0);
  EXPECT_EQ(Pic().Count(kNavy), 0);

  // The highlight pass over an existing picture: the area outline alone, fill untouched.
  DrawOne(2);
  map_->DrawMode = 3;
  Canvas().SetBrushColor(RGB(1, 2, 3));
  DrawOne(2, 2);
  EXPECT_EQ(Pic().At(100, Row(40)), kLime);
  EXPECT_EQ(Pic().At(125, Row(40)), kCyan);
}

TEST_F(MapDrawing, PrintingUsesThePrintPalette) {
  Add(kArea, 3, {{100, 20}, {150, 20}, {150, 60}, {100, 60}});
  Open();
  view_->state.Printing = true;
  DrawOne(0);
  EXPECT_EQ(Pic().At(125, Row(40)), RGB(0, 0, 255)) << "print entry 46";
}

// The clipping follows the class, the primitive the object: an area object of a line
// class is cut as an open line (no closing edge) and still filled as a polygon. The
// outline below leaves the view at the right; its closing edge comes back inside.
TEST_F(MapDrawing, ClippingFollowsTheClassKind) {
  struct Case {
    const char* name;
    std::uint8_t cls;
    double denominator, cutScale;
    bool printing;
    bool filledBelowTheDiagonal;
  } cases[] = {
      {"line class, zoomed in: cut as a line", kLineClassForAreas, 1000, 5000, false, false},
      {"area class, zoomed in: cut as an outline", kArea, 1000, 5000, false, true},
      {"line class, zoomed out: not cut", kLineClassForAreas, 5000, 5000, false, true},
      {"line class, printing: always cut", kLineClassForAreas, 5000, 0, true, false},
  };
  for (const Case& c : cases) {
    writer_ = MapWriter();
    Add(c.cls, 3, {{150, 60}, {150, 20}, {250, 20}, {250, 60}});
    Open();
    view_->state.ScaleDenominator = c.denominator;
    view_->state.CutScale = c.cutScale;
    view_->state.Printing = c.printing;
    DrawOne(0);
    const TColor fill = c.printing ? MapColors[14 + PrintPaletteOffset] : kCyan;
    // Cut as a line, the outline is the triangle (150,60) (150,20) (199,20).
    EXPECT_EQ(Pic().At(160, Row(25)), fill) << c.name;
    EXPECT_EQ(Pic().At(190, Row(55)) == fill, c.filledBelowTheDiagonal) << c.name;
  }
}

TEST_F(MapDrawing, OutlineOutsideTheSheetDrawsNothingWhenClipped) {
  // The visible grid lies beyond the sheet's extent: the clip rectangle is empty.
  Add(kArea, 3, {{10, 10}, {60, 10}, {60, 60}});
  Open();
  view_->state.Grid.ColumnOffset = -1000;  // view shows x 1000..1199
  view_->state.ScaleDenominator = 1;
  view_->state.CutScale = 10;
  DrawOne(0);
  EXPECT_EQ(Pic().Count(kGround), kWidth * kHeight);
}

TEST_F(MapDrawing, TextSizeStyleAndDirection) {
  Add(kText, 4, {{20, 50}, {60, 50}}, "Wg");
  Add(kText, 4, {{20, 50}}, "Wg");
  Add(kText, 4, {{20, 50}, {20, 50}}, "Wg");
  Add(kBoldText, 4, {{20, 50}, {20, 80}}, "Wg");
  Add(kText, 4, {{20, 50}, {60, 50}});  // no name
  Open();
  struct Case {
    int object;
    int scaleNumber;
    int size;  // 0: not drawn
    int escapement;
    TFontStyles style;
  } cases[] = {
      {0, 122, 7, 3600, 0},
      {0, 50, 7, 3600, 0},  // closer than scale number 122: no larger
      {0, 145, 6, 3600, 0},
      {0, 146, 0, 0, 0},
      {1, 122, 7, 0, 0},
      {2, 122, 7, 2700, 0},
      {3, 500, 10, 900, fsBold | fsStrikeOut},
      {4, 100, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Open();
    Canvas().SetFontSize(99);
    Canvas().SetEscapement(-1);
    Canvas().SetBrushStyle(bsSolid);
    view_->state.ScaleNumber = std::uint16_t(c.scaleNumber);
    DrawOne(c.object);
    const std::string what = "object " + std::to_string(c.object) + " at " + std::to_string(c.scaleNumber);
    if (c.size == 0) {
      EXPECT_EQ(Canvas().FontSize(), 99) << what;
      EXPECT_EQ(Pic().Count(kNavy), 0) << what;
      continue;
    }
    EXPECT_EQ(Canvas().FontSize(), c.size) << what;
    EXPECT_EQ(Canvas().Escapement(), c.escapement) << what;
    EXPECT_EQ(Canvas().FontStyle(), c.style) << what;
    EXPECT_EQ(Canvas().TextAlign(), TA_LEFT | TA_BOTTOM) << what;
    EXPECT_EQ(Canvas().BrushStyle(), bsClear) << what;
    EXPECT_EQ(Canvas().FontName(), "Arial CYR") << what;
    EXPECT_GT(Pic().Count(kNavy), 0) << what;
  }
}

TEST_F(MapDrawing, HorizontalTextStandsOnItsPoint) {
  Add(kText, 4, {{20, 50}, {60, 50}}, "WWW");
  Open();
  view_->state.ScaleNumber = 50;
  DrawOne(0);
  // Bottom-left alignment: the text lies above and right of (20, row 49), not below or left.
  EXPECT_GT(Pic().Count(kNavy, 20, Row(50) - 25, 80, Row(50) + 1), 20);
  EXPECT_EQ(Pic().Count(kNavy, 0, Row(50) + 2, kWidth, kHeight), 0);
  EXPECT_EQ(Pic().Count(kNavy, 0, 0, 19, kHeight), 0);
}

// A layer that letters its map last hands its text objects to the caption list, which
// later sets them exactly as the layer would have: same point, direction and font.
TEST_F(MapDrawing, TextObjectsWaitingForTheCaptionsAreDrawnAsTheyWouldHaveBeen) {
  Add(kText, 4, {{20, 50}, {60, 50}}, "WWW");
  Add(kBoldText, 4, {{150, 20}, {180, 80}}, "Wg");
  Add(kText, 4, {{100, 50}, {60, 50}});  // no name: no caption
  Open();
  view_->state.ScaleNumber = 50;
  map_->DrawMap();
  const QImage direct = Pic().Canvas().Image()->copy();
  ASSERT_GT(Pic().Count(kNavy), 20);

  Open();
  view_->state.ScaleNumber = 50;
  TCaptionList later;
  map_->later = &later;
  map_->DrawMap();
  EXPECT_EQ(Pic().Count(kNavy), 0) << "drawn before the captions";
  ASSERT_EQ(later.Captions().size(), 2u);
  const TCaption& bold = later.Captions()[1];
  EXPECT_EQ(bold.ClassCode, "60000000");
  EXPECT_EQ(bold.Kind, 4);
  EXPECT_EQ(bold.Align, unsigned(TA_LEFT | TA_BOTTOM));
  EXPECT_NE(bold.Escapement, 0);
  EXPECT_FALSE(bold.Movable);
  later.DrawAll(Canvas());
  EXPECT_EQ(*Pic().Canvas().Image(), direct);
}

// Dropping vertices that land on the pixel of the one before must not change the picture.
TEST_F(MapDrawing, DenseLineDrawsAsItsPixelPath) {
  std::vector<TGridPoint> pts;
  for (int i = 0; i < 2000; ++i)
    pts.push_back(TGridPoint{std::int16_t(i), std::int16_t(int(400 + 300 * std::sin(i / 150.0)))});
  Add(kLine, 2, pts);
  Open();
  for (double scale : {0.1, 0.05}) {
    for (int width : {1, 3}) {
      Open();
      view_->state.Grid = TGridTransform{scale, 0, scale, 80};
      map_->SelectObject(indexes_[0]);
      map_->ClassRec.PenWidth = std::uint8_t(width);
      map_->DrawObject();  // SelectStyle takes the width from ClassRec

      Picture direct(kWidth, kHeight);
      std::vector<TPoint> px;
      for (const TGridPoint& p : pts)
        px.push_back(TPoint{view_->state.Grid.GridXToColumn(p.x), view_->state.Grid.GridYToRow(p.y)});
      direct.Canvas().SetPenColor(kRed);
      direct.Canvas().SetPenWidth(width);
      direct.Canvas().Polyline(px.data(), int(px.size()));
      int differ = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) differ += Pic().At(x, y) != direct.At(x, y);
      EXPECT_EQ(differ, 0) << "scale " << scale << " width " << width;
    }
  }
}

// Stretches of a solid line out of sight are left out before stroking; what shows must
// be what the whole line gives, for the whole picture and for a strip being repainted.
TEST_F(MapDrawing, LineLeavingAndReenteringTheClipDrawsAsTheWholeLine) {
  // First a jog just left of x 150, the edge of the second clip box: out of the box,
  // but a wide pen reaches into it.
  std::vector<TGridPoint> pts = {{160, 10}, {148, 20}, {149, 30}, {160, 40}};
  for (int i = 0; i <= 400; ++i) {
    const double t = i / 400.0 * 6.2831853;
    pts.push_back(TGridPoint{std::int16_t(100 + 260 * std::cos(t)), std::int16_t(50 + 90 * std::sin(3 * t))});
  }
  Add(kLine, 2, pts);
  const TRect clips[] = {{0, 0, kWidth, kHeight}, {150, 0, kWidth, kHeight}, {0, 80, kWidth, 95}};
  for (const TRect& clip : clips) {
    for (int width : {1, 3, 5}) {
      Open();
      Canvas().SetClipRect(clip);
      map_->SelectObject(indexes_[0]);
      map_->ClassRec.PenWidth = std::uint8_t(width);
      map_->DrawObject();

      Picture direct(kWidth, kHeight);
      std::vector<TPoint> px;
      for (const TGridPoint& p : pts) px.push_back(TPoint{p.x, std::int16_t(Row(p.y))});
      direct.Canvas().SetClipRect(clip);
      direct.Canvas().SetPenColor(kRed);
      direct.Canvas().SetPenWidth(width);
      direct.Canvas().Polyline(px.data(), int(px.size()));
      int differ = 0, drawn = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          differ += Pic().At(x, y) != direct.At(x, y);
          drawn += Pic().At(x, y) == kRed;
        }
      EXPECT_GT(drawn, 0) << "clip " << clip.Left << "," << clip.Top << " width " << width;
      EXPECT_EQ(differ, 0) << "clip " << clip.Left << "," << clip.Top << " width " << width;
    }
  }
}

TEST_F(MapDrawing, WithoutAViewNothingIsDrawn) {
  Add(kLine, 2, {{10, 10}, {60, 10}});
  Open();
  AttachDrawView(*map_, nullptr);
  map_->DrawMap();
  ASSERT_TRUE(map_->SelectObject(0));
  map_->DrawObject();
  EXPECT_EQ(Pic().Count(kGround), kWidth * kHeight);
}

// ---- the walk over a whole map

TEST_F(MapDrawing, ObjectsOutsideTheClipBoxAreNotDrawn) {
  // Bounds tests are inclusive: the clip box x 0..99 (right edge 100 exclusive) gives a
  // grid right side of 100.
  Add(kLine, 2, {{99, 10}, {99, 20}});
  Add(kLine, 2, {{100, 10}, {130, 20}});
  Add(kLine, 2, {{101, 10}, {130, 20}});
  Add(kLine, 2, {{-40, 10}, {-1, 20}});  // off the sheet to the left
  Add(kPoint, 1, {{150, 50}});
  Open();
  Canvas().SetClipRect(TRect{0, 0, 100, kHeight});
  map_->DrawMap();
  EXPECT_EQ(map_->drawn, (std::vector<int>{indexes_[0], indexes_[1]}));
}

TEST_F(MapDrawing, EscapeIsPolledEvery128ObjectsAndStopsTheMap) {
  for (int i = 0; i < 400; ++i) Add(kLine, 2, {{std::int16_t(i % 200), 5}, {std::int16_t(i % 200), 9}});
  Open();
  // Object 300 is the 301st drawn; objects 301 ... 383 are still drawn.
  const std::vector<int> stopped = ExpectEscapeStopsAtNextPollButNotAPrint(*map_, *view_, 400, 301);
  ASSERT_FALSE(stopped.empty());
  EXPECT_EQ(stopped.back(), 383);
}

TEST_F(MapDrawing, LaterObjectsPaintOverEarlierOnes) {
  writer_.SetClassOrder({kArea, kLine});
  Add(kArea, 3, {{10, 10}, {60, 10}, {60, 60}, {10, 60}});
  Add(kLine, 2, {{0, 30}, {100, 30}});
  Open();
  map_->DrawMap();
  EXPECT_EQ(Pic().At(30, Row(30)), kRed);
  EXPECT_EQ(Pic().At(30, Row(40)), kCyan);
}

}  // namespace
}  // namespace qx
