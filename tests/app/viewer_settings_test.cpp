#include "app/viewer_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>

#include "app/main_window.h"
#include "app_fixture.h"
#include "control/map_control.h"
#include "file_size_limit.h"
#include "form_fixture.h"
#include "qt_app.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

TEST(ViewerSettings, RecentFoldersAreNewestFirstWithoutRepeatsAndAtMostFive) {
  test::TempDir dir;
  TViewerSettings s(dir.file("qxview.ini"));
  EXPECT_EQ(s.LastFolder(), "");
  for (int i = 1; i <= 7; ++i) s.AddRecentFolder(dir.file("f" + std::to_string(i)));
  // Opening one again moves it to the front; a trailing slash is the same folder.
  s.AddRecentFolder(dir.file("f5") + "/");
  const std::vector<std::string> recent = s.RecentFolders();
  ASSERT_EQ(recent.size(), 5u);
  EXPECT_EQ(recent[0], dir.file("f5"));
  EXPECT_EQ(recent[1], dir.file("f7"));
  EXPECT_EQ(recent[2], dir.file("f6"));
  EXPECT_EQ(recent[4], dir.file("f3"));
  EXPECT_EQ(s.LastFolder(), dir.file("f5"));
}

TEST(ViewerSettings, WindowFolderAndViewsSurviveAReopenOfTheStore) {
  test::TempDir dir;
  const std::string ini = dir.file("qxview.ini");
  const std::string a = dir.file("maps/a"), b = dir.file("maps/b");
  {
    TViewerSettings s(ini);
    s.SetWindowGeometry(QByteArray("geometry bytes"));
    s.AddRecentFolder(a);
    s.SetSavedArea(a, TWorldArea{1, 2, 3, 4});
    s.SetSavedArea(b + "/", TWorldArea{5.5, 6.25, 7, 8});
  }
  TViewerSettings s(ini);
  EXPECT_EQ(s.WindowGeometry(), QByteArray("geometry bytes"));
  EXPECT_EQ(s.LastFolder(), a);
  ASSERT_TRUE(s.SavedArea(a));
  EXPECT_EQ(s.SavedArea(a)->East2, 4);
  ASSERT_TRUE(s.SavedArea(b));
  EXPECT_EQ(s.SavedArea(b)->North1, 5.5);
  EXPECT_EQ(s.SavedArea(b)->East1, 6.25);
  EXPECT_FALSE(s.SavedArea(dir.file("maps/c")));
}

TEST(ViewerSettings, AreasThatAreNoAreaAreNotKept) {
  test::TempDir dir;
  TViewerSettings s(dir.file("qxview.ini"));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const TWorldArea bad[] = {{nan, 0, 1, 1}, {0, 0, inf, 1}, {0, 0, 0, 1}, {0, 5, 1, 5}};
  for (const TWorldArea& a : bad) {
    s.SetSavedArea(dir.file("f"), a);
    EXPECT_FALSE(s.SavedArea(dir.file("f")));
  }
}

TEST(ViewerSettings, AnAreaCountsWhenItMeetsTheMap) {
  struct Case {
    TWorldArea area;
    bool meets;
  };
  // The map spans north 0..100, east 0..200.
  const Case cases[] = {
      {{10, 10, 20, 20}, true},       // inside
      {{-50, -50, 500, 500}, true},   // around it
      {{90, 190, 150, 250}, true},    // over a corner
      {{20, 10, 10, 20}, true},       // corners in either order
      {{101, 10, 120, 20}, false},    // north of it
      {{10, -30, 20, -1}, false},     // west of it
      {{100, 200, 110, 210}, false},  // touching a corner only
      // Damaged values from a store: each one would show no usable map.
      {{-1000, -1000, 2200, 2200}, true},  // 16 times the map: the widest kept
      {{-1e300, -1e300, 1e300, 1e300}, false},
      {{-5000, -5000, 5000, 5000}, false},
      {{std::numeric_limits<double>::quiet_NaN(), 10, 20, 20}, false},
      {{10, 10, 20, std::numeric_limits<double>::infinity()}, false},
      {{-1e9, -1e9, -1e9 + 10, -1e9 + 10}, false},  // far off the map
  };
  for (const Case& c : cases)
    EXPECT_EQ(AreaMeetsExtent(c.area, 0, 0, 100, 200), c.meets)
        << c.area.North1 << "," << c.area.East1 << "," << c.area.North2 << "," << c.area.East2;
}

// The window writes its place and the folder's view when it closes, and a new window
// on the same store returns to that view.
TEST(ViewerSettings, TheWindowReturnsToTheViewItWasLeftAt) {
  test::App();
  test::TempDir dir;
  const test::AppFixture f = test::WriteAppFixture(dir.path() / "data");
  TViewerSettings settings(dir.file("qxview.ini"));
  TWorldArea left;
  {
    TQXForm form(TStartupOptions{f.dir, false});
    test::ShowLoaded(form);
    form.SetSettings(&settings);
    form.MainMapControl().ZoomIn();
    form.MainMapControl().ZoomIn();
    const TMapView& v = form.MainMapView();
    left = {v.NorthMin, v.EastMin, v.NorthMax, v.EastMax};
    form.close();
  }
  EXPECT_FALSE(settings.WindowGeometry().isEmpty());
  TQXForm form(TStartupOptions{f.dir, false});
  test::ShowLoaded(form);
  form.SetSettings(&settings);
  ASSERT_TRUE(form.ShowSavedArea());
  const TMapView& v = form.MainMapView();
  EXPECT_NEAR(v.NorthMin, left.North1, 1e-6);
  EXPECT_NEAR(v.EastMax, left.East2, 1e-6);

  // A view saved far off the map is not shown.
  settings.SetSavedArea(f.dir, TWorldArea{0, 0, 1000, 1000});
  form.MainMapControl().ShowWholeMap();
  const double northMin = v.NorthMin;
  EXPECT_FALSE(form.ShowSavedArea());
  EXPECT_EQ(v.NorthMin, northMin);
}

std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A save that does not fit on the disk (a file-size limit stands for a full disk)
// leaves the file as it was and says so; what it would have saved waits for the next
// save, which writes it once there is room. Qt's own settings renamed the cut file over
// the old one and said nothing.
TEST(ViewerSettings, ASaveThatDoesNotFitLeavesTheFileAsItWas) {
  test::TempDir dir;
  const std::string ini = dir.file("qxview.ini");
  const std::string a = dir.file("maps/a"), b = dir.file("maps/b-" + std::string(300, 'x'));
  TViewerSettings s(ini);
  s.SetWindowGeometry(QByteArray(200, 'g'));
  s.AddRecentFolder(a);
  ASSERT_EQ(s.Sync(), "");
  const std::string before = Bytes(ini);
  ASSERT_GT(before.size(), 200u);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"qxview.ini"});

  s.AddRecentFolder(b);
  s.SetSavedArea(b, TWorldArea{1, 2, 3, 4});
  {
    const test::TFileSizeLimit limit(before.size() + 50);
    ASSERT_TRUE(limit.Active());
    const std::string problem = s.Sync();
    EXPECT_EQ(problem.rfind(ini + ": не удалось сохранить настройки: не удалось записать", 0), 0u) << problem;
  }
  EXPECT_EQ(Bytes(ini), before);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"qxview.ini"}) << "no temporary or lock file left";
  EXPECT_EQ(TViewerSettings(ini).LastFolder(), a);
  // Still what this viewer holds, and saved with room again.
  EXPECT_EQ(s.LastFolder(), b);
  ASSERT_EQ(s.Sync(), "");
  const TViewerSettings reopened(ini);
  EXPECT_EQ(reopened.LastFolder(), b);
  EXPECT_TRUE(reopened.SavedArea(b));
  EXPECT_EQ(reopened.WindowGeometry(), QByteArray(200, 'g'));
}

// Two viewers open at once each save what they changed, over what the other saved.
TEST(ViewerSettings, TwoViewersKeepEachOthersChanges) {
  test::TempDir dir;
  const std::string ini = dir.file("qxview.ini");
  const std::string a = dir.file("maps/a"), b = dir.file("maps/b");
  TViewerSettings first(ini), second(ini);
  first.SetSavedArea(a, TWorldArea{1, 2, 3, 4});
  second.SetSavedArea(b, TWorldArea{5, 6, 7, 8});
  second.SetPrintFolder(dir.file("prints"));
  ASSERT_EQ(second.Sync(), "");
  first.SetPrintFolder(dir.file("other prints"));
  ASSERT_EQ(first.Sync(), "");
  EXPECT_TRUE(first.SavedArea(b)) << "the other's change is seen after a save";
  const TViewerSettings reopened(ini);
  EXPECT_TRUE(reopened.SavedArea(a));
  EXPECT_TRUE(reopened.SavedArea(b));
  EXPECT_EQ(reopened.PrintFolder(), dir.file("other prints"));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"qxview.ini"});
}

// The window tells of a save of its settings that failed, naming the file.
TEST(ViewerSettings, TheWindowSaysWhenItsSettingsCouldNotBeSaved) {
  test::App();
  test::TempDir dir;
  const test::AppFixture f = test::WriteAppFixture(dir.path() / "data");
  const fs::path store = dir.path() / "store";
  fs::create_directories(store);
  const std::string ini = (store / "qxview.ini").string();
  TViewerSettings settings(ini);
  TQXForm form(TStartupOptions{f.dir, false});
  test::ShowLoaded(form);
  form.SetSettings(&settings);
  std::vector<std::string> errors;
  form.ErrorBox = [&](const QString& m) { errors.push_back(m.toStdString()); };
  form.RememberState();
  ASSERT_TRUE(errors.empty()) << errors.front();
  const std::string before = Bytes(ini);
  form.MainMapControl().ZoomIn();
  {
    const test::TFileSizeLimit limit(before.size() / 2);
    form.RememberState();
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind(ini + ": не удалось сохранить настройки", 0), 0u) << errors[0];
  EXPECT_EQ(Bytes(ini), before);
  EXPECT_EQ(Names(store), std::vector<std::string>{"qxview.ini"});
  form.SetSettings(nullptr);
}

TEST(ViewerSettings, OnlyARegularFileIsReadOrWritten) {
  test::TempDir dir;
  const std::string fifo = dir.file("pipe.conf"), folder = dir.file("folder.conf"),
                    big = dir.file("big.conf"), locked = dir.file("locked.conf");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directory(folder);
  std::ofstream(big) << "[window]\n";
  fs::resize_file(big, TViewerSettings::kMaxFileBytes + 1);
  std::ofstream(locked) << "[folders]\nrecent=/x\n";
  fs::permissions(locked, fs::perms::none);
  struct Case {
    std::string file;
    const char* says;  // nullptr: the file is used
  };
  const Case cases[] = {
      {dir.file("new.conf"), nullptr},         // not there yet: made on the first write
      {fifo, "именованный канал"},             // would wait for a writer for ever
      {"/dev/zero", "символьное устройство"},  // would be read without end
      {folder, "папка"},
      {big, "слишком велик"},
      {locked, "нет прав"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.file == locked && ::geteuid() == 0) {
      std::cout << "skipped (root reads anything): " << c.file << "\n";
      continue;
    }
    {
      TViewerSettings s(c.file);
      if (!c.says) {
        EXPECT_EQ(s.Problem(), "");
      } else {
        EXPECT_NE(s.Problem().find(c.file), std::string::npos) << s.Problem();
        EXPECT_NE(s.Problem().find(c.says), std::string::npos) << s.Problem();
        EXPECT_TRUE(s.RecentFolders().empty());
        EXPECT_TRUE(s.WindowGeometry().isEmpty());
      }
      // Nothing is kept in a file that is not used, and leaving writes nothing to it.
      s.AddRecentFolder(dir.file("maps"));
      s.SetWindowGeometry(QByteArray("geometry"));
      s.Sync();
      EXPECT_EQ(s.LastFolder(), c.says ? "" : dir.file("maps"));
    }
    if (!c.says) {
      EXPECT_TRUE(fs::is_regular_file(c.file));
    }
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(fs::file_size(big), TViewerSettings::kMaxFileBytes + 1);
}

}  // namespace
}  // namespace qx
