#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace qx {
namespace {

std::vector<std::string> Words(std::initializer_list<const char*> w) { return {w.begin(), w.end()}; }

TEST(CommandLine, GoodFormsFillTheirFields) {
  const TCommandLineResult r = ParseCommandLine(
      Words({"-N", "--data", "/maps/x", "--size", "640x480", "--area", "5600000,7300000.5,5601000,7301000",
             "--render", "out.png", "--identify", "12,34"}));
  ASSERT_TRUE(r.Ok()) << r.Error;
  const TCommandLine& c = r.Line;
  EXPECT_TRUE(c.FileMode);
  EXPECT_EQ(c.DataDir, "/maps/x");
  ASSERT_TRUE(c.Size);
  EXPECT_EQ(c.Size->Width, 640);
  EXPECT_EQ(c.Size->Height, 480);
  ASSERT_TRUE(c.Area);
  EXPECT_EQ(c.Area->North1, 5600000);
  EXPECT_EQ(c.Area->East1, 7300000.5);
  EXPECT_EQ(c.Area->North2, 5601000);
  EXPECT_EQ(c.Area->East2, 7301000);
  EXPECT_EQ(c.RenderFile, "out.png");
  ASSERT_TRUE(c.Identify);
  EXPECT_EQ(c.Identify->Column, 12);
  EXPECT_EQ(c.Identify->Row, 34);
  EXPECT_TRUE(c.Headless());
}

TEST(CommandLine, PrintingAndCitySearch) {
  const TCommandLineResult r =
      ParseCommandLine(Words({"--city", "Берёз", "--print-pdf", "sheet.pdf", "--dpi=150"}));
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_EQ(r.Line.City, "Берёз");
  EXPECT_EQ(r.Line.PrintPdfFile, "sheet.pdf");
  EXPECT_EQ(r.Line.PrintDpi, 150);
  EXPECT_EQ(ParseCommandLine(Words({"--print-pdf", "x.pdf"})).Line.PrintDpi, 300);
  EXPECT_EQ(ParseCommandLine(Words({"--print-pdf", "x.pdf"})).Line.PrintScale, 0);
  for (const auto& [args, scale] : std::vector<std::pair<std::vector<std::string>, int>>{
           {{"--print-pdf", "x.pdf", "--print-scale", "25000"}, 25000},
           {{"--print-scale=100000", "--print-pdf", "x.pdf"}, 100000},
           {{"--print-pdf", "x.pdf", "--print-scale", "1"}, 1},
           {{"--print-pdf", "x.pdf", "--print-scale", "100000000"}, 100000000}}) {
    const TCommandLineResult s = ParseCommandLine(args);
    ASSERT_TRUE(s.Ok()) << s.Error;
    EXPECT_EQ(s.Line.PrintScale, scale);
  }
}

TEST(CommandLine, CaptionListGoesWithRender) {
  const TCommandLineResult r = ParseCommandLine(Words({"--list-captions", "--render", "v.png"}));
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_TRUE(r.Line.ListCaptions);
  EXPECT_FALSE(ParseCommandLine(Words({"--render", "v.png"})).Line.ListCaptions);
}

TEST(CommandLine, NothingGivenMeansAWindowOnTheDefaults) {
  const TCommandLineResult r = ParseCommandLine({});
  ASSERT_TRUE(r.Ok());
  EXPECT_FALSE(r.Line.FileMode);
  EXPECT_TRUE(r.Line.DataDir.empty());
  EXPECT_FALSE(r.Line.Size || r.Line.Area || r.Line.Identify);
  EXPECT_FALSE(r.Line.Headless());
}

TEST(CommandLine, SmallFormsAndInlineValues) {
  struct Case {
    std::vector<std::string> args;
    bool fileMode;
    int width;  // 0: no size
    bool headless;
  };
  const Case cases[] = {
      {{"-n"}, true, 0, false},
      {{"--size=1x1"}, false, 1, false},
      {{"--size", "16384X2"}, false, 16384, false},
      {{"--render=a.png", "-N"}, true, 0, true},
      {{"--identify=0,0"}, false, 0, true},
      {{"--area=-1.5,2e3,3,4"}, false, 0, false},
      {{"--print-pdf", "s.pdf"}, false, 0, true},
      {{"--city=Бор"}, false, 0, true},
      {{"--city", ""}, false, 0, true},  // matches no name: the first row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const TCommandLineResult r = ParseCommandLine(c.args);
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(r.Line.FileMode, c.fileMode);
    EXPECT_EQ(r.Line.Size ? r.Line.Size->Width : 0, c.width);
    EXPECT_EQ(r.Line.Headless(), c.headless);
  }
}

TEST(CommandLine, BadFormsNameWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* mention;  // a part of the error message
  };
  const Case cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"map.dat"}, "map.dat"},
      {{"--data"}, "не хватает значения"},
      {{"--data="}, "--data"},
      {{"--render", ""}, "--render"},
      {{"--size", "640"}, "WIDTHxHEIGHT"},
      {{"--size", "640x"}, "WIDTHxHEIGHT"},
      {{"--size", "x480"}, "WIDTHxHEIGHT"},
      {{"--size", "0x480"}, "от 1 до"},
      {{"--size", "640x-1"}, "от 1 до"},
      {{"--size", "16385x10"}, "от 1 до"},
      {{"--size", "64 0x480"}, "WIDTHxHEIGHT"},
      {{"--size", "99999999999x1"}, "WIDTHxHEIGHT"},
      {{"--area", "1,2,3"}, "четыре числа"},
      {{"--area", "1,2,3,4,5"}, "четыре числа"},
      {{"--area", "1,2,,4"}, "четыре числа"},
      {{"--area", "1,2,3,x"}, "четыре числа"},
      {{"--area", "1,2,3,inf"}, "четыре числа"},
      {{"--area", "nan,2,3,4"}, "четыре числа"},
      {{"--area", "1,2,1,4"}, "должны различаться"},
      {{"--area", "1,2,3,2"}, "должны различаться"},
      {{"--identify", "5"}, "COLUMN,ROW"},
      {{"--identify", "5,"}, "COLUMN,ROW"},
      {{"--identify", "1.5,2"}, "COLUMN,ROW"},
      {{"--identify", "-1,2"}, "внутри главного окна"},
      {{"--size", "10x10", "--identify"}, "не хватает значения"},
      {{"--print-pdf", ""}, "--print-pdf"},
      {{"--print-pdf", "a.pdf", "--dpi", "0"}, "--dpi"},
      {{"--print-pdf", "a.pdf", "--dpi", "72.5"}, "--dpi"},
      {{"--print-pdf", "a.pdf", "--dpi", "99999"}, "--dpi"},
      {{"--dpi", "300"}, "вместе с --print-pdf"},
      {{"--print-pdf", "a.pdf", "--print-scale", "0"}, "«0»"},
      {{"--print-pdf", "a.pdf", "--print-scale", "-25000"}, "«-25000»"},
      {{"--print-pdf", "a.pdf", "--print-scale", "1:25000"}, "--print-scale"},
      {{"--print-pdf", "a.pdf", "--print-scale", "25000.5"}, "--print-scale"},
      {{"--print-pdf", "a.pdf", "--print-scale", "ten"}, "--print-scale"},
      {{"--print-pdf", "a.pdf", "--print-scale="}, "--print-scale"},
      {{"--print-pdf", "a.pdf", "--print-scale", "100000001"}, "100000000"},
      {{"--print-pdf", "a.pdf", "--print-scale", "99999999999999999999"}, "--print-scale"},
      {{"--print-pdf", "a.pdf", "--print-scale"}, "не хватает значения"},
      {{"--print-scale", "25000"}, "вместе с --print-pdf"},
      {{"--list-captions", "--identify", "1,1"}, "вместе с --render"},
      {{"--city"}, "не хватает значения"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const TCommandLineResult r = ParseCommandLine(c.args);
    ASSERT_FALSE(r.Ok());
    EXPECT_NE(r.Error.find(c.mention), std::string::npos) << r.Error;
  }
}

TEST(CommandLine, APathWithoutOptionIsAFolderToOpenOrFilesToImport) {
  test::TempDir dir;
  const std::string folder = dir.path().string(), pbf = (dir.path() / "li.osm.pbf").string(),
                    gpkg = (dir.path() / "roads.gpkg").string(), png = (dir.path() / "x.png").string();
  for (const std::string& f : {pbf, gpkg, png}) std::ofstream(f) << "x";

  const TCommandLineResult opened = ParseCommandLine({"-N", folder});
  ASSERT_TRUE(opened.Ok()) << opened.Error;
  EXPECT_EQ(opened.Line.DataDir, folder);
  EXPECT_TRUE(opened.Line.ImportFiles.empty());
  // A folder goes with the commands that show no window, as --data does.
  EXPECT_TRUE(ParseCommandLine({folder, "--render", "v.png"}).Ok());

  const TCommandLineResult imported = ParseCommandLine({pbf, gpkg});
  ASSERT_TRUE(imported.Ok()) << imported.Error;
  EXPECT_EQ(imported.Line.ImportFiles, (std::vector<std::string>{pbf, gpkg}));
  EXPECT_TRUE(imported.Line.DataDir.empty());
  EXPECT_FALSE(imported.Line.Headless());

  struct Case {
    std::vector<std::string> args;
    const char* mention;
  } const bad[] = {
      {{png}, "не папка данных"},
      {{(dir.path() / "gone.osm.pbf").string()}, "нет такого файла"},
      {{folder, folder}, "задана дважды"},
      {{"--data", "/maps/x", folder}, "задана дважды"},
      {{folder, "--data", "/maps/x"}, "задана дважды"},
      {{folder, pbf}, "либо папка данных"},
      {{pbf, "--render", "v.png"}, "только в окне"},
      {{"--city", "X", pbf}, "только в окне"},
  };
  for (const Case& c : bad) {
    const TCommandLineResult r = ParseCommandLine(c.args);
    ASSERT_FALSE(r.Ok()) << c.args.front();
    EXPECT_NE(r.Error.find(c.mention), std::string::npos) << r.Error;
  }
  EXPECT_NE(UsageText("qxview").find("FOLDER | FILE..."), std::string::npos);
}

TEST(CommandLine, UsageNamesEveryOption) {
  const std::string usage = UsageText("qxview");
  for (const char* option : {"-N", "--data", "--size", "--area", "--render", "--list-captions", "--identify",
                             "--city", "--print-pdf", "--dpi", "--print-scale"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace qx
