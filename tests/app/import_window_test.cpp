// Importing from the window: the flow from the chosen files to the opened set, and the
// drops that start it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "app/data_folder.h"
#include "app/drop_target.h"
#include "app/file_menu.h"
#include "app/import_flow.h"
#include "app/main_window.h"
#include "app_fixture.h"
#include "form_fixture.h"
#include "qt_app.h"
#include "temp_dir.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

using test::WaitUntil;

QList<QUrl> Urls(const std::vector<fs::path>& paths) {
  QList<QUrl> urls;
  for (const fs::path& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p.string()));
  return urls;
}

TEST(DropRoute, AFolderOpensImporterFilesImportAnythingElseIsRefused) {
  test::TempDir dir;
  const fs::path folder = dir.path() / "set";
  fs::create_directory(folder);
  const fs::path pbf = dir.path() / "a.osm.pbf", shp = dir.path() / "b.shp", png = dir.path() / "c.png";
  for (const fs::path& p : {pbf, shp, png}) std::ofstream(p) << "x";
  using K = TDropRoute::EKind;
  struct Case {
    QList<QUrl> urls;
    K kind;
  } cases[] = {
      {Urls({folder}), K::OpenFolder},
      {Urls({pbf}), K::Import},
      {Urls({pbf, shp}), K::Import},
      {Urls({pbf, png}), K::None},
      {Urls({folder, pbf}), K::None},
      {Urls({folder, folder}), K::None},
      {Urls({dir.path() / "gone.osm"}), K::None},
      {Urls({dir.path() / "gone"}), K::None},
      {{QUrl(QStringLiteral("https://example.org/a.osm.pbf"))}, K::None},
      {{}, K::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QUrl::toStringList(c.urls).join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(RouteDrop(c.urls).Kind, c.kind);
  }
  EXPECT_EQ(RouteDrop(Urls({folder})).Folder, folder.string());
  EXPECT_EQ(RouteDrop(Urls({pbf, shp})).Files, (std::vector<std::string>{pbf.string(), shp.string()}));
}

class ImportWindowTest : public test::FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    Load();
    form->ErrorBox = [this](const QString& m) { errors.push_back(m.toStdString()); };
    TImportFlow& flow = form->ImportFlow();
    flow.AskOutput = [this](const std::string& o) {
      offered.push_back(o);
      return answer;
    };
    flow.ConfirmReplace = [this](const std::string&) { return replace; };
  }

  // Drags urls onto the window and drops them; true when the window took them.
  bool Drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
  }

  // An importer that writes a data set (the app fixture's) into its -o folder.
  void FakeImporterCopying(const std::string& from) {
    const fs::path p = dir.path() / "fake-qximport";
    std::ofstream(p) << "#!/bin/sh\n"
                        "printf 'qximport-progress\\twriting\\t0.5000\\t1\\tobjects\\t0.10\\n' >&2\n"
                        "mkdir -p \"$3\" && cp -r '"
                     << from << "class' '" << from << "data' \"$3\"/\n";
    ::chmod(p.c_str(), 0755);
    form->ImportFlow().Importer = p.string();
  }

  std::vector<std::string> errors, offered;
  std::string answer;
  bool replace = false;
};

TEST_F(ImportWindowTest, TheMenuItemIsThereAndADeclinedQuestionStartsNothing) {
  QAction* item = form->FileMenu()->ImportItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QString::fromUtf8("&Импорт карты…"));
  const fs::path src = dir.path() / "region.osm.pbf";
  std::ofstream(src) << "x";
  form->ImportFlow().Import({src.string()});
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], (dir.path() / "region").string());
  EXPECT_EQ(form->ImportFlow().Dialog(), nullptr);
}

TEST_F(ImportWindowTest, AFinishedImportOpensTheNewSet) {
  const test::AppFixture second = test::WriteAppFixture(dir.path() / "made-by-hand");
  FakeImporterCopying(second.dir);
  const fs::path src = dir.path() / "region.osm";
  std::ofstream(src) << "x";
  answer = (dir.path() / "region").string();
  form->ImportFlow().Import({src.string()});
  ASSERT_NE(form->ImportFlow().Dialog(), nullptr);
  // Asked again while it runs: the running import's window, no second question.
  form->ImportFlow().Import({src.string()});
  EXPECT_EQ(offered.size(), 1u);
  ASSERT_TRUE(WaitUntil([&] { return form->ImportFlow().Dialog() == nullptr; }));
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(fs::path(form->DataFolder()).lexically_normal(), fs::path(answer + "/").lexically_normal());
  EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral("region")));

  // Into a data set: replaced only when the user agrees.
  form->ImportFlow().Import({src.string()});
  EXPECT_EQ(form->ImportFlow().Dialog(), nullptr);
  replace = true;
  form->ImportFlow().Import({src.string()});
  EXPECT_NE(form->ImportFlow().Dialog(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return form->ImportFlow().Dialog() == nullptr; }));
}

TEST_F(ImportWindowTest, AFailedImportSaysWhatTheImporterSaidAndKeepsTheMap) {
  const fs::path p = dir.path() / "fake-qximport";
  std::ofstream(p) << "#!/bin/sh\necho 'qximport: bad.osm: no features in it' >&2\nexit 2\n";
  ::chmod(p.c_str(), 0755);
  form->ImportFlow().Importer = p.string();
  const std::string before = form->DataFolder();
  const fs::path src = dir.path() / "bad.osm";
  std::ofstream(src) << "x";
  answer = (dir.path() / "bad").string();
  form->ImportFlow().Import({src.string()});
  ASSERT_TRUE(WaitUntil([&] { return form->ImportFlow().Dialog() == nullptr; }));
  ASSERT_EQ(errors.size(), 1u);
  // The importer's words as it wrote them, after a lead in the window's language.
  EXPECT_TRUE(errors[0].starts_with("Карта не импортирована")) << errors[0];
  EXPECT_TRUE(errors[0].ends_with("\n\nqximport: bad.osm: no features in it")) << errors[0];
  EXPECT_EQ(form->DataFolder(), before);
}

TEST_F(ImportWindowTest, DropsRouteToOpeningOrImporting) {
  const test::AppFixture second = test::WriteAppFixture(dir.path() / "dropped");
  ASSERT_TRUE(Drop(Urls({second.dir})));
  EXPECT_EQ(form->DataFolder(), second.dir);
  EXPECT_TRUE(offered.empty());

  const fs::path src = dir.path() / "liechtenstein.osm.pbf";
  std::ofstream(src) << "x";
  ASSERT_TRUE(Drop(Urls({src})));
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], (dir.path() / "liechtenstein").string());

  const fs::path picture = dir.path() / "map.png";
  std::ofstream(picture) << "x";
  EXPECT_FALSE(Drop(Urls({picture})));
  EXPECT_EQ(offered.size(), 1u);
  EXPECT_EQ(form->DataFolder(), second.dir);
}

}  // namespace
}  // namespace qx
