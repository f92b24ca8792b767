// Where on Earth the map lies: the data set's coordinate system (data/qx.crs) as the
// window and the command line use it: degrees in the readout, "Перейти к координатам…"
// and --goto, and metres only for a set without one or with a damaged one.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "app/command_line.h"
#include "app/coordinate_goto.h"
#include "app/main_window.h"
#include "app/viewer_settings.h"
#include "app_fixture.h"
#include "control/map_control.h"
#include "control/status_output.h"
#include "form_fixture.h"
#include "mapdata/crs_file.h"
#include "qt_app.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx {
namespace {

// The fixture's metres (north 5,600,000.., east 7,300,000..) are those of Pulkovo 1942 /
// Gauss-Kruger zone 7, whose first axis is the northing: its centre lies at 50.54 N,
// 36.25 E (cs2cs).
constexpr int kGaussKruger7 = 28407;
const TLatLon kCentre{50.5432812, 36.2472386};

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(GoToCommandLine, TakesDecimalAndDmsAndRefusesWhatIsNoPoint) {
  const auto parse = [](std::vector<std::string> args) { return ParseCommandLine(args); };
  TCommandLineResult r = parse({"--goto", "47.14,9.52", "--render", "x.png"});
  ASSERT_TRUE(r.Ok()) << r.Error;
  ASSERT_TRUE(r.Line.GoTo);
  EXPECT_DOUBLE_EQ(r.Line.GoTo->Lat, 47.14);
  EXPECT_DOUBLE_EQ(r.Line.GoTo->Lon, 9.52);
  r = parse({"--goto=47°08′23″N 9°31′15″E"});
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_NEAR(r.Line.GoTo->Lat, 47.13972, 1e-5);
  EXPECT_FALSE(r.Line.Headless()) << "--goto alone opens the window there";
  for (const char* bad : {"91,0", "47.14", "Vaduz", ""}) {
    r = parse({"--goto", bad});
    EXPECT_FALSE(r.Ok()) << bad;
    EXPECT_NE(r.Error.find("--goto"), std::string::npos) << r.Error;
  }
  EXPECT_FALSE(parse({"--goto"}).Ok());
}

TEST(GoToSettings, TheDegreeStyleIsRemembered) {
  test::App();
  test::TempDir dir;
  const std::string ini = dir.file("qxview.ini");
  {
    TViewerSettings s(ini);
    EXPECT_EQ(s.DegreeStyle(), TDegreeStyle::Decimal);
    s.SetDegreeStyle(TDegreeStyle::Dms);
  }
  EXPECT_EQ(TViewerSettings(ini).DegreeStyle(), TDegreeStyle::Dms);
  Put(ini, "[coordinates]\ndegrees=grads\n");
  EXPECT_EQ(TViewerSettings(ini).DegreeStyle(), TDegreeStyle::Decimal);
}

class GoToWindow : public ::testing::Test {
protected:
  void SetUp() override {
    if (!TGeoCoordinates::Available()) GTEST_SKIP() << "built without PROJ";
    f = test::WriteAppFixture(dir.path());
    WriteCrsFile(f.DataBase() + kCrsFileExtension, TCrsDefinition{kGaussKruger7, {}});
  }
  // The main view's centre.
  TMapMetres Centre(const TMapView& v) const {
    return {v.RowToNorth(v.Height() / 2.0), v.ColumnToEast(v.Width() / 2.0)};
  }
  test::TempDir dir;
  test::AppFixture f;
};

TEST_F(GoToWindow, TheReadoutShowsDegreesAndTheDialogCentresTheMapOnATypedPoint) {
  const auto w = test::LoadedForm(f.dir, 400, 300);
  const TGeoCoordinates* geo = w->Startup().Geo();
  ASSERT_TRUE(geo);
  EXPECT_TRUE(w->GoToItem()->isEnabled());
  TMapControlOutput& out = *w->MapControlOutput1();
  // Before the pointer comes: the whole map's centre, in degrees too.
  EXPECT_EQ(out.LabelText(TMapControlOutput::kLatLabel), QString::fromUtf8("50.54328° N"));
  EXPECT_EQ(out.LabelText(TMapControlOutput::kLonLabel), QString::fromUtf8("36.24724° E"));

  TMapView& v = w->MainMapView();
  const double scale = v.Scale;
  const TLatLon target{50.52, 36.23};
  const std::optional<TMapMetres> m = geo->ToMetres(target);
  ASSERT_TRUE(m);
  TGoToDialog dialog([&](TLatLon p) { return CentreOnDegrees(w->MainMapControl(), geo, p, true); });
  struct Typed {
    const char* text;
    bool goes;
  } typed[] = {
      {"50.52 north", false},  // garbage: the dialog says why and stays
      {"47.14, 9.52", false},  // Liechtenstein lies outside this map
      {"50°31′12″N 36°13′48″E", true},
  };
  for (const Typed& t : typed) {
    dialog.Line()->setText(QString::fromUtf8(t.text));
    EXPECT_EQ(dialog.TryAccept(), t.goes) << t.text;
    EXPECT_EQ(dialog.ErrorLabel()->isVisibleTo(&dialog), !t.goes) << t.text;
  }
  EXPECT_NE(dialog.ErrorLabel()->text().toStdString().find("за пределами карты"), std::string::npos);
  const TMapMetres c = Centre(v);
  EXPECT_LT(std::hypot(c.North - m->North, c.East - m->East), 1.0);
  EXPECT_DOUBLE_EQ(v.Scale, scale) << "at the scale it had";
  // One step back for Ctrl+B.
  w->MainMapControl().GoBack();
  const TMapMetres back = Centre(v);
  EXPECT_GT(std::hypot(back.North - m->North, back.East - m->East), 100);
}

TEST_F(GoToWindow, ADamagedOrMissingSystemLeavesMetresOnlyAndTheNoticeNamesTheFile) {
  Put(f.DataBase() + kCrsFileExtension, "EPSG:28407\nnot a system\n");
  const auto damaged = test::LoadedForm(f.dir, 400, 300);
  EXPECT_FALSE(damaged->Startup().Geo());
  const TLoadReport& report = damaged->Startup().LoadReport();
  ASSERT_EQ(report.Reports.size(), 1u);
  EXPECT_EQ(report.Reports[0].file, f.DataBase() + kCrsFileExtension);
  EXPECT_EQ(report.Reports[0].record, "строка 2");
  EXPECT_FALSE(damaged->GoToItem()->isEnabled());
  EXPECT_FALSE(damaged->MapControlOutput1()->Label(TMapControlOutput::kLatLabel)->isVisibleTo(damaged.get()));
  EXPECT_FALSE(damaged->MapControlOutput1()->LabelText(TMapControlOutput::kCoordLabel).isEmpty());

  std::remove((f.DataBase() + kCrsFileExtension).c_str());
  const auto none = test::LoadedForm(f.dir, 400, 300);
  EXPECT_FALSE(none->Startup().Geo());
  EXPECT_TRUE(none->Startup().LoadReport().Empty());
  EXPECT_FALSE(none->GoToItem()->isEnabled());
  EXPECT_NE(CentreOnDegrees(none->MainMapControl(), nullptr, kCentre, true), "");
}

TEST_F(GoToWindow, TheRememberedStyleIsTheReadoutsAndAChoiceIsSaved) {
  TViewerSettings settings(dir.file("qxview.ini"));
  settings.SetDegreeStyle(TDegreeStyle::Dms);
  const auto w = test::LoadedForm(f.dir, 400, 300);
  w->SetSettings(&settings);
  TMapControlOutput& out = *w->MapControlOutput1();
  EXPECT_EQ(out.LabelText(TMapControlOutput::kLatLabel), QString::fromUtf8("50°32′36″ N"));
  out.CreateWindow();
  ASSERT_TRUE(out.StyleItem(TDegreeStyle::Decimal));
  out.StyleItem(TDegreeStyle::Decimal)->trigger();
  EXPECT_EQ(settings.DegreeStyle(), TDegreeStyle::Decimal);
  EXPECT_EQ(out.LabelText(TMapControlOutput::kLatLabel), QString::fromUtf8("50.54328° N"));
}

struct ViewerRun {
  int status = -1;
  std::string out, err;
};

ViewerRun Viewer(const QStringList& args) {
  test::App();
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
  p.setProcessEnvironment(env);
  p.start(QString::fromUtf8(QXVIEW_BINARY), args);
  ViewerRun r;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

TEST_F(GoToWindow, GoToOnTheCommandLineCentresTheAreaOrTheWholeMap) {
  std::string why;
  const auto geo = TGeoCoordinates::Make({kGaussKruger7, {}}, why);
  ASSERT_TRUE(geo) << why;
  const TLatLon target{50.52, 36.23};
  const TMapMetres m = *geo->ToMetres(target);
  const QString data = QString::fromStdString(f.dir), png = QString::fromStdString(dir.file("v.png"));
  const QString area = QString("%1,%2,%3,%4")
                           .arg(test::kNorth0, 0, 'f', 1)
                           .arg(test::kEast0, 0, 'f', 1)
                           .arg(test::kNorth0 + 2000, 0, 'f', 1)
                           .arg(test::kEast0 + 2000, 0, 'f', 1);
  // The view each run shows: "# view N1,E1,N2,E2".
  const auto view = [&](const QStringList& args) {
    const ViewerRun r =
        Viewer(QStringList{"--data", data, "--size", "400x300", "--render", png, "--list-captions"} + args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::array<double, 4> v{};
    EXPECT_EQ(std::sscanf(r.out.c_str(), "# view %lf,%lf,%lf,%lf", &v[0], &v[1], &v[2], &v[3]), 4) << r.out;
    return v;
  };
  for (const QStringList& extra : {QStringList{}, QStringList{"--area", area}}) {
    const std::array<double, 4> before = view(extra);
    const std::array<double, 4> after = view(extra + QStringList{"--goto", "50.52,36.23"});
    const std::string what = extra.join(' ').toStdString();
    EXPECT_NEAR((after[0] + after[2]) / 2, m.North, 1.0) << what;
    EXPECT_NEAR((after[1] + after[3]) / 2, m.East, 1.0) << what;
    EXPECT_NEAR(after[2] - after[0], before[2] - before[0], 0.2) << what << ": at the scale it had";
    EXPECT_NEAR(after[3] - after[1], before[3] - before[1], 0.2) << what;
  }
  const ViewerRun outside = Viewer({"--data", data, "--goto", "47.14,9.52", "--render", png});
  EXPECT_EQ(outside.status, 1);
  EXPECT_NE(outside.err.find("за пределами карты"), std::string::npos) << outside.err;
  std::remove((f.DataBase() + kCrsFileExtension).c_str());
  const ViewerRun none = Viewer({"--data", data, "--goto", "50.52,36.23", "--render", png});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("нет системы координат"), std::string::npos) << none.err;
}

}  // namespace
}  // namespace qx
