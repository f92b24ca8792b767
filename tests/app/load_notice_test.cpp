#include <gtest/gtest.h>

#include <filesystem>

#include <QCoreApplication>
#include <QMessageBox>

#include "app/main_window.h"
#include "app_fixture.h"
#include "qt_app.h"
#include "sheets_fixture.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx {
namespace {

// The notice after start-up: shown once when loading went on without something, with
// the count, where to look and every report; not shown for a sound data set.
TEST(LoadNotice, SaysWhatWasSkippedAndWhereToLook) {
  test::App();
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "overview missing" : "sound set");
    test::TempDir dir;
    const test::AppFixture f = test::WriteAppFixture(dir.path());
    if (damaged) std::filesystem::remove(dir.path() / "data/qx.Bvv");
    TQXForm form(TStartupOptions{f.dir, false});
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    form.FormCreate(false);
    QMessageBox* box = form.ShowLoadNotice();
    if (!damaged) {
      EXPECT_EQ(box, nullptr);
      continue;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isModal()) << "the map stays usable while the notice is up";
    EXPECT_EQ(box->text().toStdString(), "Пропущено: 1 файл. Подробности: qxinfo " + f.dir);
    EXPECT_NE(
        box->detailedText().toStdString().find((dir.path() / "data/qx.Bvv").string() + ": файл не найден"),
        std::string::npos);
    box->accept();
  }
}

// What a view finds opening a detail sheet for the first time (points off its grid, which
// the start-up does not read) comes in a box of its own after the paint that opened the
// sheet, never within it, and once.
TEST(LoadNotice, ASheetFoundDamagedWhenFirstOpenedIsToldAfterThePaint) {
  test::App();
  test::TempDir dir;
  const test::SheetsFixture f = test::WriteSheetsFixture(dir.path());
  MapWriter w = test::DetailSheetWriter(1);
  w.Add({test::kRoadClass, 2, {{0, 5000}, {6000, 5000}}, {}});
  w.Write(f.DataBase(), "02");
  TQXForm form(TStartupOptions{f.dir, false});
  form.setAttribute(Qt::WA_DontShowOnScreen);
  form.show();
  form.FormCreate(false);
  EXPECT_EQ(form.ShowLoadNotice(), nullptr) << "the start-up saw nothing";
  auto settle = [] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  auto boxes = [&] { return form.findChildren<QMessageBox*>("SheetNotice"); };
  settle();
  EXPECT_TRUE(boxes().empty()) << "the whole country draws no detail sheet";

  TMapView& view = form.MainMapView();
  for (double east : {test::kSeamEast + 100, test::kSeamEast + 300}) {
    view.SetArea(f.roadNorth - 500, east - 500, f.roadNorth + 500, east + 500);
    view.Redraw();
    EXPECT_TRUE(boxes().empty()) << "not while the paint is on the screen";
    settle();
    if (east != test::kSeamEast + 100) break;
    ASSERT_EQ(boxes().size(), 1u);
    QMessageBox* box = boxes()[0];
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->text().toStdString(), "Найдены повреждения данных. Подробности: qxinfo " + f.dir);
    EXPECT_NE(box->detailedText().toStdString().find(f.DataBase() +
                                                     ".B02: объект 0, поле точки: значение вне допустимых "
                                                     "пределов: есть точки вне сетки карты"),
              std::string::npos)
        << box->detailedText().toStdString();
    box->accept();
  }
  settle();
  EXPECT_TRUE(boxes().empty()) << "told once";
}

}  // namespace
}  // namespace qx
