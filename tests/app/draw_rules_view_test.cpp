// A data set's drawing rules (class/qx.drw) as the viewer takes them when the set opens:
// names along a road, a settlement lettered by its rule (at its place node where the
// name index knows one), the road widened and cased, the same picture from one thread
// and from bands; a damaged file told and the map drawn as if the set had none.
#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <optional>

#include "app/city_index.h"
#include "app/main_window.h"
#include "app_fixture.h"
#include "classifier/cp1251.h"
#include "control/map_control.h"
#include "form_fixture.h"
#include "mapdata/name_index.h"
#include "qt_app.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx {
namespace {

constexpr char kRules[] =
    "qxdraw 1\n"
    "halo 255,255,255 2\n"
    "gap 3\n"
    "class 20000000 2 label=line size=12-12@1000-1000 spacing=150 width=7@10000000 casing=0,0,255,2\n"
    "class 41000000 3 label=area font=serif style=b size=20-20@1000-1000 color=0,0,0\n";

// The fixture's set with a long named road across the middle of its map and a town townSide
// grid units across; with townLabel, a name index that names the town and gives it that
// label point.
test::AppFixture WriteSet(const std::filesystem::path& root, const char* rules,
                          std::optional<TNameLabelPoint> townLabel = std::nullopt,
                          std::int16_t townSide = 200) {
  const std::int16_t far = std::int16_t(100 + townSide);
  test::AppFixture f = test::WriteAppFixture(root);
  MapWriter w;
  w.SetWorldBounds(test::kNorth0, test::kEast0, test::kNorth0 + test::kWorldSide,
                   test::kEast0 + test::kWorldSide);
  w.SetGridBounds(0, 0, test::kGridSide, test::kGridSide);
  std::vector<std::uint8_t> name;
  AppendAttrText(name, test::kNameAttr, "Hauptstrasse");
  // The road's number, in the fixture's one number attribute.
  AppendAttrNumber(name, test::kHeightAttr, 28);
  const int town =
      w.Add({test::kTownClass, 3, {{100, 100}, {far, 100}, {far, far}, {100, far}, {100, 100}}, {}});
  w.Add({test::kRoadClass, 2, {{0, 500}, {400, 520}, {1000, 540}}, name});
  const std::vector<int> index = w.Write(f.DataBase(), kMainMapCode);
  std::vector<std::int16_t> entries(2, -1);
  entries[std::size_t(index[std::size_t(town)])] = 0;
  WriteCityIndex(f.DataBase(), 0, entries, {Utf8ToCp1251("Berjosowka"), "-"});
  if (rules) std::ofstream(f.ClassifierBase() + ".drw", std::ios::binary) << rules;
  if (townLabel) {
    TNameRecord r;
    r.Name = "Berjosowka";
    r.Kind = TNameKind::Town;
    r.Rank = 1;
    r.Bounds = {int(test::EastOf({100, 100})), int(test::NorthOf({100, 100})), int(test::EastOf({300, 300})),
                int(test::NorthOf({300, 300}))};
    r.Label = *townLabel;
    TNamePiece piece;
    piece.Object = std::uint32_t(index[std::size_t(town)]);
    r.Pieces = {piece};
    WriteNameIndex(f.DataBase() + kNameIndexExtension, {r});
  }
  return f;
}

struct TPainted {
  QImage picture;
  std::vector<TLoggedCaption> captions;
};

TPainted Paint(TQXForm& form, int threads) {
  TMapView& view = form.MainMapView();
  TCaptionLog log;
  view.SetCaptionLog(&log);
  view.SetPaintThreads(threads);
  view.Redraw();
  view.SetCaptionLog(nullptr);
  return {view.Surface().Image().copy(), log.Captions()};
}

int CountColour(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}

TEST(DrawRulesView, TheRulesLetterTheRoadAlongItAndTheTownByTheirRules) {
  test::App();
  test::TempDir withDir, withoutDir;
  const test::AppFixture with = WriteSet(withDir.path(), kRules);
  WriteSet(withoutDir.path(), nullptr);
  const auto ruled = test::LoadedForm(with.dir, 600, 600);
  const auto plain = test::LoadedForm(withoutDir.path().string() + "/", 600, 600);
  ASSERT_NE(ruled->Startup().MainMap()->Rules, nullptr);
  EXPECT_EQ(plain->Startup().MainMap()->Rules, nullptr);

  const TPainted r = Paint(*ruled, 1);
  int along = 0, town = 0;
  for (const TLoggedCaption& c : r.captions) {
    if (c.Text == "Hauptstrasse") {
      ++along;
      EXPECT_EQ(c.Kind, 2);
      EXPECT_LE(c.Height, 12);
      // The road climbs gently to the right: the name follows it, never upside down.
      EXPECT_TRUE(c.Escapement > 0 && c.Escapement < 100) << c.Escapement;
    }
    if (Cp1251ToUtf8(c.Text) == "Berjosowka") {
      ++town;
      EXPECT_LE(c.Height, 20);
      EXPECT_GE(c.Height, 16);
    }
  }
  // 600 pixels of road at one name per 150 pixels.
  EXPECT_GE(along, 3);
  EXPECT_EQ(town, 1);
  // The casing shows on both sides of the road (but where the names' halos cover it);
  // the set without rules has none of it.
  EXPECT_GT(CountColour(r.picture, qRgb(0, 0, 255)), 2 * 500);
  const TPainted p = Paint(*plain, 1);
  EXPECT_EQ(CountColour(p.picture, qRgb(0, 0, 255)), 0);
  for (const TLoggedCaption& c : p.captions) EXPECT_NE(c.Text, "Hauptstrasse");
  // Without a ref rule the road's number is no label.
  for (const TLoggedCaption& c : r.captions) EXPECT_NE(c.Text, "28");
}

TEST(DrawRulesView, ARoadsNumberIsBoxedUprightBetweenItsNames) {
  test::App();
  test::TempDir dir;
  const test::AppFixture f =
      WriteSet(dir.path(),
               "qxdraw 1\nhalo 255,255,255 1\n"
               "class 20000000 2 label=line size=12-12@1000-1000 spacing=150 ref=01\n");
  const auto form = test::LoadedForm(f.dir, 600, 600);
  const TPainted p = Paint(*form, 1);
  int numbers = 0, names = 0;
  for (const TLoggedCaption& c : p.captions) {
    names += c.Text == "Hauptstrasse";
    if (c.Text != "28") continue;
    ++numbers;
    EXPECT_EQ(c.Escapement, 0);
    // Its box is framed in the name's colour (black) just outside its letters.
    const TRect b = c.Box;
    int frame = 0;
    for (int x = b.Left; x < b.Right; ++x) frame += (p.picture.pixel(x, b.Top - 2) & 0xFFFFFF) == 0;
    EXPECT_GE(frame, b.Width() - 1);
  }
  EXPECT_GE(numbers, 1);
  EXPECT_GE(names, 2);
}

TEST(DrawRulesView, ARuleOnASettlementClassReplacesItsFixedCaption) {
  test::App();
  const struct {
    const char* what;
    const char* rules;  // nullptr: no rules file
    bool named;
    int minHeight, maxHeight;
  } cases[] = {
      {"no rules: the fixed caption", nullptr, true, 1, 200},
      {"label=none: unnamed", "qxdraw 1\nclass 41000000 3 label=none\n", false, 0, 0},
      {"label=area: the rule's size", "qxdraw 1\nclass 41000000 3 label=area size=13-13@1000-1000\n", true,
       10, 13},
      {"a rule for another class only", "qxdraw 1\nclass 20000000 2 width=3@10000000\n", true, 1, 200},
      {"a rule without a label place: the fixed caption in the rule's size",
       "qxdraw 1\nclass 41000000 3 size=13-13@1000-1000\n", true, 10, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const test::AppFixture f = WriteSet(dir.path(), c.rules);
    // The settlement class letters its objects at every scale.
    ClassifierData classes = test::AppClassifier();
    classes.classes[test::kTownClass].ThinScale = 65535;
    WriteClassifier(f.ClassifierBase(), classes);
    const auto form = test::LoadedForm(f.dir, 600, 600);
    const TPainted p = Paint(*form, 1);
    int named = 0;
    for (const TLoggedCaption& caption : p.captions)
      if (Cp1251ToUtf8(caption.Text) == "Berjosowka") {
        ++named;
        EXPECT_GE(caption.Height, c.minHeight);
        EXPECT_LE(caption.Height, c.maxHeight);
      }
    EXPECT_EQ(named, c.named ? 1 : 0);
  }
}

TEST(DrawRulesView, ASettlementIsNamedAtItsPlaceNodeWhereTheIndexKnowsIt) {
  test::App();
  // The node north-east of the middle of the town's area.
  const TGridPoint node{230, 250}, middle{200, 200};
  const TNameLabelPoint atNode{true, int(test::EastOf(node)), int(test::NorthOf(node))};
  const struct {
    const char* what;
    const char* rules;
    std::optional<TNameLabelPoint> label;
    TGridPoint expected;
  } cases[] = {
      {"rules, a label point: at the node", kRules, atNode, node},
      {"a rule of the town's font only: the fixed caption at the node",
       "qxdraw 1\nclass 41000000 3 font=sans style=b size=14-20@500000-15000\n", atNode, node},
      {"rules, an index without a label point: the middle", kRules, TNameLabelPoint{}, middle},
      {"rules, no index: the middle", kRules, std::nullopt, middle},
      {"no rules: the fixed caption at the middle", nullptr, atNode, middle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const test::AppFixture f = WriteSet(dir.path(), c.rules, c.label);
    ClassifierData classes = test::AppClassifier();
    classes.classes[test::kTownClass].ThinScale = 65535;
    WriteClassifier(f.ClassifierBase(), classes);
    const auto form = test::LoadedForm(f.dir, 600, 600);
    const TPainted p = Paint(*form, 1);
    const TMapView& view = form->MainMapView();
    const int column = view.EastToColumn(test::EastOf(c.expected));
    const int row = view.NorthToRow(test::NorthOf(c.expected));
    int named = 0;
    for (const TLoggedCaption& caption : p.captions)
      if (Cp1251ToUtf8(caption.Text) == "Berjosowka") {
        ++named;
        // Centred across the point; the fixed caption hangs below the middle, a caption
        // at a node stands on it.
        EXPECT_NEAR((caption.Box.Left + caption.Box.Right) / 2, column, 2);
        if (c.rules)
          EXPECT_NEAR((caption.Box.Top + caption.Box.Bottom) / 2, row, 3);
        else
          EXPECT_NEAR(caption.Box.Top, row, 3);
      }
    EXPECT_EQ(named, 1);
  }
}

TEST(DrawRulesView, ASettlementIsNamedAtItsNodeInViewWhenItsAreaIsNot) {
  test::App();
  // The node far beyond the town's area (houses found away from it), and a view around
  // the node alone (as close as the set lets one come).
  const TGridPoint node{920, 900};
  for (const bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "a label point" : "no label point");
    test::TempDir dir;
    const test::AppFixture f = WriteSet(
        dir.path(), kRules,
        indexed ? std::optional(TNameLabelPoint{true, int(test::EastOf(node)), int(test::NorthOf(node))})
                : std::nullopt);
    ClassifierData classes = test::AppClassifier();
    classes.classes[test::kTownClass].ThinScale = 65535;
    WriteClassifier(f.ClassifierBase(), classes);
    const auto form = test::LoadedForm(f.dir, 600, 600);
    TMapView& view = form->MainMapView();
    view.SetArea(test::NorthOf({0, 880}), test::EastOf({900, 0}), test::NorthOf({0, 920}),
                 test::EastOf({940, 0}));
    const TPainted p = Paint(*form, 1);
    std::vector<TLoggedCaption> named;
    for (const TLoggedCaption& caption : p.captions)
      if (Cp1251ToUtf8(caption.Text) == "Berjosowka") named.push_back(caption);
    if (!indexed) {
      EXPECT_TRUE(named.empty());
      continue;
    }
    ASSERT_EQ(named.size(), 1u);
    EXPECT_NEAR((named[0].Box.Left + named[0].Box.Right) / 2, view.EastToColumn(test::EastOf(node)), 2);
    EXPECT_NEAR((named[0].Box.Top + named[0].Box.Bottom) / 2, view.NorthToRow(test::NorthOf(node)), 3);
  }
}

TEST(DrawRulesView, BandsPaintTheRuledPictureOneThreadPaints) {
  test::App();
  test::TempDir dir;
  const test::AppFixture f = WriteSet(dir.path(), kRules);
  const auto form = test::LoadedForm(f.dir, 640, 480);
  const TPainted one = Paint(*form, 1);
  const TPainted bands = Paint(*form, 4);
  EXPECT_EQ(one.picture, bands.picture);
  form->MainMapView().SetPaintThreads(0);
}

TEST(DrawRulesView, ADamagedRulesFileIsToldAndTheMapDrawnWithoutRules) {
  test::App();
  test::TempDir brokenDir, plainDir;
  const test::AppFixture broken = WriteSet(brokenDir.path(), "qxdraw 1\nclass 20000000 2 label=sideways\n");
  WriteSet(plainDir.path(), nullptr);
  const auto form = test::LoadedForm(broken.dir, 400, 300);
  const auto plain = test::LoadedForm(plainDir.path().string() + "/", 400, 300);
  EXPECT_EQ(form->Startup().MainMap()->Rules, nullptr);
  const TLoadReport& report = form->Startup().LoadReport();
  ASSERT_FALSE(report.Reports.empty());
  EXPECT_EQ(report.Reports.back().file, broken.ClassifierBase() + ".drw");
  EXPECT_EQ(report.Reports.back().record, "строка 2");
  EXPECT_NE(LoadNoticeText(report, broken.dir).find("1 файл"), std::string::npos)
      << LoadNoticeText(report, broken.dir);
  EXPECT_EQ(Paint(*form, 1).picture, Paint(*plain, 1).picture);
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

TEST(DrawRulesView, ShowFramesAFoundTownNoFartherOutThanItsNameIsDrawnInARuledSet) {
  test::App();
  double widths[2] = {0, 0};
  for (const bool ruled : {false, true}) {
    SCOPED_TRACE(ruled ? "with rules" : "without rules");
    test::TempDir dir;
    // A town 6 km across, named from 1:62,500 in: twice over it is 12 km, farther out.
    const test::AppFixture f = WriteSet(dir.path(), ruled ? kRules : nullptr, std::nullopt, 600);
    ClassifierData classes = test::AppClassifier();
    classes.classes[test::kTownClass].ThinScale = 250;
    WriteClassifier(f.ClassifierBase(), classes);
    const auto form = test::LoadedForm(f.dir, 600, 600);
    TMapControl& control = form->MainMapControl();
    std::vector<TLocatedObject> town;
    form->Startup().CityIndex().AddObjectsOf(0, town);
    ASSERT_FALSE(town.empty());
    control.FoundList = town;
    control.ZoomOnSelect = 0;
    control.SelectFound(0);
    control.SelectFound(kFoundShow);
    const TMapView& v = form->MainMapView();
    widths[ruled] = v.EastMax - v.EastMin;
    // The found list stays as it was.
    EXPECT_EQ(control.FoundList.size(), town.size());
  }
  EXPECT_GT(widths[0], 11000);
  // 600 pixels at 1:62,500.
  EXPECT_NEAR(widths[1], 600 * 0.0254 / 96 * 62500, 200);
}

}  // namespace
}  // namespace qx
