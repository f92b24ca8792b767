// The built viewer run as a user or a script runs it, on a machine without a display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include <QImage>
#include <QProcess>
#include <QStringList>

#include "app/main_window.h"
#include "app/startup.h"
#include "app_fixture.h"
#include "mapdata/name_index.h"
#include "qt_app.h"
#include "temp_dir.h"
#include "tools/demo/generator.h"
#include "view/map_view.h"

namespace qx {
namespace {

struct ViewerRun {
  int status = -1;
  std::string out, err;
};

// The environment of a run on a machine without a display.
QProcessEnvironment NoDisplay() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
  return env;
}

ViewerRun RunProgram(const QString& program, const QStringList& args,
                     const QProcessEnvironment& env = NoDisplay()) {
  test::App();
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  ViewerRun r;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    r.err = "did not finish";
    return r;
  }
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

ViewerRun Viewer(const QStringList& args) { return RunProgram(QString::fromUtf8(QXVIEW_BINARY), args); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

class ViewerCli : public ::testing::Test {
protected:
  void SetUp() override { f = test::WriteAppFixture(dir.path()); }

  // The pixel of a grid point in a main view of w x h showing the full extent, as the
  // viewer computes it.
  std::pair<int, int> PixelOf(TGridPoint p, int w, int h) {
    test::App();
    TMapView main, overview;
    main.ViewLimit = TQXForm::kMainViewLimit;
    main.SetSize(w, h);
    overview.SetSize(100, 100);
    TStartup s({f.dir, false});
    s.Run(main, overview);
    return {main.EastToColumn(test::EastOf(p)), main.NorthToRow(test::NorthOf(p))};
  }

  ViewerRun Identify(TGridPoint p, const QStringList& extra = {}) {
    auto [c, r] = PixelOf(p, 400, 300);
    return Viewer(
        QStringList{"--data", Q(f.dir), "--size", "400x300", "--identify", QString("%1,%2").arg(c).arg(r)} +
        extra);
  }

  test::TempDir dir;
  test::AppFixture f;
};

TEST_F(ViewerCli, RenderWritesAPictureOfTheGivenSize) {
  const std::string png = dir.file("view.png");
  const ViewerRun r = Viewer({"--data", Q(f.dir), "--size", "320x200", "--render", Q(png)});
  ASSERT_EQ(r.status, 0) << r.err;
  QImage picture(Q(png));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), 320);
  EXPECT_EQ(picture.height(), 200);
  // The map is drawn: something besides the background.
  const QRgb background = picture.pixel(0, 0);
  bool drawn = false;
  for (int y = 0; y < picture.height() && !drawn; ++y)
    for (int x = 0; x < picture.width() && !drawn; ++x) drawn = picture.pixel(x, y) != background;
  EXPECT_TRUE(drawn);
}

TEST_F(ViewerCli, RenderOfAnAreaShowsOnlyThatArea) {
  // The top-right quarter holds only the well and the lane; the full view's picture differs.
  const std::string full = dir.file("full.png"), part = dir.file("part.png");
  ASSERT_EQ(Viewer({"--data", Q(f.dir), "--size", "200x200", "--render", Q(full)}).status, 0);
  const QString area = QString("%1,%2,%3,%4")
                           .arg(test::kNorth0 + test::kWorldSide / 2, 0, 'f', 1)
                           .arg(test::kEast0 + test::kWorldSide / 2, 0, 'f', 1)
                           .arg(test::kNorth0 + test::kWorldSide, 0, 'f', 1)
                           .arg(test::kEast0 + test::kWorldSide, 0, 'f', 1);
  const ViewerRun r = Viewer({"--data", Q(f.dir), "--size", "200x200", "--area", area, "--render", Q(part)});
  ASSERT_EQ(r.status, 0) << r.err;
  QImage a(Q(full)), b(Q(part));
  ASSERT_EQ(b.size(), QSize(200, 200));
  EXPECT_NE(a, b);
}

TEST_F(ViewerCli, ListCaptionsNamesTheViewAndEverySettlementDrawn) {
  const std::string png = dir.file("view.png");
  const ViewerRun r =
      Viewer({"--data", Q(f.dir), "--size", "200x200", "--render", Q(png), "--list-captions"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("# view ")) << r.out;
  // The town's class shows no names at any scale: drawn, but unnamed.
  EXPECT_NE(r.out.find("\n# settlement\tБерёзовка\t0\t"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\tunnamed\n"), std::string::npos) << r.out;
  EXPECT_FALSE(QImage(Q(png)).isNull());
}

TEST_F(ViewerCli, IdentifyPrintsEveryFoundObjectNearestFirst) {
  const ViewerRun r = Identify(f.wellAt);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Колодец\nГлубина:\n12\nНазвание:\nСвятой\n"
            "\n"
            "Дорога\n");
}

TEST_F(ViewerCli, IdentifyAddsTheSettlementName) {
  const ViewerRun r = Identify(f.townEdgeAt);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Город\nНазвание:\nБерёзовка\n");
}

TEST_F(ViewerCli, IdentifyFindingNothingPrintsNothing) {
  // A class kept out of object location, then empty ground.
  for (TGridPoint p : {f.hiddenEdgeAt, TGridPoint{500, 500}}) {
    const ViewerRun r = Identify(p);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(ViewerCli, FileModeFindsTheSame) {
  const ViewerRun r = Identify(f.townEdgeAt, {"-N"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Город\nНазвание:\nБерёзовка\n");
}

TEST_F(ViewerCli, FailuresGiveAStatusAndAMessage) {
  struct Case {
    QStringList args;
    int status;
    const char* mention;
  };
  std::filesystem::create_directories(dir.path() / "empty");
  const std::string empty = (dir.path() / "empty").string();
  const Case cases[] = {
      {{"--size", "0x10"}, 2, "usage:"},
      {{"--frobnicate"}, 2, "--frobnicate"},
      {{"--data", Q(f.dir), "--size", "100x100", "--identify", "100,5"}, 2, "вне главного окна"},
      {{"--data", Q(empty), "--render", Q(dir.file("x.png"))}, 1, "в папке нет набора данных карты"},
      {{"--data", Q(dir.file("vanished")), "--render", Q(dir.file("x.png"))},
       1,
       "в папке нет набора данных карты"},
      {{"--data", Q(f.dir), "--render", Q(dir.file("no/such/dir/x.png"))}, 1, "x.png"},
      {{"--data", Q(f.dir), "--print-pdf", Q(dir.file("no/such/dir/x.pdf"))}, 1, "no/such/dir/x.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const ViewerRun r = Viewer(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.mention), std::string::npos) << r.err;
    // Only the program's own words: Qt's complaints would repeat them in English.
    EXPECT_EQ(r.err.find("QPainter"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(ViewerCli, CityTypesTheNameShowsTheSettlementAndPrintsItsName) {
  struct Case {
    const char* typed;
    const char* chosen;  // nullptr: no name matches
  };
  const Case cases[] = {
      {"бер", "Берёзовка"}, {"БЕРЁ", "Берёзовка"}, {"берXYZ", "Берёзовка"},  // the longest agreeing prefix
      {"Щ", nullptr},       {"日本語", nullptr},   {"\U0001F600", nullptr},  // an emoji
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const ViewerRun r = Viewer(
        {"--data", Q(f.dir), "--city", QString::fromUtf8(c.typed), "--render", Q(dir.file("city.png"))});
    if (c.chosen) {
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, std::string(c.chosen) + "\n");
      EXPECT_TRUE(std::filesystem::exists(dir.file("city.png")));
    } else {
      // Nothing is shown, so nothing else is done either.
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find("ни одно название не подходит"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(std::string("«") + c.typed + "»"), std::string::npos) << r.err;
      EXPECT_FALSE(std::filesystem::exists(dir.file("city.png")));
    }
    std::filesystem::remove(dir.file("city.png"));
  }
  // Then the other commands go on from the settlement's view.
  const ViewerRun r = Viewer({"--data", Q(f.dir), "--size", "400x300", "--city", "бер", "--identify",
                              "200,150", "--print-pdf", Q(dir.file("city.pdf"))});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "Берёзовка\n");
  EXPECT_GT(std::filesystem::file_size(dir.file("city.pdf")), 0u);
}

TEST_F(ViewerCli, CityShowsASetWithDrawingRulesAroundThePlaceNode) {
  std::ofstream(f.ClassifierBase() + ".drw", std::ios::binary) << "qxdraw 1\nclass 41000000 3 label=area\n";
  auto centreOf = [&] {
    const ViewerRun r = Viewer({"--data", Q(f.dir), "--size", "400x300", "--city", "бер", "--render",
                                Q(dir.file("city.png")), "--list-captions"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::size_t at = r.out.find("# view ");
    double n1 = 0, e1 = 0, n2 = 0, e2 = 0;
    EXPECT_NE(at, std::string::npos) << r.out;
    if (at != std::string::npos)
      std::sscanf(r.out.c_str() + at, "# view %lf,%lf,%lf,%lf", &n1, &e1, &n2, &e2);
    return std::pair{(n1 + n2) / 2, (e1 + e2) / 2};
  };
  // Without a label point: the middle of the town's area.
  const auto [n0, e0] = centreOf();
  EXPECT_NEAR(n0, test::NorthOf({200, 200}), 20);
  EXPECT_NEAR(e0, test::EastOf({200, 200}), 20);
  // With its node in the name index: around the node.
  TNameRecord town;
  town.Name = "Берёзовка";
  town.Kind = TNameKind::Town;
  town.Bounds = {int(test::EastOf({100, 100})), int(test::NorthOf({100, 100})), int(test::EastOf({300, 300})),
                 int(test::NorthOf({300, 300}))};
  town.Label = {true, int(test::EastOf({260, 150})), int(test::NorthOf({260, 150}))};
  TNamePiece piece;
  piece.Object = std::uint32_t(f.town);
  town.Pieces = {piece};
  WriteNameIndex(f.DataBase() + kNameIndexExtension, {town});
  const auto [n, e] = centreOf();
  EXPECT_NEAR(n, town.Label.North, 20);
  EXPECT_NEAR(e, town.Label.East, 20);
}

TEST_F(ViewerCli, PrintPdfWritesTheSheetAtTheAskedResolution) {
  const ViewerRun r = Viewer({"--data", Q(f.dir), "--print-pdf", Q(dir.file("sheet.pdf")), "--dpi", "150"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::ifstream in(dir.file("sheet.pdf"), std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
}

TEST_F(ViewerCli, MissingMapFileIsNamed) {
  std::filesystem::remove(dir.path() / "data/qx.B()");
  const ViewerRun r = Viewer({"--data", Q(f.dir), "--render", Q(dir.file("x.png"))});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("data/qx.B()"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.png")));
}

// What a user can name as the picture or the printed sheet, and what the viewer makes of it.
TEST_F(ViewerCli, OutputFilesAreWrittenWholeOrNotAtAll) {
  namespace fs = std::filesystem;
  const fs::path out = dir.path() / "out", readOnly = dir.path() / "read-only";
  fs::create_directories(out);
  fs::create_directories(readOnly);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::string fifo = (out / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string kept = (out / "kept").string();
  const std::string demo = (dir.path() / "demo").string();
  gen::Generate(demo, {1, gen::DataSize::Small});
  const bool root = ::geteuid() == 0;
  const bool setpriv = std::system("command -v setpriv >/dev/null") == 0;
  struct Case {
    const char* what;
    std::string target;
    const char* says;
    std::string shellPrefix = "";  // run through sh with this before the viewer's command
  };
  for (const char* option : {"--render", "--print-pdf"}) {
    // The whole file first, to know where half of it is.
    const std::string whole = (dir.path() / "whole").string();
    ASSERT_EQ(Viewer({"--data", Q(demo), "--size", "400x300", option, Q(whole)}).status, 0);
    const auto halfBlocks = std::to_string(std::max<std::uintmax_t>(1, fs::file_size(whole) / 2 / 512));
    fs::remove(whole);
    const Case cases[] = {
        {"a named pipe", fifo, "именованный канал"},
        {"a device", "/dev/full", "символьное устройство"},
        {"a folder", out.string(), "папка"},
        {"a folder without write permission", (readOnly / "x").string(), "не удалось создать",
         root ? "exec setpriv --reuid=65534 --regid=65534 --clear-groups " : ""},
        // Past the limit (in blocks of 512 bytes) every write fails, as on a full disk.
        {"a full disk", kept, "не удалось записать", "trap '' XFSZ; ulimit -f 1; exec "},
        {"a disk full half way", kept, "не удалось записать",
         "trap '' XFSZ; ulimit -f " + halfBlocks + "; exec "},
        // The limit's signal as the system sends it, not ignored: a message all the same.
        {"a file-size limit", kept, "не удалось записать", "ulimit -f " + halfBlocks + "; exec "},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(option) + " into " + c.what);
      if (root && c.shellPrefix.find("setpriv") != std::string::npos && !setpriv) {
        std::cout << "skipped (root without setpriv writes anywhere): " << c.what << "\n";
        continue;
      }
      std::ofstream(kept) << "the earlier file";
      // A set whose picture does not pack into a block.
      const QStringList args{"--data", Q(demo), "--size", "400x300", option, Q(c.target)};
      ViewerRun r;
      if (!c.shellPrefix.empty()) {
        QString script = QString::fromStdString(c.shellPrefix) + "\"$0\"";
        for (int i = 0; i < args.size(); ++i) script += QString(" \"$%1\"").arg(i + 1);
        r = RunProgram("/bin/sh", QStringList{"-c", script, QString::fromUtf8(QXVIEW_BINARY)} + args);
      } else {
        r = Viewer(args);
      }
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find(c.target), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      // No half file, no temporary file left, the earlier file as it was, the pipe a pipe.
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"kept", "pipe"}));
      EXPECT_TRUE(fs::is_empty(readOnly));
      std::ifstream in(kept);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text, "the earlier file");
      EXPECT_TRUE(fs::is_fifo(fifo));
    }
  }
  // Without the limit the same file is replaced whole.
  ASSERT_EQ(Viewer({"--data", Q(f.dir), "--print-pdf", Q(kept)}).status, 0);
  std::ifstream in(kept, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
}

// A settings file that is a named pipe would hold the start for ever: it is passed over
// with a word, and the window comes up.
TEST_F(ViewerCli, TheWindowStartsPastASettingsFileThatIsAPipe) {
  namespace fs = std::filesystem;
  const fs::path config = dir.path() / "config";
  fs::create_directories(config / "qxview");
  const std::string fifo = (config / "qxview" / "qxview.conf").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  test::App();
  QProcess p;
  QProcessEnvironment env = NoDisplay();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_CONFIG_HOME", Q(config.string()));
  p.setProcessEnvironment(env);
  p.start(QString::fromUtf8(QXVIEW_BINARY), {"--data", Q(f.dir)});
  std::string err;
  // The word comes before the window; then the window waits for its user, and is closed here.
  for (int i = 0; i < 600 && err.find(fifo) == std::string::npos && p.state() != QProcess::NotRunning; ++i) {
    p.waitForReadyRead(100);
    err += p.readAllStandardError().toStdString();
  }
  const bool running = p.state() == QProcess::Running;
  p.kill();
  p.waitForFinished();
  EXPECT_TRUE(running) << "the window did not stay up";
  EXPECT_NE(err.find("настройки не прочитаны"), std::string::npos) << err;
  EXPECT_NE(err.find(fifo), std::string::npos) << err;
  EXPECT_NE(err.find("именованный канал"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
}  // namespace qx
