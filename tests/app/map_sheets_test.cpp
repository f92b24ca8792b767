// A data set of several sheets: the country sheet and the detail sheets beside it, as
// the viewer loads, draws, searches and caches them.
#include <gtest/gtest.h>

#include <QColor>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/startup.h"
#include "classifier/binary_io.h"
#include "control/map_control.h"
#include "platform/canvas.h"
#include "qt_app.h"
#include "render/caption_log.h"
#include "sheets_fixture.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx {
namespace {

struct SheetViews {
  SheetViews() {
    test::App();
    main.SetSize(400, 400);
    overview.SetSize(100, 100);
  }
  // Shows a square of side metres around a world point and paints it.
  void ShowAround(double north, double east, double side) {
    main.SetArea(north - side / 2, east - side / 2, north + side / 2, east + side / 2);
    main.Redraw();
  }
  QColor ColorAt(double north, double east) {
    return main.Surface().Image().pixelColor(main.EastToColumn(east), main.NorthToRow(north));
  }
  bool WhiteAt(double north, double east) { return ColorAt(north, east) == QColor(Qt::white); }
  TMapView main, overview;
};

TFastModel& MainStore(TStartup& s) { return *s.MainMap()->FastModel(); }

std::string Describe(const TLoadReport& report) {
  std::string all;
  for (const DamageReport& r : report.Reports) all += DescribeDamage(r) + "\n";
  return all;
}

TEST(MapSheets, StartupAddsEverySheetInCodeOrderWithItsHeader) {
  test::TempDir dir;
  const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
  SheetViews v;
  TStartup s({dir.path().string(), false});
  s.Run(v.main, v.overview);
  EXPECT_TRUE(s.LoadReport().Reports.empty()) << Describe(s.LoadReport());

  const struct {
    const char* code;
    float eastMin, eastMax, scaleLo, scaleHi;
  } expected[] = {
      {"()", float(test::kEast0), float(test::kEast0 + test::kWorldSide), 0, 0},
      {"01", float(test::kEast0), float(test::kSeamEast), 1, float(test::kDetailScaleHi)},
      {"02", float(test::kSeamEast), float(test::kEast0 + test::kWorldSide), 1, float(test::kDetailScaleHi)}};
  ASSERT_EQ(s.MainMapContainer().MapCount(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].code);
    TMapInfo info;
    ASSERT_TRUE(s.MainMapContainer().GetMapInfo(i, info));
    EXPECT_EQ(info.Code, expected[i].code);
    EXPECT_EQ(info.Path, f.DataBase());
    EXPECT_EQ(info.EastMin, expected[i].eastMin);
    EXPECT_EQ(info.EastMax, expected[i].eastMax);
    EXPECT_EQ(info.NorthMin, float(test::kNorth0));
    EXPECT_EQ(info.ScaleLo, expected[i].scaleLo);
    EXPECT_EQ(info.ScaleHi, expected[i].scaleHi);
  }
  // The overview stays apart; the closest view is the finest sheet's.
  EXPECT_EQ(s.ViewMapContainer().MapCount(), 1);
  EXPECT_EQ(v.main.ViewLimit, test::kDetailClosestScale / 2.0);
  // Only the country sheet was read whole; the detail sheets wait for a view that needs them.
  EXPECT_EQ(MainStore(s).DiskReads(), 1);
}

TEST(MapSheets, ScaleRangeDecidesWhichSheetsDrawAndOnlyThoseAreRead) {
  test::TempDir dir;
  const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
  SheetViews v;
  TStartup s({dir.path().string(), false});
  s.Run(v.main, v.overview);

  // The whole country at about 1 : 94,000: the detail sheets are out of their range.
  v.main.Redraw();
  EXPECT_GT(v.main.ScaleDenominator, test::kDetailScaleHi);
  EXPECT_TRUE(v.WhiteAt(f.squareNorth, f.squareEast));
  EXPECT_EQ(MainStore(s).DiskReads(), 1);

  // 2 km across, about 1 : 19,000: the square of sheet 02 shows; sheet 01 is out of view.
  v.ShowAround(f.squareNorth, f.squareEast, 2000);
  EXPECT_LT(v.main.ScaleDenominator, test::kDetailScaleHi);
  EXPECT_FALSE(v.WhiteAt(f.squareNorth, f.squareEast));
  EXPECT_EQ(MainStore(s).DiskReads(), 2);
}

// A detail sheet drawn up to 1 : 50,000 is drawn through the end of that scale number
// (1 : 50,400.25), where the classes of the country sheet's copies begin: at the threshold
// exactly and in the fraction after it the detail shows, never neither kind of sheet.
TEST(MapSheets, TheThresholdScaleNumberDrawsTheDetailSheets) {
  test::TempDir dir;
  const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
  SheetViews v;
  TStartup s({dir.path().string(), false});
  s.Run(v.main, v.overview);
  const struct {
    double denominator;
    bool square;
  } cases[] = {{49999, true},   {50000, true},    {50000.1, true},
               {50400.2, true}, {50400.3, false}, {50401, false}};
  for (const auto& c : cases) {
    // 400 pixels of a 96 dpi screen across.
    v.ShowAround(f.squareNorth, f.squareEast, c.denominator * 400 * 0.0254 / 96);
    SCOPED_TRACE(v.main.ScaleDenominator);
    ASSERT_NEAR(v.main.ScaleDenominator, c.denominator, 0.02);
    EXPECT_EQ(!v.WhiteAt(f.squareNorth, f.squareEast), c.square);
  }
}

// File mode reads the same sheets on demand: every view, on either side of the threshold,
// over the seam and over the town the country sheet draws beneath the detail, is the
// picture memory mode paints.
TEST(MapSheets, FileModePaintsWhatMemoryModePaints) {
  test::TempDir dir;
  const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
  const struct {
    double north, east, side;
  } views[] = {{test::kNorth0 + 5000, test::kEast0 + 5000, 10000},
               {f.roadNorth, test::kSeamEast, 8000},
               {f.roadNorth, test::kSeamEast, 5000},
               {f.roadNorth, test::kSeamEast, 1000},
               {f.townRoadNorth, test::kEast0 + 2000, 3000},
               {f.squareNorth, f.squareEast, 2000}};
  std::vector<std::vector<QImage>> pictures(2);
  for (bool fileMode : {false, true}) {
    SheetViews v;
    TStartup s({dir.path().string(), fileMode});
    s.Run(v.main, v.overview);
    for (const auto& view : views) {
      v.ShowAround(view.north, view.east, view.side);
      pictures[fileMode].push_back(v.main.Surface().Image().copy());
    }
    // Each sheet read once, however often the paints moved between them.
    EXPECT_EQ(MainStore(s).DiskReads(), 3) << fileMode;
  }
  for (std::size_t k = 0; k < std::size(views); ++k)
    EXPECT_TRUE(pictures[0][k] == pictures[1][k]) << "view " << k;
}

TEST(MapSheets, PanningOverTheSeamReadsEachSheetOnce) {
  test::TempDir dir;
  const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
  SheetViews v;
  TStartup s({dir.path().string(), false});
  s.Run(v.main, v.overview);

  // 1 km views west of the seam, across it, east of it, and back again.
  for (int round = 0; round < 2; ++round) {
    for (double east : {test::kSeamEast - 700, test::kSeamEast, test::kSeamEast + 700}) {
      v.ShowAround(f.roadNorth, east, 1000);
      EXPECT_FALSE(v.WhiteAt(f.roadNorth, east)) << "the road is drawn at " << east;
    }
    // The country sheet once at start-up, then each detail sheet once.
    EXPECT_EQ(MainStore(s).DiskReads(), 3) << "round " << round;
  }
  v.main.MoveArea(v.main.NorthMin, v.main.EastMin - 2500);
  v.main.Update();
  EXPECT_EQ(MainStore(s).DiskReads(), 3);
}

TEST(MapSheets, FileModeKeepsNoSheetDataLoaded) {
  test::TempDir dir;
  const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
  SheetViews v;
  TStartup s({dir.path().string(), true});
  s.Run(v.main, v.overview);
  v.ShowAround(f.roadNorth, test::kSeamEast, 1000);
  EXPECT_FALSE(v.WhiteAt(f.roadNorth, test::kSeamEast - 100));
  EXPECT_FALSE(v.WhiteAt(f.roadNorth, test::kSeamEast + 100));
  // The sheets left keep their checked entries, never their objects or points.
  EXPECT_LT(MainStore(s).SheetCache().Bytes(), std::size_t(4096));
}

// The country sheet's town lies over the road of detail sheet 01 in the class order of
// both (roads before towns): drawn class by class across the sheets, the town covers the
// road as it would in one sheet, in file mode as in memory mode. Sheets of different
// class orders are drawn one after another: the road of the later sheet then lies over
// the town.
TEST(MapSheets, SheetsSharingOneClassOrderAreDrawnClassByClassAcrossThem) {
  const struct {
    const char* what;
    bool sameOrder, fileMode, townOnTop;
  } cases[] = {
      {"one class order", true, false, true},
      {"sheet 01 draws its towns before its roads", false, false, false},
      {"one class order, file mode", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
    if (!c.sameOrder) {
      MapWriter w = test::DetailSheetWriter(0, {1, test::kDetailScaleHi}, {test::kTownClass});
      // A town of its own, far from the view: only classes present decide the order.
      w.Add(
          {test::kTownClass, 3, {{4500, 9000}, {4600, 9000}, {4600, 9100}, {4500, 9100}, {4500, 9000}}, {}});
      test::WriteWestSheet(f, std::move(w));
    }
    SheetViews v;
    TStartup s({dir.path().string(), c.fileMode});
    s.Run(v.main, v.overview);
    v.ShowAround(f.townRoadNorth, test::kEast0 + 2000, 3000);

    const QColor town = v.ColorAt(f.townRoadNorth + 500, test::kEast0 + 2000);
    const QColor road = v.ColorAt(f.townRoadNorth, test::kEast0 + 700);
    ASSERT_NE(town, road);
    ASSERT_NE(road, QColor(Qt::white));
    EXPECT_EQ(v.ColorAt(f.townRoadNorth, test::kEast0 + 2000), c.townOnTop ? town : road);
  }
}

// The caption report sees the settlements of a paint drawn class by class as it sees
// those of sheets drawn one after another.
TEST(MapSheets, TheCaptionLogSeesEitherWayOfDrawing) {
  std::vector<std::vector<std::string>> seen;
  for (bool fileMode : {false, true}) {
    test::TempDir dir;
    test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
    ClassifierData classes = test::AppClassifier();  // towns named at every scale
    classes.classes[test::kTownClass].ThinScale = 65535;
    WriteClassifier(f.ClassifierBase(), classes);
    SheetViews v;
    TCaptionLog log;
    TStartup s({dir.path().string(), fileMode});
    s.Run(v.main, v.overview);
    v.main.SetCaptionLog(&log);
    v.ShowAround(f.townRoadNorth, test::kEast0 + 2000, 3000);
    seen.emplace_back();
    for (const TLoggedSettlement& t : log.Settlements())
      seen.back().push_back(t.Name + (t.Named ? "+" : "-"));
    for (const TLoggedCaption& c : log.Captions()) seen.back().push_back(c.Text);
  }
  ASSERT_FALSE(seen[0].empty());
  EXPECT_EQ(seen[0].back(), Utf8ToCp1251("Берёзовка"));  // its caption, drawn
  EXPECT_EQ(seen[0], seen[1]);
}

// Printing draws the sheets as the screen does: class by class, at the printer's scale.
TEST(MapSheets, APrintoutDrawsTheSheetsClassByClassAtItsScale) {
  test::TempDir dir;
  const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
  SheetViews v;
  TStartup s({dir.path().string(), false});
  s.Run(v.main, v.overview);
  // 3 km on 1000 pixels at 300 dpi: about 1 : 35,000, inside the detail sheets' range.
  QImage image(1000, 1000, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDotsPerMeterX(11811);
  image.setDotsPerMeterY(11811);
  TCanvas page;
  page.Begin(&image);
  page.SetClipRect(TRect{0, 0, 1000, 1000});
  const double n0 = f.townRoadNorth - 1500, e0 = test::kEast0 + 500;
  v.main.PrintArea(n0, e0, n0 + 3000, e0 + 3000, page, nullptr);
  page.End();

  // Rows around the road's; a column in the town and one west of it.
  auto roadSeenAt = [&](int column, QColor& color) {
    for (int row = 497; row <= 503; ++row)
      if (image.pixelColor(column, row) != image.pixelColor(column, 400)) {
        color = image.pixelColor(column, row);
        return true;
      }
    return false;
  };
  QColor road;
  EXPECT_TRUE(roadSeenAt(60, road)) << "the road of sheet 01 west of the town";
  EXPECT_NE(image.pixelColor(500, 400), QColor(Qt::white)) << "the town of the country sheet";
  QColor inTown;
  EXPECT_FALSE(roadSeenAt(500, inTown)) << "the town covers the road";
}

TEST(MapSheets, AClickAtACloseViewFindsTheObjectOfTheDetailSheet) {
  test::TempDir dir;
  const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
  SheetViews v;
  TStartup s({dir.path().string(), false});
  s.Run(v.main, v.overview);
  TMapControl control;
  control.SetMapView(&v.main);

  v.ShowAround(f.roadNorth, f.roadEast, v.main.ViewLimit);
  control.ViewMouseMove(0, v.main.EastToColumn(f.roadEast), v.main.NorthToRow(f.roadNorth));
  control.LocateObjects();
  ASSERT_FALSE(control.FoundList.empty());
  EXPECT_EQ(control.FoundList[0].MapIndex, 2) << "sheet 02";
  EXPECT_EQ(control.FoundList[0].ObjectIndex, f.eastRoad);
  EXPECT_EQ(control.FoundIndex(), 0);
  EXPECT_EQ(v.main.HighlightMapIndex, 2);
  EXPECT_EQ(v.main.HighlightObjectIndex, f.eastRoad);
  ASSERT_FALSE(control.FoundText().empty());
  EXPECT_EQ(control.FoundText()[0], Utf8ToCp1251("Дорога"));

  // "Показать" frames the object of its own sheet, not the one of the same index elsewhere.
  control.SelectFound(kFoundShow);
  EXPECT_NEAR((v.main.EastMin + v.main.EastMax) / 2, f.roadEast - 100, 1);
  EXPECT_NEAR((v.main.NorthMin + v.main.NorthMax) / 2, f.roadNorth, 1);

  // Between the country sheet's lane, 10 m off (one of its grid units), and the detail
  // sheet's track, 5 m off (five of its), the track is nearer.
  const double north = test::kNorth0 + 7910, east = test::kEast0 + 8000;
  v.ShowAround(north, east, v.main.ViewLimit);
  control.ViewMouseMove(0, v.main.EastToColumn(east), v.main.NorthToRow(north));
  control.LocateObjects();
  ASSERT_EQ(control.FoundList.size(), 2u);
  EXPECT_EQ(control.FoundList[0].MapIndex, 2);
  EXPECT_EQ(control.FoundList[0].ObjectIndex, f.track);
  EXPECT_EQ(control.FoundList[1].MapIndex, 0);
  EXPECT_EQ(control.FoundList[1].ObjectIndex, f.lane);
}

// Writes a sheet and then damages it as the case says.
struct SheetDamage {
  const char* what;
  std::function<void(const test::SheetsFixture&)> damage;
  const char* file;   // the file the notice names, relative to data/
  const char* field;  // the field it names, empty when none
};

// Sheet 01 written again with the west road only, its header as given.
void Rewrite01(const test::SheetsFixture& f, TSheetScaleRange range,
               const std::function<void(MapWriter&)>& edit = {}) {
  MapWriter w = test::DetailSheetWriter(0, range);
  if (edit) edit(w);
  w.Add({test::kRoadClass, 2, {{4000, 5000}, {5000, 5000}}, {}});
  w.Write(f.DataBase(), "01");
}

// Every sheet the start-up cannot show is left out by name, in the words of qxinfo, and
// the view opens on the country as if the sheet were not there.
TEST(MapSheets, ADetailSheetThatCannotBeUsedIsLeftOutByNameAndTheRestDraws) {
  auto bounds = [](double north) {
    return [north](MapWriter& w) {
      w.SetWorldBounds(north, test::kEast0, north + test::kWorldSide, test::kSeamEast);
    };
  };
  const SheetDamage cases[] = {
      {"data file missing", [](const auto& f) { std::filesystem::remove(f.DataBase() + ".B01"); }, "qx.B01",
       ""},
      {"object file missing, the data file stays",
       [](const auto& f) { std::filesystem::remove(f.SheetObjectFile("01")); }, "qx.A01", ""},
      {"object file cut inside the header",
       [](const auto& f) { std::filesystem::resize_file(f.SheetObjectFile("01"), 40); }, "qx.A01", ""},
      {"scale range reversed",
       [](const auto& f) {
         Rewrite01(f, {50000, 10});
       },
       "qx.A01", "ScaleLo..ScaleHi"},
      {"scale range empty",
       [](const auto& f) {
         Rewrite01(f, {0, 5000});
       },
       "qx.A01", "ScaleLo..ScaleHi"},
      {"scale range past any map",
       [](const auto& f) {
         Rewrite01(f, {1, 4000000000u});
       },
       "qx.A01", "ScaleLo..ScaleHi"},
      // Valid ranges, but no view reaches them: the closest view is 1 km (1 : 2,000).
      {"scale range 1..1",
       [](const auto& f) {
         Rewrite01(f, {1, 1});
       },
       "qx.A01", "ScaleLo..ScaleHi"},
      {"scale range finer than the closest view",
       [](const auto& f) {
         Rewrite01(f, {1, 200});
       },
       "qx.A01", "ScaleLo..ScaleHi"},
      {"scale range coarser than any view of the country",
       [](const auto& f) {
         Rewrite01(f, {50000000, 90000000});
       },
       "qx.A01", "ScaleLo..ScaleHi"},
      {"bounds reversed",
       [](const auto& f) {
         Rewrite01(f, {1, test::kDetailScaleHi}, [](MapWriter& w) {
           w.SetWorldBounds(test::kNorth0 + test::kWorldSide, test::kEast0, test::kNorth0, test::kSeamEast);
         });
       },
       "qx.A01", "NorthMin..NorthMax"},
      {"bounds far outside the country",
       [&](const auto& f) {
         Rewrite01(f, {1, test::kDetailScaleHi}, bounds(test::kNorth0 + 1e7));
       },
       "qx.A01", "NorthMin..EastMax"},
  };
  for (const SheetDamage& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
    c.damage(f);
    SheetViews v;
    TStartup s({dir.path().string(), false});
    ASSERT_NO_THROW(s.Run(v.main, v.overview));

    ASSERT_EQ(s.MainMapContainer().MapCount(), 2);
    TMapInfo info;
    ASSERT_TRUE(s.MainMapContainer().GetMapInfo(1, info));
    EXPECT_EQ(info.Code, "02");
    ASSERT_EQ(s.LoadReport().Reports.size(), 1u) << Describe(s.LoadReport());
    const DamageReport& r = s.LoadReport().Reports[0];
    EXPECT_EQ(r.file, (dir.path() / "data" / c.file).string());
    EXPECT_EQ(r.field, c.field);
    EXPECT_EQ(r.loss, Loss::File);
    EXPECT_NE(r.detail.find("лист карты не показан"), std::string::npos) << r.detail;
    EXPECT_EQ(LoadNoticeText(s.LoadReport(), s.ProgramDir()),
              "Пропущено: 1 файл. Подробности: qxinfo " + f.dir);
    // The view opens on the country, as close as the sheet kept allows.
    EXPECT_EQ(v.main.FullNorthMin, float(test::kNorth0));
    EXPECT_EQ(v.main.FullNorthMax, float(test::kNorth0 + test::kWorldSide));
    EXPECT_EQ(v.main.FullEastMin, float(test::kEast0));
    EXPECT_EQ(v.main.FullEastMax, float(test::kEast0 + test::kWorldSide));
    EXPECT_EQ(v.main.ViewLimit, test::kDetailClosestScale / 2.0);

    // The seam's east half still draws.
    v.ShowAround(f.roadNorth, test::kSeamEast, 1000);
    EXPECT_FALSE(v.WhiteAt(f.roadNorth, test::kSeamEast + 100));
    EXPECT_TRUE(s.SheetOpenReports().Empty()) << "named once, at start-up";
  }
}

// A sheet over another: the later one is left out, and its report names both.
TEST(MapSheets, OfTwoOverlappingSheetsTheLaterIsLeftOutNamingBoth) {
  test::TempDir dir;
  const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
  MapWriter w = test::DetailSheetWriter(1);
  w.Add({test::kRoadClass, 2, {{0, 100}, {1000, 100}}, {}});
  w.Write(f.DataBase(), "03");
  SheetViews v;
  TStartup s({dir.path().string(), false});
  s.Run(v.main, v.overview);
  ASSERT_EQ(s.MainMapContainer().MapCount(), 3);
  ASSERT_EQ(s.LoadReport().Reports.size(), 1u) << Describe(s.LoadReport());
  const DamageReport& r = s.LoadReport().Reports[0];
  EXPECT_EQ(r.file, f.SheetObjectFile("03"));
  EXPECT_EQ(r.damage, Damage::Overlap);
  EXPECT_NE(r.detail.find("перекрывается с листом 02 на 5000.00 x 10000.00 м"), std::string::npos)
      << r.detail;
  EXPECT_NE(r.detail.find("лист карты не показан"), std::string::npos) << r.detail;
}

// A sheet no view shows stands in no other's place: only it is left out.
TEST(MapSheets, ASheetNoViewShowsDoesNotPushOutTheSheetItOverlaps) {
  test::TempDir dir;
  const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
  Rewrite01(f, {1, 1}, [](MapWriter& w) {
    w.SetWorldBounds(test::kNorth0, test::kSeamEast, test::kNorth0 + test::kWorldSide,
                     test::kEast0 + test::kWorldSide);
  });
  SheetViews v;
  TStartup s({dir.path().string(), false});
  s.Run(v.main, v.overview);
  ASSERT_EQ(s.LoadReport().Reports.size(), 1u) << Describe(s.LoadReport());
  EXPECT_EQ(s.LoadReport().Reports[0].file, f.SheetObjectFile("01"));
  EXPECT_EQ(s.LoadReport().Reports[0].field, "ScaleLo..ScaleHi");
  TMapInfo info;
  ASSERT_TRUE(s.MainMapContainer().GetMapInfo(1, info));
  EXPECT_EQ(info.Code, "02");
}

// Every entry of a sheet damaged (no kind): the sheet's objects are named lost at start-up,
// by its entries alone, and opening it later tells nothing more.
TEST(MapSheets, ASheetOfDamagedEntriesIsNamedAtStartup) {
  test::TempDir dir;
  const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
  std::vector<std::uint8_t> bytes = ReadWholeFile(f.SheetObjectFile("01"));
  for (std::size_t at = TMapHeader::kSize; at + TObjectEntry::kSize <= bytes.size();
       at += TObjectEntry::kSize)
    bytes[at + 15] &= 0x1F;
  WriteWholeFile(f.SheetObjectFile("01"), bytes);
  for (bool fileMode : {false, true}) {
    SCOPED_TRACE(fileMode ? "file mode" : "memory mode");
    SheetViews v;
    TStartup s({dir.path().string(), fileMode});
    s.Run(v.main, v.overview);
    ASSERT_EQ(s.LoadReport().Reports.size(), 1u) << Describe(s.LoadReport());
    const DamageReport& r = s.LoadReport().Reports[0];
    EXPECT_EQ(r.file, f.SheetObjectFile("01"));
    EXPECT_EQ(r.field, "KindAndAttrSize");
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(LoadNoticeText(s.LoadReport(), s.ProgramDir()),
              "Пропущено: 2 объекта. Подробности: qxinfo " + f.dir);
    v.ShowAround(f.townRoadNorth, test::kEast0 + 2000, 3000);
    EXPECT_TRUE(s.SheetOpenReports().Empty()) << Describe(s.SheetOpenReports().Take());
  }
}

// What only the whole sheet shows (points off its grid), or a sheet gone since start-up,
// is told once, when a view first opens the sheet; a sheet gone is left out and the rest
// draws.
TEST(MapSheets, DamageFoundOnFirstOpeningIsToldOnce) {
  const struct {
    const char* what;
    bool remove;  // else the points are off the grid
    const char* file;
    const char* detail;
  } cases[] = {
      {"points off the grid", false, "qx.B02", "есть точки вне сетки карты; таких объектов 2"},
      {"files gone since start-up", true, "qx.A02", "лист карты не показан"},
  };
  for (const auto& c : cases)
    for (bool fileMode : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (fileMode ? ", file mode" : ""));
      test::TempDir dir;
      const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
      if (!c.remove) {
        MapWriter w = test::DetailSheetWriter(1);
        w.Add({test::kRoadClass, 2, {{0, 5000}, {6000, 5000}}, {}});
        w.Add({test::kRoadClass, 2, {{0, 4000}, {7000, 4000}}, {}});
        w.Write(f.DataBase(), "02");
      }
      SheetViews v;
      TStartup s({dir.path().string(), fileMode});
      s.Run(v.main, v.overview);
      EXPECT_TRUE(s.LoadReport().Empty()) << Describe(s.LoadReport());
      if (c.remove)
        for (const char* file : {".A02", ".B02"}) std::filesystem::remove(f.DataBase() + file);
      int told = 0;
      s.SheetOpenReports().OnFound = [&] { ++told; };

      v.ShowAround(f.roadNorth, test::kSeamEast, 1000);
      EXPECT_FALSE(v.WhiteAt(f.roadNorth, test::kSeamEast - 100)) << "sheet 01 draws";
      EXPECT_EQ(told, 1);
      const TLoadReport found = s.SheetOpenReports().Take();
      ASSERT_FALSE(found.Empty());
      const DamageReport& r = found.Reports[0];
      EXPECT_EQ(r.file, (dir.path() / "data" / c.file).string()) << Describe(found);
      EXPECT_NE(r.detail.find(c.detail), std::string::npos) << Describe(found);

      v.ShowAround(f.roadNorth, test::kSeamEast + 200, 1000);
      EXPECT_EQ(told, 1);
      EXPECT_TRUE(s.SheetOpenReports().Empty()) << Describe(s.SheetOpenReports().Take());
    }
}

TEST(MapSheets, ACountrySheetWithANonsenseRangeIsRefusedByName) {
  test::TempDir dir;
  const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
  // The header's range lies at offsets 84 and 88; the country sheet's is made 9 .. 3.
  {
    std::fstream file(f.SheetObjectFile("()"), std::ios::in | std::ios::out | std::ios::binary);
    const char range[8] = {9, 0, 0, 0, 3, 0, 0, 0};
    file.seekp(84);
    file.write(range, sizeof range);
  }
  SheetViews v;
  TStartup s({dir.path().string(), false});
  try {
    s.Run(v.main, v.overview);
    FAIL() << "a nonsense range was accepted";
  } catch (const DataError& e) {
    EXPECT_EQ(e.file(), f.SheetObjectFile("()"));
    EXPECT_EQ(e.report().field, "ScaleLo..ScaleHi");
  }
}

}  // namespace
}  // namespace qx
