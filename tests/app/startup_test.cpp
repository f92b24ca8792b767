#include "app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include <QApplication>

#include "app/main_window.h"
#include "app_fixture.h"
#include "classifier/binary_io.h"
#include "classifier/classify.h"
#include "qt_app.h"
#include "render/overview_map.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx {
namespace {

struct Views {
  Views() {
    test::App();
    main.SetSize(200, 100);
    overview.SetSize(100, 100);
  }
  TMapView main, overview;
};

TEST(Startup, LoadsBothMapsAndShowsTheirFullExtents) {
  test::TempDir dir;
  const test::AppFixture f = test::WriteAppFixture(dir.path());
  Views v;
  TStartup s({dir.path().string(), false});
  s.Run(v.main, v.overview);

  EXPECT_EQ(s.ProgramDir(), f.dir);
  ASSERT_NE(s.MainMap(), nullptr);
  ASSERT_NE(s.OverviewMap(), nullptr);
  EXPECT_EQ(s.MainMapContainer().MapCount(), 1);
  EXPECT_EQ(s.ViewMapContainer().MapCount(), 1);
  EXPECT_EQ(s.MainMapContainer().FindMapType('A'), s.MainMap());
  TMapInfo info;
  ASSERT_TRUE(s.MainMapContainer().GetMapInfo(0, info));
  EXPECT_EQ(info.Path, f.DataBase());
  EXPECT_EQ(info.Code, "()");
  ASSERT_TRUE(s.ViewMapContainer().GetMapInfo(0, info));
  EXPECT_EQ(info.Code, "vv");

  // One classifier shared by both maps.
  EXPECT_EQ(s.MainMap()->Classify, s.OverviewMap()->Classify);
  EXPECT_EQ(s.MainMap()->CityIndex, &s.CityIndex());
  EXPECT_EQ(s.CityIndex().NameOf(f.town), Utf8ToCp1251("Берёзовка"));
  EXPECT_EQ(s.MainMap()->FastModel()->NameAttribute, test::kNameAttr);

  for (TMapView* view : {&v.main, &v.overview}) {
    EXPECT_TRUE(view->ScaleValid);
    EXPECT_EQ(view->FullNorthMin, test::kNorth0);
    EXPECT_EQ(view->FullEastMax, test::kEast0 + test::kWorldSide);
    // The whole map is in view (the wide view shows more east-west).
    EXPECT_LE(view->NorthMin, test::kNorth0);
    EXPECT_GE(view->NorthMax, test::kNorth0 + test::kWorldSide);
    EXPECT_LE(view->EastMin, test::kEast0);
    EXPECT_GE(view->EastMax, test::kEast0 + test::kWorldSide);
  }
  EXPECT_EQ(v.main.MapContainer, &s.MainMapContainer());
  EXPECT_EQ(v.overview.MapContainer, &s.ViewMapContainer());
}

// A start-up reading ahead hands out nothing its thread is still filling: asked at
// once and over and over while the thread reads, it answers as before a load; Load
// takes the loaded set over (or raises what the reading raised) and only then is it
// seen. (Run under ThreadSanitizer, the asking races with nothing.)
TEST(Startup, ReadAheadHandsOutNothingUntilTheLoadIsTakenOver) {
  auto expectNothingLoaded = [](TStartup& s) {
    EXPECT_EQ(s.MainMap(), nullptr);
    EXPECT_EQ(s.OverviewMap(), nullptr);
    EXPECT_EQ(s.Classify(), nullptr);
    EXPECT_EQ(s.MainMapContainer().MapCount(), 0);
    EXPECT_EQ(s.ViewMapContainer().MapCount(), 0);
    EXPECT_EQ(s.CityIndex().ShownNameCount(), 0);
    EXPECT_EQ(s.CityIndex().EntryCount(), 0);
    EXPECT_TRUE(s.LoadReport().Empty());
    EXPECT_TRUE(s.Credits().empty());
    EXPECT_EQ(s.ProductClasses().Settlements[0], 255);
    EXPECT_EQ(s.MainViewLimit(), TQXForm::kMainViewLimit);
  };
  for (bool classifierThere : {true, false}) {
    SCOPED_TRACE(classifierThere ? "a load that succeeds" : "a load that fails");
    test::TempDir dir;
    const test::AppFixture f = test::WriteAppFixture(dir.path());
    if (!classifierThere) std::filesystem::remove(f.ClassifierBase() + ".dat");
    TStartupOptions options{dir.path().string(), false};
    options.ReadAhead = true;
    TStartup s(options);
    for (int i = 0; i < 200; ++i) expectNothingLoaded(s);
    if (!classifierThere) {
      EXPECT_THROW(s.Load(), DataError);
      expectNothingLoaded(s);
      continue;
    }
    s.Load();
    ASSERT_NE(s.MainMap(), nullptr);
    EXPECT_EQ(s.MainMapContainer().MapCount(), 1);
    EXPECT_EQ(s.ViewMapContainer().MapCount(), 1);
    EXPECT_EQ(s.CityIndex().NameOf(f.town), Utf8ToCp1251("Берёзовка"));
    EXPECT_EQ(s.MainMap()->CityIndex, &s.CityIndex());
    // Taken over once: a second Load reads nothing again.
    TQXMap* loaded = s.MainMap();
    s.Load();
    EXPECT_EQ(s.MainMap(), loaded);
  }
}

TEST(Startup, ProductClassesResolveAndMissingKeysGive255) {
  test::TempDir dir;
  test::WriteAppFixture(dir.path());
  Views v;
  TStartup s({dir.path().string(), false});
  s.Run(v.main, v.overview);
  const TProductClasses& p = s.ProductClasses();
  EXPECT_EQ(p.Settlements[0], test::kTownClass);  // 41000000/3
  for (std::size_t i = 1; i < p.Settlements.size(); ++i) EXPECT_EQ(p.Settlements[i], 255) << i;
  EXPECT_EQ(p.SelfNamed[0], 255);
  EXPECT_EQ(p.SelfNamed[1], 255);
  EXPECT_EQ(p.NotLocated[0], test::kHiddenClass);  // 71111110/3
  for (std::size_t i = 1; i < p.NotLocated.size(); ++i) EXPECT_EQ(p.NotLocated[i], 255) << i;
}

TEST(Startup, FileModeReachesBothStores) {
  test::TempDir dir;
  test::WriteAppFixture(dir.path());
  for (bool fileMode : {false, true}) {
    Views v;
    TStartup s({dir.path().string(), fileMode});
    s.Run(v.main, v.overview);
    const int want = fileMode ? TFastModel::kFileMode : TFastModel::kMemoryMode;
    EXPECT_EQ(s.MainMap()->FastModel()->Mode(), want);
    EXPECT_EQ(s.OverviewMap()->FastModel()->Mode(), want);
    EXPECT_EQ(s.MainMap()->Info.ObjectCount, 5);
  }
}

// Start-up errors name the file at fault.
TEST(Startup, MissingFilesAreErrorsNamingThem) {
  struct Case {
    const char* remove;  // relative to the program directory; "" removes the class folder
    const char* named;
  };
  const Case cases[] = {
      {"class/qx.dat", "class/qx.dat"}, {"", "class/qx.dat"},           {"class/qx.txt", "class/qx.txt"},
      {"data/qx.A()", "data/qx.A()"},   {"data/qx.B()", "data/qx.B()"}, {"data/qx.3", "data/qx.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    test::TempDir dir;
    test::WriteAppFixture(dir.path());
    if (*c.remove)
      std::filesystem::remove(dir.path() / c.remove);
    else
      std::filesystem::remove_all(dir.path() / "class");
    Views v;
    TStartup s({dir.path().string(), false});
    try {
      s.Run(v.main, v.overview);
      ADD_FAILURE() << "no error";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
    // A failed load leaves nothing half loaded behind.
    EXPECT_EQ(s.MainMap(), nullptr);
    EXPECT_EQ(s.MainMapContainer().MapCount(), 0);
  }
}

// Files the viewer can go without are no error, but the start-up report names them.
TEST(Startup, MissingCityIndexOrOverviewIsReportedNotAnError) {
  for (const char* file : {"data/qx.2", "data/qx.Avv", "data/qx.Bvv"}) {
    SCOPED_TRACE(file);
    test::TempDir dir;
    const test::AppFixture f = test::WriteAppFixture(dir.path());
    std::filesystem::remove(dir.path() / file);
    Views v;
    TStartup s({dir.path().string(), false});
    s.Run(v.main, v.overview);
    if (std::string(file) == "data/qx.2") {
      EXPECT_EQ(s.CityIndex().NameOf(f.town), "");
    }
    ASSERT_EQ(s.LoadReport().Reports.size(), 1u);
    const DamageReport& r = s.LoadReport().Reports[0];
    EXPECT_EQ(r.file, (dir.path() / file).string());
    EXPECT_EQ(r.damage, Damage::NotFound);
    EXPECT_EQ(s.LoadReport().Count(Loss::File), 1);
    EXPECT_NE(LoadNoticeText(s.LoadReport(), s.ProgramDir()).find("qxinfo " + s.ProgramDir()),
              std::string::npos);
  }
}

// A header whose bounds the views cannot use is a start-up error naming the field, not
// the memory message.
TEST(Startup, UnusableMainMapHeaderNamesTheField) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double n1, e1, n2, e2;
    std::int16_t gx1, gy1, gx2, gy2;
    const char* field;
  } cases[] = {
      {"no world extent", 5, 5, 5, 5, 0, 0, 10, 10, "NorthMin..NorthMax"},
      {"infinite bound", 0, 0, inf, 10, 0, 0, 10, 10, "NorthMax"},
      {"NaN bound", 0, nan, 10, 10, 0, 0, 10, 10, "EastMin"},
      {"reversed bounds", 0, 10, 10, 0, 0, 0, 10, 10, "EastMin..EastMax"},
      {"zero-width grid", 0, 0, 10, 10, 3, 0, 3, 10, "GridXMin..GridXMax"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::WriteAppFixture(dir.path());
    MapWriter w;
    w.SetWorldBounds(c.n1, c.e1, c.n2, c.e2);
    w.SetGridBounds(c.gx1, c.gy1, c.gx2, c.gy2);
    w.Add({0, 1, {{1, 1}}, {}});
    w.Write((dir.path() / "data/qx").string(), "()");
    for (bool fileMode : {false, true}) {
      Views v;
      TStartup s({dir.path().string(), fileMode});
      try {
        s.Run(v.main, v.overview);
        ADD_FAILURE() << "no error";
      } catch (const DataError& e) {
        EXPECT_EQ(e.file(), (dir.path() / "data/qx.A()").string());
        EXPECT_EQ(e.report().field, c.field);
        EXPECT_EQ(std::string(e.what()).find("Недостаточно памяти"), std::string::npos);
      }
      EXPECT_EQ(s.OverviewMap(), nullptr);
    }
  }
}

TEST(Startup, LongProgramDirectoryIsNotCut) {
  test::TempDir dir;
  const auto deep = dir.path() / std::string(120, 'd') / std::string(120, 'e');
  test::WriteAppFixture(deep);
  Views v;
  TStartup s({deep.string(), false});
  s.Run(v.main, v.overview);
  EXPECT_EQ(s.MainMapContainer().MapCount(), 1);
  EXPECT_EQ(s.ViewMapContainer().MapCount(), 1);
}

}  // namespace
}  // namespace qx
