// What a data set says of itself beyond its maps: how close it may be viewed (the main
// map's header) and the credit of its sources (data/qx.crd), and where the viewer
// shows them.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include <fstream>

#include "app/about_box.h"
#include "app/main_window.h"
#include "app/map_credit.h"
#include "app/sheet_print.h"
#include "app/viewer.h"
#include "app_fixture.h"
#include "classifier/cp1251.h"
#include "control/map_control.h"
#include "form_fixture.h"
#include "mapdata/credit_file.h"
#include "platform/surface.h"
#include "qt_app.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx {
namespace {

// Writes the closest scale into bytes 80..83 of the fixture's main map header.
void PatchClosestScale(const std::string& objectFile, std::uint32_t closest) {
  std::fstream file(objectFile, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(80);
  for (int i = 0; i < 4; ++i) file.put(char(closest >> (8 * i)));
}

// Dark pixels in the bottom-right corner of a picture, where the credit line goes.
int CornerInk(const QImage& picture) {
  int ink = 0;
  for (int y = picture.height() - 14; y < picture.height(); ++y)
    for (int x = picture.width() - 160; x < picture.width(); ++x) ink += qGray(picture.pixel(x, y)) < 100;
  return ink;
}

TEST(DataSetExtras, TheMainViewGoesAsCloseAsTheHeaderAllows) {
  test::App();
  struct Case {
    std::uint32_t closest;
    double viewLimit;
  } cases[] = {
      {0, 7500},      // not given: as every data set before
      {1000, 500},    // street level
      {15000, 7500},  // the importer's usual detail
      {50, 7500},     // not plausible: not used
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const test::AppFixture f = test::WriteAppFixture(dir.path());
    PatchClosestScale(f.DataBase() + ".A()", c.closest);
    const auto w = test::LoadedForm(f.dir, 400, 300);
    TMapView& view = w->MainMapView();
    EXPECT_EQ(view.ViewLimit, c.viewLimit) << c.closest;
    // A frame 100 m across widens to the limit, no further.
    const double north = test::kNorth0 + 5000, east = test::kEast0 + 5000;
    view.SetArea(north, east, north + 100, east + 100);
    EXPECT_NEAR(std::min(view.NorthExtent, view.EastExtent), c.viewLimit, 1e-6) << c.closest;
  }
}

TEST(DataSetExtras, TheSourcesCreditShowsInTheCornerTheAboutBoxAndOnThePrintedSheet) {
  test::App();
  const std::string osm = "© OpenStreetMap contributors";
  const QString shown = QString::fromUtf8("Данные: ") + QString::fromUtf8(osm);
  test::TempDir dir;
  const test::AppFixture f = test::WriteAppFixture(dir.path());
  test::TempDir bareDir;
  const test::AppFixture bare = test::WriteAppFixture(bareDir.path());
  WriteCreditFile(f.DataBase() + ".crd", {Utf8ToCp1251(osm)});

  const auto credited = test::LoadedForm(f.dir, 400, 300), without = test::LoadedForm(bare.dir, 400, 300);
  EXPECT_EQ(credited->Startup().Credits(), std::vector<std::string>{Utf8ToCp1251(osm)});
  EXPECT_EQ(credited->DataCredit(), QString::fromUtf8(osm));
  EXPECT_EQ(credited->CreditLine()->Text(), shown);
  EXPECT_TRUE(credited->CreditLine()->isVisible());
  EXPECT_EQ(credited->AboutBox()->DataCredit(), shown);
  // In the view's bottom-right corner, also after the view changed size.
  for (int width : {400, 520}) {
    credited->SetMainViewSize(width, 300, true);
    const QWidget* viewWidget = credited->MainMapView().Widget();
    EXPECT_EQ(credited->CreditLine()->geometry().bottomRight(), viewWidget->rect().bottomRight()) << width;
    EXPECT_LT(credited->CreditLine()->width(), width);
  }
  credited->SetMainViewSize(400, 300, true);
  EXPECT_TRUE(without->DataCredit().isEmpty());
  EXPECT_FALSE(without->CreditLine()->isVisible());
  EXPECT_TRUE(without->AboutBox()->DataCredit().isEmpty());

  // The saved picture carries the corner line; the map itself does not.
  const std::string png = dir.file("map.png"), barePng = dir.file("bare.png");
  RenderMainView(*credited, png);
  RenderMainView(*without, barePng);
  EXPECT_GT(CornerInk(QImage(QString::fromStdString(png))),
            CornerInk(QImage(QString::fromStdString(barePng))));
  EXPECT_EQ(CornerInk(credited->MainMapView().Surface().Image()),
            CornerInk(without->MainMapView().Surface().Image()));

  // The sheet names the licence of OpenStreetMap's data and where it is found.
  EXPECT_TRUE(SheetCreditLine(QString::fromUtf8(osm)).endsWith(SheetDataCredit(QString::fromUtf8(osm))));
  EXPECT_TRUE(SheetCreditLine(QString::fromUtf8(osm)).contains(QString::fromUtf8("OpenStreetMap, ODbL")));
  EXPECT_TRUE(SheetCreditLine(QString::fromUtf8(osm)).startsWith(SheetCreditLine()));
  // On the page the credit line runs on to the right of the program's own.
  auto rightmostCreditInk = [](TQXForm& form) {
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    form.MainMapControl().PrintTo(page);
    int right = -1;
    for (int y = page.height() - 59; y < page.height() - 20; ++y)
      for (int x = 118; x < page.width(); ++x)
        if (qGray(page.pixel(x, y)) < 64) right = std::max(right, x);
    return right;
  };
  EXPECT_GT(rightmostCreditInk(*credited), rightmostCreditInk(*without) + 100);
}

TEST(DataSetExtras, AnUnreadableCreditFileIsReportedAndTheMapShownWithoutIt) {
  test::App();
  test::TempDir dir;
  const test::AppFixture f = test::WriteAppFixture(dir.path());
  std::ofstream(f.DataBase() + ".crd", std::ios::binary) << std::string(kMaxCreditFileBytes + 1, 'x');
  const auto w = test::LoadedForm(f.dir, 400, 300);
  EXPECT_TRUE(w->DataCredit().isEmpty());
  const TLoadReport& report = w->Startup().LoadReport();
  ASSERT_FALSE(report.Reports.empty());
  EXPECT_EQ(report.Reports.back().file, f.DataBase() + ".crd");
  EXPECT_EQ(w->Startup().MainMapContainer().MapCount(), 1);
}

}  // namespace
}  // namespace qx
