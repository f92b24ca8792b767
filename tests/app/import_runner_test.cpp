#include "app/import_runner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/data_folder.h"
#include "app/import_dialog.h"
#include "app/import_files.h"
#include "qt_app.h"
#include "temp_dir.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

using test::WaitUntil;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A stand-in for qximport: a shell script with body, executable.
std::string FakeImporter(const fs::path& dir, const std::string& body) {
  const fs::path p = dir / "fake-qximport";
  std::ofstream(p) << "#!/bin/sh\n" << body;
  ::chmod(p.c_str(), 0755);
  return p.string();
}

std::string Progress(const char* stage, const char* fraction, const char* done = "0") {
  return std::string("printf 'qximport-progress\\t") + stage + "\\t" + fraction + "\\t" + done +
         "\\tfeatures\\t0.50\\n' >&2\n";
}

struct RunResult {
  std::vector<TImportProgress> progress;
  bool finished = false;
  EImportOutcome outcome = EImportOutcome::Failed;
  QString message;
};

void Attach(TImportRunner& runner, RunResult& r) {
  runner.OnProgress = [&r](const TImportProgress& p) { r.progress.push_back(p); };
  runner.OnFinished = [&r](EImportOutcome o, const QString& m) {
    r.finished = true;
    r.outcome = o;
    r.message = m;
  };
}

TEST(ImportProgressLine, ReadsTheImportersLinesAndNothingElse) {
  const auto p = ParseProgressLine("qximport-progress\tdetail sheets\t0.2500\t1200\tobjects\t3.50");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Stage, "detail sheets");
  EXPECT_DOUBLE_EQ(p->Fraction, 0.25);
  EXPECT_EQ(p->Done, 1200);
  EXPECT_EQ(p->Unit, "objects");
  EXPECT_DOUBLE_EQ(p->Seconds, 3.5);
  const auto unknown = ParseProgressLine("qximport-progress\treading\t-1.0000\t7\tfeatures\t0.10");
  ASSERT_TRUE(unknown);
  EXPECT_LT(unknown->Fraction, 0);

  for (const char* bad :
       {"", "qximport: cannot open x.osm", "reading [####....]  40%  12 features",
        "qximport-progress\treading\t0.5\t7\tfeatures",
        "qximport-progress\treading\t0.5\t7\tfeatures\t1\textra", "qximport-progress\t\t0.5\t7\tfeatures\t1",
        "qximport-progress\treading\tx\t7\tfeatures\t1", "qximport-progress\treading\tnan\t7\tfeatures\t1",
        "qximport-progress\treading\t1.5\t7\tfeatures\t1", "qximport-progress\treading\t0.5\t7x\tfeatures\t1",
        "qximport-progress\treading\t0.5\t99999999999999999999999\tfeatures\t1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseProgressLine(bad));
  }
}

TEST(ImportFiles, KnowsTheImportersSourcesAndOffersAFreeFolderBesideThem) {
  for (const char* good :
       {"a.osm.pbf", "A.OSM.PBF", "/x/y/b.osm", "c.pbf", "d.gpkg", "e.shp", "f.geojson", "g.fgb"})
    EXPECT_TRUE(IsImportableName(good)) << good;
  for (const char* bad : {"a.png", "osm", ".osm", "/x/.pbf", "a.osm.bz2", "a.osm/", "a.shx", ""})
    EXPECT_FALSE(IsImportableName(bad)) << bad;
  EXPECT_EQ(ImportBaseName("/x/liechtenstein-latest.osm.pbf"), "liechtenstein-latest");
  EXPECT_EQ(ImportBaseName("roads.SHP"), "roads");

  test::TempDir dir;
  const fs::path src = dir.path() / "region.osm.pbf";
  std::ofstream(src) << "x";
  EXPECT_EQ(DefaultImportFolder(src.string(), "/nowhere"), (dir.path() / "region").string());
  fs::create_directory(dir.path() / "region");
  std::ofstream(dir.path() / "region-2") << "a file takes the name too";
  EXPECT_EQ(DefaultImportFolder(src.string(), "/nowhere"), (dir.path() / "region-3").string());

  // A source in a folder the user cannot write: the same name in the fallback folder.
  if (::geteuid() != 0) {
    const fs::path locked = dir.path() / "locked";
    fs::create_directory(locked);
    std::ofstream(locked / "m.osm") << "x";
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(DefaultImportFolder((locked / "m.osm").string(), dir.path().string()),
              (dir.path() / "m").string());
    fs::permissions(locked, fs::perms::owner_all);
  }
}

TEST(ImportFiles, FindsTheImporterInstalledBesideOrInTheBuildTree) {
  test::TempDir dir;
  const fs::path bin = dir.path() / "bin";
  const fs::path app = dir.path() / "build" / "app";
  fs::create_directories(bin);
  fs::create_directories(app);
  fs::create_directories(dir.path() / "build" / "tools" / "import");
  EXPECT_EQ(FindImporter(bin.string() + "/"), "");
  // Not executable: not taken.
  std::ofstream(bin / "qximport") << "#!/bin/sh\n";
  EXPECT_EQ(FindImporter(bin.string() + "/"), "");
  ::chmod((bin / "qximport").c_str(), 0755);
  EXPECT_EQ(FindImporter(bin.string() + "/"), (bin / "qximport").string());
  const fs::path built = dir.path() / "build" / "tools" / "import" / "qximport";
  FakeImporter(built.parent_path(), "");
  fs::rename(built.parent_path() / "fake-qximport", built);
  EXPECT_EQ(FindImporter(app.string() + "/"), built.string());
}

TEST(ImportRunner, ReportsProgressInOrderThenDone) {
  test::App();
  test::TempDir dir;
  const std::string fake = FakeImporter(
      dir.path(), "printf '%s\\n' \"$@\" > \"" + (dir.path() / "args").string() + "\"\n" +
                      Progress("reading", "0.0000") + Progress("reading", "0.5000", "10") +
                      "printf 'qximport-prog' >&2\nsleep 0.2\nprintf 'ress\\twriting\\t1.0000\\t3\\tobjects"
                      "\\t0.01\\n' >&2\necho Wrote\nexit 0\n");
  TImportRunner runner;
  RunResult r;
  Attach(runner, r);
  // Names with spaces, a leading '-' and shell characters reach the importer as they are.
  runner.Start(fake, {"my region.osm.pbf", "-odd.osm", "$(touch x).osm"}, (dir.path() / "out dir").string());
  EXPECT_TRUE(runner.Running());
  ASSERT_TRUE(WaitUntil([&] { return r.finished; }));
  EXPECT_EQ(r.outcome, EImportOutcome::Done);
  EXPECT_TRUE(r.message.isEmpty());
  ASSERT_EQ(r.progress.size(), 3u);
  EXPECT_EQ(r.progress[0].Stage, "reading");
  EXPECT_DOUBLE_EQ(r.progress[1].Fraction, 0.5);
  EXPECT_EQ(r.progress[1].Done, 10);
  // A line that came in two pieces is read whole.
  EXPECT_EQ(r.progress[2].Stage, "writing");
  EXPECT_EQ(ReadAll(dir.path() / "args"), "--progress-lines\n-o\n" + (dir.path() / "out dir").string() +
                                              "\nmy region.osm.pbf\n./-odd.osm\n$(touch x).osm\n");
  EXPECT_FALSE(fs::exists("x"));
  EXPECT_FALSE(runner.Running());
}

TEST(ImportRunner, AFailureCarriesTheImportersOwnWords) {
  test::App();
  test::TempDir dir;
  struct Case {
    const char* body;
    const char* message;  // the whole message, or a part of it (contains)
    bool whole;
  } cases[] = {
      {"printf 'qximport-progress\\treading\\t0.0000\\t0\\tfeatures\\t0.00\\n' >&2\n"
       "printf '\\nqximport: x.osm: not a file GDAL reads as vector data\\n' >&2\nexit 2\n",
       "qximport: x.osm: not a file GDAL reads as vector data", true},
      {"echo 'qximport: OUTDIR out: a folder that is not empty and holds no data set' >&2\n"
       "echo 'second line' >&2\nexit 2\n",
       "qximport: OUTDIR out: a folder that is not empty and holds no data set\nsecond line", true},
      {"exit 3\n", "код 3", false},
      {"kill -SEGV $$\n", "аварийно", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    TImportRunner runner;
    RunResult r;
    Attach(runner, r);
    runner.Start(FakeImporter(dir.path(), c.body), {"x.osm"}, (dir.path() / "out").string());
    ASSERT_TRUE(WaitUntil([&] { return r.finished; }));
    EXPECT_EQ(r.outcome, EImportOutcome::Failed);
    if (c.whole)
      EXPECT_EQ(r.message.toStdString(), c.message);
    else
      EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.message))) << r.message.toStdString();
  }

  // No importer, or one that cannot run: said after Start returns, not within it.
  for (const std::string& program : {std::string(), (dir.path() / "missing").string()}) {
    TImportRunner runner;
    RunResult r;
    Attach(runner, r);
    runner.Start(program, {"x.osm"}, (dir.path() / "out").string());
    EXPECT_FALSE(r.finished);
    ASSERT_TRUE(WaitUntil([&] { return r.finished; }));
    EXPECT_EQ(r.outcome, EImportOutcome::Failed);
    EXPECT_TRUE(r.message.startsWith(QString::fromUtf8("Не удалось запустить импорт")))
        << r.message.toStdString();
  }
}

TEST(ImportRunner, CancelSendsAnInterruptAndReportsCancelled) {
  test::App();
  test::TempDir dir;
  const fs::path marker = dir.path() / "interrupted";
  const std::string fake = FakeImporter(
      dir.path(), "trap 'touch \"" + marker.string() +
                      "\"; echo \"qximport: interrupted; out is left as it was\" >&2; exit 130' INT\n" +
                      Progress("reading", "0.1000") +
                      "i=0\nwhile [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n" + "exit 0\n");
  TImportRunner runner;
  RunResult r;
  Attach(runner, r);
  runner.Start(fake, {"x.osm"}, (dir.path() / "out").string());
  ASSERT_TRUE(WaitUntil([&] { return !r.progress.empty(); }));
  runner.Cancel();
  EXPECT_TRUE(runner.CancelAsked());
  ASSERT_TRUE(WaitUntil([&] { return r.finished; }, 5000));
  EXPECT_EQ(r.outcome, EImportOutcome::Cancelled);
  EXPECT_TRUE(r.message.isEmpty());
  EXPECT_TRUE(fs::exists(marker));

  // An import that finished before the interrupt reached it counts as done: its set is in place.
  TImportRunner late;
  RunResult lr;
  Attach(late, lr);
  late.Start(
      FakeImporter(dir.path(), "trap '' INT\n" + Progress("writing", "0.5000") + "sleep 0.3\nexit 0\n"),
      {"x.osm"}, (dir.path() / "out").string());
  ASSERT_TRUE(WaitUntil([&] { return !lr.progress.empty(); }));
  late.Cancel();
  ASSERT_TRUE(WaitUntil([&] { return lr.finished; }));
  EXPECT_EQ(lr.outcome, EImportOutcome::Done);
}

TEST(ImportRunner, ANewRunMayStartFromTheEndOfTheLast) {
  test::App();
  test::TempDir dir;
  const std::string fake = FakeImporter(dir.path(), Progress("writing", "1.0000") + "exit 0\n");
  TImportRunner runner;
  int finished = 0;
  runner.OnFinished = [&](EImportOutcome, const QString&) {
    if (++finished == 1) runner.Start(fake, {"b.osm"}, (dir.path() / "b").string());
  };
  runner.Start(fake, {"a.osm"}, (dir.path() / "a").string());
  ASSERT_TRUE(WaitUntil([&] { return finished == 2; }));
  EXPECT_FALSE(runner.Running());
}

TEST(ImportRunner, ARunStillGoingIsStoppedWhenTheRunnerGoes) {
  test::App();
  test::TempDir dir;
  const fs::path marker = dir.path() / "interrupted";
  {
    TImportRunner runner;
    runner.Start(FakeImporter(dir.path(), "trap 'touch \"" + marker.string() + "\"; exit 130' INT\n" +
                                              Progress("reading", "0.1000") +
                                              "i=0\nwhile [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"),
                 {"x.osm"}, (dir.path() / "out").string());
    bool started = false;
    runner.OnProgress = [&](const TImportProgress&) { started = true; };
    ASSERT_TRUE(WaitUntil([&] { return started; }));
  }
  EXPECT_TRUE(fs::exists(marker));
}

#ifdef QXIMPORT_BINARY
// A small OpenStreetMap extract: a road and a village.
void WriteSmallOsm(const fs::path& file) {
  std::ofstream(file) << R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="test">
 <node id="1" lat="47.10" lon="9.50" version="1"/>
 <node id="2" lat="47.12" lon="9.52" version="1"/>
 <node id="3" lat="47.14" lon="9.51" version="1"/>
 <node id="4" lat="47.11" lon="9.53" version="1"><tag k="place" v="village"/><tag k="name" v="Testdorf"/></node>
 <way id="10" version="1"><nd ref="1"/><nd ref="2"/><nd ref="3"/><tag k="highway" v="primary"/></way>
</osm>
)";
}

TEST(ImportRunner, TheRealImporterMakesASetAndSaysWhatIsWrong) {
  test::App();
  test::TempDir dir;
  const fs::path osm = dir.path() / "small.osm";
  WriteSmallOsm(osm);
  TImportRunner runner;
  RunResult r;
  Attach(runner, r);
  runner.Start(QXIMPORT_BINARY, {osm.string()}, (dir.path() / "small").string());
  ASSERT_TRUE(WaitUntil([&] { return r.finished; }));
  ASSERT_EQ(r.outcome, EImportOutcome::Done) << r.message.toStdString();
  EXPECT_TRUE(HoldsDataSet((dir.path() / "small").string()));
  std::vector<std::string> stages;
  for (const TImportProgress& p : r.progress)
    if (stages.empty() || stages.back() != p.Stage) stages.push_back(p.Stage);
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages.front(), "reading");
  EXPECT_EQ(stages.back(), "writing");

  // A folder that is neither empty nor a data set is refused, in the importer's words,
  // and stays as it was.
  const fs::path busy = dir.path() / "busy";
  fs::create_directory(busy);
  std::ofstream(busy / "notes.txt") << "mine";
  RunResult refused;
  Attach(runner, refused);
  runner.Start(QXIMPORT_BINARY, {osm.string()}, busy.string());
  ASSERT_TRUE(WaitUntil([&] { return refused.finished; }));
  EXPECT_EQ(refused.outcome, EImportOutcome::Failed);
  EXPECT_TRUE(refused.message.startsWith(QStringLiteral("qximport: "))) << refused.message.toStdString();
  EXPECT_EQ(ReadAll(busy / "notes.txt"), "mine");
  EXPECT_FALSE(fs::exists(busy / "data"));
}
#endif

TEST(ImportDialog, ShowsTheStagesWithAnEstimateAndCancels) {
  test::App();
  test::TempDir dir;
  const fs::path out = dir.path() / "out";
  const std::string fake =
      FakeImporter(dir.path(),
                   "trap 'exit 130' INT\n"
                   // Two sources, read in turn: one line of 1 + 2 seconds.
                   "printf 'qximport-progress\\treading\\t1.0000\\t50\\tfeatures\\t1.00\\n' >&2\n"
                   "printf 'qximport-progress\\treading\\t0.0000\\t0\\tfeatures\\t0.00\\n' >&2\n"
                   "printf 'qximport-progress\\treading\\t1.0000\\t70\\tfeatures\\t2.00\\n' >&2\n" +
                       Progress("projecting", "1.0000") +
                       "printf 'qximport-progress\\tshaping\\t0.2500\\t5\\tfeatures\\t2.00\\n' >&2\n" +
                       "i=0\nwhile [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n");
  TImportDialog dialog({(dir.path() / "region.osm.pbf").string()}, out.string(), nullptr);
  bool finished = false;
  EImportOutcome outcome = EImportOutcome::Done;
  dialog.OnFinished = [&](EImportOutcome o, const QString&) {
    finished = true;
    outcome = o;
  };
  dialog.show();
  dialog.Start(fake);
  ASSERT_TRUE(WaitUntil([&] { return dialog.StagesLabel()->text().contains(QString::fromUtf8("сборка")); }));
  const QString stages = dialog.StagesLabel()->text();
  EXPECT_TRUE(stages.contains(QString::fromUtf8("✓ чтение источников — 3 с\n"))) << stages.toStdString();
  EXPECT_TRUE(stages.contains(QString::fromUtf8("✓ перевод в проекцию"))) << stages.toStdString();
  EXPECT_TRUE(stages.contains(QString::fromUtf8("▸ сборка объектов"))) << stages.toStdString();
  EXPECT_EQ(dialog.Bar()->value(), 250);
  // A quarter in two seconds: six to go.
  EXPECT_TRUE(dialog.EstimateLabel()->text().contains(QString::fromUtf8("осталось около 6 с")))
      << dialog.EstimateLabel()->text().toStdString();

  dialog.CancelButton()->click();
  EXPECT_FALSE(dialog.CancelButton()->isEnabled());
  EXPECT_TRUE(dialog.isVisible());  // until the importer has stopped
  ASSERT_TRUE(WaitUntil([&] { return finished; }, 5000));
  EXPECT_EQ(outcome, EImportOutcome::Cancelled);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(fs::exists(out));
}

TEST(ImportDialog, EstimatesOnlyOnceTheStageSaysEnough) {
  struct Case {
    double fraction, seconds;
    const char* text;
  } cases[] = {
      {-1, 10, ""},
      {0.01, 10, ""},
      {0.5, 0.2, ""},
      {1, 5, ""},
      {0.5, 4, "осталось около 4 с"},
      {0.1, 30, "осталось около 5 мин"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StageEstimate(c.fraction, c.seconds).toStdString(), c.text) << c.fraction << " " << c.seconds;
  EXPECT_EQ(ImportStageTitle("writing").toStdString(), "запись набора");
  EXPECT_EQ(ImportStageTitle("new stage").toStdString(), "new stage");
}

}  // namespace
}  // namespace qx
