#include "app/data_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include "app/about_box.h"
#include "app/file_menu.h"
#include "app/main_window.h"
#include "app/view_scale_bar.h"
#include "app/viewer_settings.h"
#include "app_fixture.h"
#include "control/map_control.h"
#include "file_size_limit.h"
#include "form_fixture.h"
#include "qt_app.h"
#include "render/overview_map.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

// A folder with the two files that mark a data set.
void MarkDataSet(const fs::path& dir) {
  Touch(dir / "class" / "qx.dat");
  Touch(dir / "data" / "qx.A()");
}

TEST(DataFolder, ResolvesProgramDirThenLastFolderThenInstalledDemo) {
  test::TempDir root;
  const fs::path prefix = root.path() / "prefix";
  const std::string exeDir = (prefix / "bin").string() + "/";
  const fs::path demo = prefix / "share" / "qxview" / "demo";
  const fs::path last = root.path() / "last";
  fs::create_directories(prefix / "bin");

  // Nothing anywhere: the program's directory, whose loading names what is missing.
  EXPECT_EQ(ResolveDataFolder(exeDir, ""), exeDir);
  MarkDataSet(demo);
  EXPECT_EQ(InstalledDemoDir(exeDir), demo.string() + "/");
  EXPECT_EQ(ResolveDataFolder(exeDir, ""), demo.string() + "/");
  // A remembered folder that no longer holds a data set is passed over.
  EXPECT_EQ(ResolveDataFolder(exeDir, last.string()), demo.string() + "/");
  MarkDataSet(last);
  EXPECT_EQ(ResolveDataFolder(exeDir, last.string()), last.string() + "/");
  MarkDataSet(prefix / "bin");
  EXPECT_EQ(ResolveDataFolder(exeDir, last.string()), exeDir);
}

TEST(DataFolder, DataSetNameIsTheFolderName) {
  EXPECT_EQ(DataSetName("/maps/north/"), "north");
  EXPECT_EQ(DataSetName("/maps/north"), "north");
  EXPECT_EQ(DataSetName("/"), "/");
}

class OpenFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::App();
    first = test::WriteAppFixture(dir.path() / "first");
    second = test::WriteAppFixture(dir.path() / "second");
    form = std::make_unique<TQXForm>(TStartupOptions{first.dir, false});
    form->ErrorBox = [this](const QString& m) { errors.push_back(m.toStdString()); };
    test::ShowLoaded(*form);
  }

  test::TempDir dir;
  test::AppFixture first, second;
  std::unique_ptr<TQXForm> form;
  std::vector<std::string> errors;
};

TEST_F(OpenFolderTest, AValidFolderReplacesTheDataSetAndForgetsTheOldOnesState) {
  TMapControl& control = form->MainMapControl();
  TMapView& view = form->MainMapView();
  // State that points into the first data set: a found object, a highlight, history.
  control.ViewMouseMove(0, view.EastToColumn(test::EastOf(first.wellAt)),
                        view.NorthToRow(test::NorthOf(first.wellAt)));
  control.LocateObjects();
  ASSERT_FALSE(control.FoundList.empty());
  control.ZoomIn();
  ASSERT_FALSE(control.History().empty());
  const TMapContainer* oldContainer = view.MapContainer;

  ASSERT_TRUE(form->OpenDataFolder(second.dir));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(form->DataFolder(), second.dir);
  EXPECT_EQ(form->Startup().ProgramDir(), second.dir);
  EXPECT_EQ(view.MapContainer, &form->Startup().MainMapContainer());
  EXPECT_NE(view.MapContainer, oldContainer);
  EXPECT_EQ(form->MapView2().MapContainer, &form->Startup().ViewMapContainer());
  EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral("second")));
  EXPECT_TRUE(control.FoundList.empty());
  EXPECT_EQ(control.FoundIndex(), -1);
  EXPECT_EQ(view.HighlightMapIndex, -1);
  EXPECT_TRUE(control.History().empty());
  // The whole new map is in view and draws.
  EXPECT_LE(view.NorthMin, test::kNorth0);
  EXPECT_GE(view.NorthMax, test::kNorth0 + test::kWorldSide);
  view.Redraw();
  control.ViewMouseMove(0, view.EastToColumn(test::EastOf(second.wellAt)),
                        view.NorthToRow(test::NorthOf(second.wellAt)));
  control.LocateObjects();
  EXPECT_FALSE(control.FoundList.empty());
}

// The overview keeps a picture of its map; it must hold the map, not an empty window.
TEST_F(OpenFolderTest, TheOverviewPictureHoldsTheMapBeforeAndAfterAnOpen) {
  auto inked = [this] {
    form->MapView2().Redraw();
    const QImage* picture = form->Startup().OverviewMap()->Picture();
    if (!picture) return 0;
    int n = 0;
    for (int y = 0; y < picture->height(); ++y)
      for (int x = 0; x < picture->width(); ++x) n += (picture->pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  };
  EXPECT_GT(inked(), 20);
  ASSERT_TRUE(form->OpenDataFolder(second.dir));
  EXPECT_GT(inked(), 20);
}

TEST_F(OpenFolderTest, SavePictureWritesTheMainViewAtItsPixelSizeAndNamesAFileItCannotWrite) {
  const std::string file = (dir.path() / "view.png").string();
  form->SaveMainViewPicture(file);
  QImage saved(QString::fromStdString(file));
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), QSize(300, 300));
  // The map as the view drew it, with the scale bar in its corner.
  const QImage drawn = form->MainMapView().Surface().Image();
  const QRect bar = CornerScaleBarBox(drawn.rect(), form->MainMetresPerPixel());
  ASSERT_FALSE(bar.isEmpty());
  const QImage rgb = saved.convertToFormat(QImage::Format_RGB32);
  int differ = 0, differInBar = 0;
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x)
      if (rgb.pixel(x, y) != drawn.pixel(x, y)) ++(bar.contains(x, y) ? differInBar : differ);
  EXPECT_EQ(differ, 0);
  EXPECT_GT(differInBar, 50);
  const std::string pipe = (dir.path() / "pipe.png").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  for (const std::string& bad : {(dir.path() / "no-such-folder" / "view.png").string(), pipe}) {
    SCOPED_TRACE(bad);
    try {
      form->SaveMainViewPicture(bad);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(std::filesystem::is_fifo(pipe)) << "a pipe is neither written nor replaced";
}

// "Сохранить рисунок…" onto a disk without room for the picture (a file-size limit
// stands for a full disk, past its first bytes or half way) keeps the earlier file and
// says so in a box naming the file; nothing is left beside it.
TEST_F(OpenFolderTest, APictureThatDoesNotFitLeavesTheEarlierFile) {
  namespace fs = std::filesystem;
  const fs::path folder = dir.path() / "pictures", file = folder / "view.png";
  fs::create_directories(folder);
  form->SaveMainViewPicture(file.string());
  const auto whole = fs::file_size(file);
  ASSERT_GT(whole, 1000u);
  for (const rlim_t limit : {rlim_t(100), rlim_t(whole / 2)}) {
    SCOPED_TRACE(limit);
    std::ofstream(file, std::ios::trunc) << "the earlier picture";
    errors.clear();
    {
      const test::TFileSizeLimit small(limit);
      ASSERT_TRUE(small.Active());
      form->FileMenu()->OnSavePicture(file.string());
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(file.string() + ": не удалось записать", 0), 0u) << errors[0];
    std::ifstream in(file);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "the earlier picture");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"view.png"});
  }
}

TEST_F(OpenFolderTest, TheFileMenuStandsBeforeTheMapMenuAndOpensTheLastFolders) {
  const QList<QAction*> bar = form->menuBar()->actions();
  ASSERT_GE(bar.size(), 2);
  EXPECT_EQ(bar[0]->menu(), form->FileMenu()->Menu());
  EXPECT_EQ(bar[1]->menu(), form->MapMenu());
  EXPECT_EQ(form->FileMenu()->Menu()->title(), QString::fromUtf8("&Файл"));
  // No shortcut of the map's own: Ctrl+O stays "Мельче".
  EXPECT_TRUE(form->FileMenu()->OpenFolderItem()->shortcut().isEmpty());

  test::TempDir store;
  TViewerSettings settings(store.file("qxview.ini"));
  settings.AddRecentFolder(second.dir);
  settings.AddRecentFolder(first.dir);
  form->SetSettings(&settings);
  form->FileMenu()->RefreshRecent();
  const std::vector<QAction*> items = form->FileMenu()->RecentItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0]->text().endsWith(QString::fromStdString(NormalFolder(first.dir))));
  EXPECT_TRUE(items[1]->text().startsWith(QStringLiteral("&2 ")));
  items[1]->trigger();
  EXPECT_EQ(form->DataFolder(), second.dir);
  // The folder opened comes first now; the list is rebuilt when the menu opens.
  EXPECT_EQ(settings.LastFolder(), NormalFolder(second.dir));
  form->FileMenu()->RefreshRecent();
  EXPECT_TRUE(
      form->FileMenu()->RecentItems()[0]->text().endsWith(QString::fromStdString(NormalFolder(second.dir))));
  form->SetSettings(nullptr);
}

struct DamageCase {
  const char* name;
  const char* file;  // relative to the folder
  bool cut = false;  // cut to 10 bytes instead of removed
};

class OpenDamagedFolderTest : public OpenFolderTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(OpenDamagedFolderTest, KeepsTheCurrentMapAndNamesTheFile) {
  const DamageCase& c = GetParam();
  const fs::path file = fs::path(second.dir) / c.file;
  if (c.cut)
    fs::resize_file(file, 10);
  else
    fs::remove(file);
  TMapView& view = form->MainMapView();
  const TMapContainer* container = view.MapContainer;
  const double northMin = view.NorthMin;
  const QString title = form->windowTitle();

  EXPECT_FALSE(form->OpenDataFolder(second.dir));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(fs::path(c.file).filename().string()), std::string::npos) << errors[0];
  EXPECT_EQ(form->DataFolder(), first.dir);
  EXPECT_EQ(view.MapContainer, container);
  EXPECT_EQ(view.NorthMin, northMin);
  EXPECT_EQ(form->windowTitle(), title);
  // The old map still draws and answers clicks.
  view.Redraw();
  form->MainMapControl().ViewMouseMove(0, view.EastToColumn(test::EastOf(first.wellAt)),
                                       view.NorthToRow(test::NorthOf(first.wellAt)));
  form->MainMapControl().LocateObjects();
  EXPECT_FALSE(form->MainMapControl().FoundList.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, OpenDamagedFolderTest,
                         ::testing::Values(DamageCase{"NoClassTable", "class/qx.dat"},
                                           DamageCase{"NoMainMap", "data/qx.A()"},
                                           DamageCase{"NoMainMapData", "data/qx.B()"},
                                           DamageCase{"NoCityNames", "data/qx.3"},
                                           DamageCase{"CutMainMap", "data/qx.A()", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qx
