// Where "Сохранить рисунок…" offers to put the picture, and the word that follows it.
#include <gtest/gtest.h>

#include <filesystem>

#include <QDir>

#include "app/file_menu.h"
#include "app/main_window.h"
#include "form_fixture.h"
#include "qt_app.h"
#include "temp_dir.h"

namespace qx {
namespace {

TEST(PictureFile, TheMapsNameInThePicturesFolderOrTheHome) {
  test::TempDir dir;
  const QString root = QString::fromStdString(dir.path().string());
  const QString pictures = root + "/Pictures", home = root + "/home";
  QDir().mkpath(pictures);
  QDir().mkpath(home);
  struct Case {
    const char* name;
    QString pictures, set, expected;
  } const cases[] = {
      {"in the pictures folder", pictures, "demo", pictures + QString::fromUtf8("/Карта - demo.png")},
      {"a pictures folder that is not there", root + "/Bilder", "demo",
       home + QString::fromUtf8("/Карта - demo.png")},
      {"no pictures folder", QString(), "li", home + QString::fromUtf8("/Карта - li.png")},
      {"a set name no file system takes as it is", pictures, "a/b:c",
       pictures + QString::fromUtf8("/Карта - a-b - c.png")},
      {"no set", pictures, "", pictures + QString::fromUtf8("/Карта.png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DefaultPictureFile(c.pictures, home, QString::fromUtf8(c.set.toUtf8())), c.expected);
  }
}

class PictureNoticeTest : public test::FormTest {};

TEST_F(PictureNoticeTest, ASavedPictureIsNamedAFailedOneIsNot) {
  Load();
  std::vector<QString> notes, errors;
  form->NoticeBox = [&notes](const QString& m) { notes.push_back(m); };
  form->ErrorBox = [&errors](const QString& m) { errors.push_back(m); };
  const std::string file = (dir.path() / "view.png").string();
  form->FileMenu()->OnSavePicture(file);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], QString::fromUtf8("Рисунок сохранён в файл ") + QString::fromStdString(file));
  form->FileMenu()->OnSavePicture((dir.path() / "no-such-folder" / "view.png").string());
  EXPECT_EQ(notes.size(), 1u);
  EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace qx
