#include <gtest/gtest.h>

#include <filesystem>

#include <QMessageBox>

#include "app/main_window.h"
#include "app_fixture.h"
#include "qt_app.h"
#include "temp_dir.h"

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

}  // namespace
}  // namespace qx
