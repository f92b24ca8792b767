#include "render/product_map.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classifier/binary_io.h"
#include "classifier/bit_set.h"
#include "classifier/classify_writer.h"
#include "mapdata/attr_block.h"
#include "mapdata/map_container.h"
#include "mapdata/map_writer.h"
#include "render/overview_map.h"
#include "render_support.h"
#include "temp_dir.h"

namespace qx {
namespace {

using test::kGround;
using test::Picture;
using test::TestView;

class NameTable : public TCityNameSource {
public:
  std::string NameOf(int objectIndex) const override {
    ++asked;
    auto it = names.find(objectIndex);
    return it == names.end() ? std::string() : it->second;
  }
  std::map<int, std::string> names;
  mutable int asked = 0;
};

// Records the objects drawn and the caption font each one left on the canvas.
class RecordingQXMap : public TQXMap {
public:
  void DrawObject() override {
    TQXMap::DrawObject();
    drawn.push_back(ObjInfo.Index);
    if (onDraw) onDraw(int(drawn.size()));
  }
  std::vector<int> drawn;
  std::function<void(int drawnSoFar)> onDraw;
};

// Classes, sorted by key: two settlement classes, a self-named class, a class kept out
// of object location, an ordinary area, an area that no scale shows and a solid area.
// Then, as a cut data set links them (class/qx.bas): a detail copy of the self-named class,
// one of the class kept out of location and a line outlining the plain area's copy.
enum : std::uint8_t {
  kSelfNamed,
  kTown,
  kVillage,
  kPlain,
  kNeverShown,
  kNotLocated,
  kSolid,
  kSelfNamedCopy,
  kNotLocatedCopy,
  kPlainOutline
};

class ProductMap : public ::testing::Test {
protected:
  static constexpr int kWidth = 200, kHeight = 100;

  void SetUp() override {
    ClassifierData data;
    auto add = [&](const char* code, std::uint16_t minScale, std::uint16_t maxScale,
                   std::uint16_t thinScale) {
      TClassRecord r = test::Class(3);
      std::copy(code, code + 8, r.ClassCode.begin());
      r.MinScale = minScale;
      r.MaxScale = maxScale;
      r.ThinScale = thinScale;
      r.Color = 14;
      r.Fill = 1;  // clear: captions stay readable in the tests
      r.OutlineColor = 14;
      data.classes.push_back(r);
      data.names.push_back(code);
    };
    add("31120000", 0, 65535, 200);
    add("41000000", 0, 65535, 200);
    add("42200000", 0, 65535, 200);
    add("50000000", 0, 65535, 0);
    add("60000000", 500, 400, 0);
    add("71111110", 0, 65535, 0);
    add("80000000", 0, 65535, 0);
    data.classes.back().Fill = 0;  // solid: covers what lies under it
    add("90000000", 0, 65535, 200);
    add("90000001", 0, 65535, 0);
    add("90000002", 0, 65535, 0);
    data.classes.back().Kind = 2;
    data.bases = {
        {"90000000", 3, "31120000", 3}, {"90000001", 3, "71111110", 3}, {"90000002", 2, "50000000", 3}};
    TAttrRecord name;
    name.AttrCode = {'0', '9'};
    name.AttrName = "name";
    name.AttrType = 'T';
    data.attrs.push_back(name);
    classifierBase_ = dir_.file("qx");
    WriteClassifier(classifierBase_, data);
  }

  int AddBox(std::uint8_t cls, int x0, int y0, int x1, int y1, const std::string& name = {}) {
    MapObject o;
    o.classIndex = cls;
    o.kind = 3;
    o.points = {{std::int16_t(x0), std::int16_t(y0)},
                {std::int16_t(x1), std::int16_t(y0)},
                {std::int16_t(x1), std::int16_t(y1)},
                {std::int16_t(x0), std::int16_t(y1)}};
    if (!name.empty()) AppendAttrText(o.attrs, 0, name);
    return writer_.Add(std::move(o));
  }

  void Open(std::vector<std::uint8_t> order = {kPlain, kTown, kVillage, kSelfNamed, kNeverShown,
                                               kNotLocated}) {
    writer_.SetClassOrder(order);
    writer_.SetWorldBounds(0, 0, 99, 199);
    writer_.SetGridBounds(0, 0, 199, 99);
    indexes_ = writer_.Write(dir_.file("map"), "01");
    if (patch_) patch_(dir_.file("map.A01"));
    auto layer = std::make_unique<RecordingQXMap>();
    map_ = layer.get();
    container_ = test::OpenSheet(std::move(layer), classifierBase_, dir_.file("map"), "01");
    ASSERT_TRUE(container_);
    map_->ProductClasses = ResolveProductClasses(*map_->Classify);
    map_->CityIndex = &names_;
    map_->FastModel()->NameAttribute = 0;
    picture_ = std::make_unique<Picture>(kWidth, kHeight);
    view_ = std::make_unique<TestView>(&picture_->Canvas(), kWidth, kHeight);
    AttachDrawView(*map_, view_.get());
  }

  int Index(int added) const { return indexes_[std::size_t(added)]; }

  struct Ink {
    int left, right, top;  // right is -1 when nothing has the colour
  };
  Ink InkBounds(TColor c) const {
    Ink ink{kWidth, -1, kHeight};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (picture_->At(x, y) == c) {
          ink.left = std::min(ink.left, x);
          ink.right = std::max(ink.right, x);
          ink.top = std::min(ink.top, y);
        }
    return ink;
  }

  test::TempDir dir_;
  std::string classifierBase_;
  MapWriter writer_;
  std::vector<int> indexes_;
  NameTable names_;
  std::function<void(const std::string& objectFile)> patch_;  // edits the written object file
  std::unique_ptr<TMapContainer> container_;
  RecordingQXMap* map_ = nullptr;
  std::unique_ptr<Picture> picture_;
  std::unique_ptr<TestView> view_;
};

TEST_F(ProductMap, ResolvesTheFixedClassesAndMarksMissingOnes) {
  Open();
  const TProductClasses& p = map_->ProductClasses;
  EXPECT_EQ(p.Settlements[0], kTown);
  EXPECT_EQ(p.Settlements[4], kVillage);
  for (int j : {1, 2, 3}) EXPECT_EQ(p.Settlements[j], 255) << j;
  EXPECT_EQ(p.SelfNamed[0], kSelfNamed);
  EXPECT_EQ(p.SelfNamed[1], 255);
  EXPECT_EQ(p.NotLocated[0], kNotLocated);
}

TEST_F(ProductMap, DrawsClassRunsInTableOrderAndSkipsHiddenOrOutOfScaleClasses) {
  const int town = AddBox(kTown, 10, 10, 20, 20);
  const int plain = AddBox(kPlain, 30, 10, 40, 20);
  AddBox(kNeverShown, 50, 10, 60, 20);
  const int village = AddBox(kVillage, 70, 10, 80, 20);
  Open({kVillage, kPlain, kTown, kNeverShown, kSelfNamed, kNotLocated});
  map_->DrawMap();
  EXPECT_EQ(map_->drawn, (std::vector<int>{Index(village), Index(plain), Index(town)}));

  ExcludeBit(*map_->Classify->FilterSet, kPlain);
  map_->drawn.clear();
  map_->DrawMap();
  EXPECT_EQ(map_->drawn, (std::vector<int>{Index(village), Index(town)}));
}

TEST_F(ProductMap, SettlementCaptionSizeFollowsItsSlotAndTheScale) {
  const int town = AddBox(kTown, 10, 10, 60, 60);
  const int village = AddBox(kVillage, 100, 10, 150, 60);
  Open();
  names_.names = {{Index(town), "Town"}, {Index(village), "Vil"}};
  struct Case {
    int added;
    std::uint16_t scale;
    int size;
    TFontStyles style;
  } cases[] = {
      {0, 125, 50, fsBold | fsUnderline},  // first slot: n + 10 with n = 5000 / 125 = 40
      {1, 125, 30, 0},                     // the last slot: 3/4 n, not bold
      {0, 200, 35, fsBold | fsUnderline},  // 25 + 10
      {0, 122, 51, fsBold | fsUnderline},  // 40.98 rounds to 41
      {0, 50, 51, fsBold | fsUnderline},   // closer than scale number 122: no larger
      {1, 1, 31, 0},
  };
  for (const auto& c : cases) {
    view_->state.ScaleNumber = c.scale;
    ASSERT_TRUE(map_->SelectObject(Index(c.added)));
    map_->DrawObject();
    EXPECT_EQ(map_->DrawView->DrawCanvas()->FontSize(), c.size) << c.added << " " << c.scale;
    EXPECT_EQ(map_->DrawView->DrawCanvas()->FontStyle(), c.style);
  }
}

TEST_F(ProductMap, NoCaptionAboveTheThinScale) {
  AddBox(kTown, 10, 10, 60, 60);
  AddBox(kPlain, 100, 10, 150, 60);  // thin scale 0: never captioned
  Open();
  view_->state.ScaleNumber = 201;
  map_->DrawMap();
  EXPECT_EQ(names_.asked, 0);
  view_->state.ScaleNumber = 200;
  map_->DrawMap();
  EXPECT_EQ(names_.asked, 1);
}

TEST_F(ProductMap, CaptionIsCentredOnTheMiddleOfTheBoundsAndNotRotated) {
  // An L-shaped settlement: its first point is far from the middle of its bounds.
  MapObject o;
  o.classIndex = kTown;
  o.kind = 3;
  o.points = {{20, 10}, {180, 10}, {180, 20}, {30, 20}, {30, 90}, {20, 90}};
  const int town = writer_.Add(std::move(o));
  Open();
  names_.names = {{Index(town), "WWWW"}};
  view_->state.ScaleNumber = 200;  // n = 25 points: a big caption
  ASSERT_TRUE(map_->SelectObject(Index(town)));
  map_->DrawObject();
  // Black caption pixels: their horizontal middle is the middle of the bounds (x 100),
  // and they start just below the bounds' middle row (y 50, row 49).
  const auto [left, right, top] = InkBounds(clBlack);
  ASSERT_GE(right, 0) << "no caption drawn";
  EXPECT_NEAR((left + right) / 2.0, 100, 3);
  EXPECT_GE(top, 49);
  EXPECT_LE(top, 49 + 12);
  EXPECT_EQ(map_->DrawView->DrawCanvas()->Escapement(), 0);
}

TEST_F(ProductMap, CaptionOfASettlementAtNegativeGridCoordinatesStaysOnIt) {
  const int town = AddBox(kTown, -90, -40, -10, -10);
  Open();
  names_.names = {{Index(town), "WW"}};
  // Grid x -100..99 and y -50..49 fill the picture: column = x + 100, row = 49 - y.
  view_->state.Grid = TGridTransform{1, 100, 1, 49};
  view_->state.ScaleNumber = 200;
  ASSERT_TRUE(map_->SelectObject(Index(town)));
  map_->DrawObject();
  const auto [left, right, top] = InkBounds(clBlack);
  ASSERT_GE(right, 0) << "no caption drawn";
  EXPECT_NEAR((left + right) / 2.0, 50, 3);  // the middle of x -90..-10
  EXPECT_GE(top, 74);                        // y -25
}

TEST_F(ProductMap, SelfNamedClassCaptionComesFromItsOwnName) {
  AddBox(kSelfNamed, 10, 10, 190, 90, "Lake");
  Open();
  view_->state.ScaleNumber = 125;
  map_->DrawMap();
  EXPECT_EQ(names_.asked, 0);  // not a settlement
  TCanvas& canvas = *map_->DrawView->DrawCanvas();
  EXPECT_EQ(canvas.FontSize(), 48);
  EXPECT_EQ(canvas.FontStyle(), fsItalic | fsUnderline);
  EXPECT_GT(picture_->Count(RGB(192, 192, 192)), 0);
}

TEST_F(ProductMap, CaptionsAreDrawnOverEveryLaterClassOfTheWalk) {
  const int town = AddBox(kTown, 20, 20, 180, 80);
  const int solid = AddBox(kSolid, 0, 0, 199, 99);  // drawn after the town, over all of it
  Open({kTown, kSolid, kPlain, kVillage, kSelfNamed, kNeverShown, kNotLocated});
  names_.names = {{Index(town), "WWWW"}};
  view_->state.ScaleNumber = 200;
  map_->DrawMap();
  EXPECT_EQ(map_->drawn, (std::vector<int>{Index(town), Index(solid)}));
  EXPECT_GT(picture_->Count(clBlack), 20) << "the caption lies under the later class";
}

TEST_F(ProductMap, APaintOfSeveralSheetsCollectsTheCaptionsInDrawingOrder) {
  struct Case {
    std::vector<std::uint8_t> order;
    std::vector<std::string> captions;
  } cases[] = {
      {{kTown, kSelfNamed, kPlain, kVillage, kNeverShown, kNotLocated, kSolid}, {"Town", "Lake"}},
      {{kSelfNamed, kTown, kPlain, kVillage, kNeverShown, kNotLocated, kSolid}, {"Lake", "Town"}},
  };
  for (const Case& c : cases) {
    writer_ = MapWriter();
    const int town = AddBox(kTown, 20, 20, 180, 80);
    AddBox(kSelfNamed, 30, 30, 170, 70, "Lake");
    Open(c.order);
    names_.names = {{Index(town), "Town"}};
    TCaptionList paint;
    view_->paintCaptions = &paint;
    view_->state.ScaleNumber = 150;
    map_->DrawMap();
    std::vector<std::string> texts;
    for (const TCaption& caption : paint.Captions()) texts.push_back(caption.Text);
    EXPECT_EQ(texts, c.captions);
    // They wait for the view: nothing of them is on the picture yet.
    EXPECT_EQ(picture_->Count(clBlack), 0);
    EXPECT_EQ(picture_->Count(RGB(192, 192, 192)), 0);
    // Drawn later, each keeps the font it was set in.
    ASSERT_EQ(paint.Captions().size(), 2u);
    for (const TCaption& caption : paint.Captions()) {
      const bool isTown = caption.Text == "Town";
      EXPECT_EQ(caption.FontColor, isTown ? clBlack : RGB(192, 192, 192));
      EXPECT_EQ(caption.FontSize, isTown ? 43 : 40);  // 5000 / 150 + 10 and 6000 / 150
      EXPECT_EQ(caption.FontStyle, isTown ? (fsBold | fsUnderline) : (fsItalic | fsUnderline));
    }
    paint.DrawAll(*map_->DrawView->DrawCanvas());
    EXPECT_GT(picture_->Count(clBlack), 0);
  }
}

// The log tells which settlements a view names: those whose caption found room, not
// every one that asked for it.
TEST_F(ProductMap, TheLogNamesASettlementOnlyWhenItsCaptionIsDrawn) {
  const int town = AddBox(kTown, 20, 20, 180, 80);
  const int piece = AddBox(kVillage, 90, 45, 110, 55);  // the same name again, close by
  const int lone = AddBox(kVillage, 0, 0, 10, 10);      // a name of its own
  Open();
  names_.names = {{Index(town), "Twin"}, {Index(piece), "Twin"}, {Index(lone), "Lone"}};
  TCaptionLog log;
  view_->captionLog = &log;
  view_->state.ScaleNumber = 200;
  map_->DrawMap();
  std::vector<std::pair<std::string, bool>> named;
  for (const TLoggedSettlement& s : log.Settlements()) named.emplace_back(s.Name, s.Named);
  EXPECT_EQ(named,
            (std::vector<std::pair<std::string, bool>>{{"Twin", true}, {"Twin", false}, {"Lone", true}}));
  ASSERT_EQ(log.Captions().size(), 2u);
  EXPECT_EQ(log.Captions()[0].Text, "Twin");
  EXPECT_EQ(log.Captions()[0].FontSize, 35);
  EXPECT_EQ(log.Captions()[1].Text, "Lone");
}

TEST_F(ProductMap, LocationSkipsFilteredOutOfScaleAndExcludedClasses) {
  AddBox(kTown, 10, 10, 20, 20);
  AddBox(kNotLocated, 30, 10, 40, 20);
  AddBox(kNeverShown, 50, 10, 60, 20);
  AddBox(kPlain, 70, 10, 80, 20);
  Open();
  auto locatable = [&](int added) {
    EXPECT_TRUE(map_->SelectObject(Index(added)));
    return map_->CanLocate();
  };
  EXPECT_TRUE(locatable(0));
  EXPECT_FALSE(locatable(1));
  EXPECT_FALSE(locatable(2));
  EXPECT_TRUE(locatable(3));
  ExcludeBit(*map_->Classify->FilterSet, kPlain);
  EXPECT_FALSE(locatable(3));
}

// The copies a cut set draws a class in are that class to the map: the lake's detail
// copy names itself, the copy of a class left out of location is left out too, and an
// area's outline line is found as the area, never apart from it.
TEST_F(ProductMap, CopiesOfAClassAreThatClassToCaptionsAndLocation) {
  AddBox(kSelfNamedCopy, 10, 10, 190, 90, "Lake");
  AddBox(kNotLocatedCopy, 30, 10, 40, 20);
  MapObject outline{kPlainOutline, 2, {{70, 10}, {80, 10}, {80, 20}}, {}};
  writer_.Add(std::move(outline));
  Open({kPlain, kSelfNamedCopy, kNotLocatedCopy, kPlainOutline});
  for (const DamageReport& r : map_->Classify->LoadReports)
    EXPECT_NE(r.file, classifierBase_ + ".bas") << DescribeDamage(r);
  view_->state.ScaleNumber = 125;
  map_->DrawMap();
  EXPECT_GT(picture_->Count(RGB(192, 192, 192)), 0);  // the lake's name
  auto locatable = [&](int added) {
    EXPECT_TRUE(map_->SelectObject(Index(added)));
    return map_->CanLocate();
  };
  EXPECT_FALSE(locatable(1));
  EXPECT_FALSE(locatable(2));
  EXPECT_TRUE(locatable(0));
  // The object page names the class the copy stands for.
  ASSERT_TRUE(map_->SelectObject(Index(0)));
  std::vector<std::string> text;
  map_->GetAttributeText(text);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text[0], "31120000");
}

// A long paint of the main map can be stopped: Escape is looked for every 128 objects
// it reads, over the class runs in drawing order; a paint that is not stopped draws
// every object once, in run order, as before.
TEST_F(ProductMap, EscapeIsPolledEvery128ObjectsOfTheClassRuns) {
  for (int i = 0; i < 200; ++i) AddBox(kPlain, i % 190, 10, i % 190 + 5, 15);
  for (int i = 0; i < 200; ++i) AddBox(kTown, i % 190, 30, i % 190 + 5, 35);
  Open({kTown, kPlain, kVillage, kSelfNamed, kNeverShown, kNotLocated});
  map_->DrawMap();
  ASSERT_EQ(map_->drawn.size(), 400u);
  std::vector<int> runOrder;
  for (int i = 200; i < 400; ++i) runOrder.push_back(Index(i));
  for (int i = 0; i < 200; ++i) runOrder.push_back(Index(i));
  EXPECT_EQ(map_->drawn, runOrder);
  EXPECT_EQ(view_->polls, 4);  // before objects 0, 128, 256 and 384 of the walk

  // The 300th object drawn (a plain box, past the 200 towns) presses Escape.
  ExpectEscapeStopsAtNextPollButNotAPrint(*map_, *view_, 400, 300);
}

// Class runs that name the same objects again, or objects the map does not have, no
// longer multiply the work of a paint: each object is drawn once, by the first run
// naming it.
TEST_F(ProductMap, OverlappingAndOverlongClassRunsDrawEachObjectOnce) {
  std::vector<int> added;
  for (int i = 0; i < 10; ++i) added.push_back(AddBox(kPlain, 10 * i, 10, 10 * i + 5, 15));
  patch_ = [](const std::string& file) {
    std::vector<std::uint8_t> a = ReadWholeFile(file);
    auto put = [&](int entry, std::uint8_t cls, std::uint16_t first, std::uint16_t last) {
      std::uint8_t* r = a.data() + TMapHeader::kClassTableOffset + entry * TClassRange::kSize;
      r[0] = cls;
      PutU16(r + 1, first);
      PutU16(r + 3, last);
    };
    put(0, kPlain, 2, 5);
    put(1, kTown, 0, 9);         // overlaps run 0 on both sides: cut into 0..1 and 6..9
    put(2, kVillage, 0, 65535);  // names only objects drawn already, and many the map lacks
    put(3, kSelfNamed, 0, 65535);
    put(4, kNeverShown, 0, 65535);
    put(5, kNotLocated, 3, 3);
    WriteWholeFile(file, a);
  };
  Open();
  map_->DrawMap();
  std::vector<int> expected;
  for (int k : {2, 3, 4, 5, 0, 1, 6, 7, 8, 9}) expected.push_back(k);
  EXPECT_EQ(map_->drawn, expected);
}

TEST_F(ProductMap, SettlementDescriptionEndsWithItsName) {
  const int town = AddBox(kTown, 10, 10, 20, 20);
  AddBox(kPlain, 30, 10, 40, 20);
  Open();
  names_.names = {{Index(town), "Town"}};
  std::vector<std::string> lines;
  ASSERT_TRUE(map_->SelectObject(Index(0)));
  map_->GetAttributeText(lines);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "\xCD\xE0\xE7\xE2\xE0\xED\xE8\xE5:");
  EXPECT_EQ(lines[2], "Town");
  lines.clear();
  ASSERT_TRUE(map_->SelectObject(Index(1)));
  map_->GetAttributeText(lines);
  EXPECT_EQ(lines, std::vector<std::string>{"50000000"});
  // A settlement piece the city index does not name gets no empty name pair.
  const int piece = AddBox(kTown, 50, 10, 60, 20);
  Open();
  names_.names = {{Index(town), "Town"}};
  lines.clear();
  ASSERT_TRUE(map_->SelectObject(Index(piece)));
  map_->GetAttributeText(lines);
  EXPECT_EQ(lines.size(), 1u);
}

// The overview draws its map once, then restores it and draws the main view's frame.
class OverviewMap : public ProductMap {
protected:
  void OpenOverview() {
    writer_.SetWorldBounds(0, 0, 99, 199);
    writer_.SetGridBounds(0, 0, 199, 99);
    writer_.Write(dir_.file("map"), "vv");
    auto layer = std::make_unique<TBMPMap>();
    overview_ = layer.get();
    container_ = test::OpenSheet(std::move(layer), classifierBase_, dir_.file("map"), "vv");
    ASSERT_TRUE(container_);
    picture_ = std::make_unique<Picture>(kWidth, kHeight);
    view_ = std::make_unique<TestView>(&picture_->Canvas(), kWidth, kHeight);
    AttachDrawView(*overview_, view_.get());
    // One-to-one with pixels: world north = y, east = x.
    overview_->NorthToRow = [](double north) { return int(kHeight - 1 - north); };
    overview_->EastToColumn = [](double east) { return int(east); };
    overview_->Redraw = [this] { ++redraws_; };
  }
  TBMPMap* overview_ = nullptr;
  int redraws_ = 0;
};

TEST_F(OverviewMap, RepaintRestoresThePictureAndDrawsTheFrame) {
  MapObject line;
  line.classIndex = kPlain;
  line.kind = 2;
  line.points = {{0, 80}, {199, 80}};
  writer_.Add(std::move(line));
  OpenOverview();
  overview_->SetViewFrame(20, 50, 60, 150);
  EXPECT_EQ(redraws_, 1);

  overview_->DrawMap();
  ASSERT_NE(overview_->Picture(), nullptr);
  const TColor lineColour = picture_->At(10, 99 - 80);
  EXPECT_NE(lineColour, kGround);
  EXPECT_FALSE(overview_->Model->Active());  // files are not read again

  // Wipe the window: the next paint brings the map back from the picture.
  picture_->Canvas().SetBrushStyle(bsSolid);
  picture_->Canvas().SetBrushColor(kGround);
  picture_->Canvas().FillRect(TRect{0, 0, kWidth, kHeight});
  overview_->DrawMap();
  EXPECT_EQ(picture_->At(10, 99 - 80), lineColour);
  EXPECT_EQ(picture_->At(50, 99 - 40), clBlack);              // left edge of the frame
  EXPECT_EQ(picture_->At(100, 99 - 40 - 3), RGB(0, 0, 255));  // top of the circle
}

TEST_F(OverviewMap, APictureMadeInAPartialPaintHoldsTheWholeMap) {
  MapObject line;
  line.classIndex = kPlain;
  line.kind = 2;
  line.points = {{0, 80}, {199, 80}};
  writer_.Add(std::move(line));
  OpenOverview();
  // The first paint is asked for a strip at the left only (a window that grew).
  picture_->Canvas().SetClipRect(TRect{0, 0, 20, kHeight});
  overview_->DrawMap();
  picture_->Canvas().ResetClip();
  const TColor lineColour = picture_->At(10, 99 - 80);
  ASSERT_NE(lineColour, kGround);

  // A later paint of the whole window restores the map everywhere from the picture.
  picture_->Canvas().SetBrushStyle(bsSolid);
  picture_->Canvas().SetBrushColor(kGround);
  picture_->Canvas().FillRect(TRect{0, 0, kWidth, kHeight});
  overview_->DrawMap();
  EXPECT_EQ(picture_->At(150, 99 - 80), lineColour);
}

}  // namespace
}  // namespace qx
