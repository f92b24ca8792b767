#include "mapdata/data_set.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.h"

namespace qx {
namespace {

// The order is the file number of the fuzz corpus bundles: a change would make every
// stored seed name other files.
TEST(DataSet, NamesEveryFileOnceInItsFixedOrder) {
  const std::array<std::string, kDataSetFileCount> want = {
      "class/qx.dat", "class/qx.atr", "class/qx.acd", "class/qx.can", "class/qx.ras",
      "class/qx.atn", "class/qx.txt", "data/qx.A()",  "data/qx.B()",  "data/qx.Avv",
      "data/qx.Bvv",  "data/qx.2",    "data/qx.3"};
  EXPECT_EQ(DataSetFiles(), want);
  EXPECT_EQ(DataSetFileName(DataSetFile::MainObjects), "data/qx.A()");
  EXPECT_EQ(DataSetFileName(DataSetFile::CityNames), "data/qx.3");
  EXPECT_EQ(DataSetFolders(), (std::array<std::string, 2>{"class", "data"}));
  for (const std::string& f : DataSetFiles()) {
    const std::string folder = f.substr(0, f.find('/'));
    EXPECT_TRUE(folder == DataSetFolders()[0] || folder == DataSetFolders()[1]) << f;
  }
}

TEST(DataSet, DetailSheetsAreTheMapFilesOfTwoCharacterCodesInCodeOrder) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "data");
  // A lone object or data file is listed: opening it says which file is missing.
  for (const char* name : {"qx.AZZ", "qx.BZZ", "qx.A05", "qx.A01", "qx.B01", "qx.A()", "qx.B()", "qx.Avv",
                           "qx.a02", "qx.A1", "qx.A123", "qx.A0a", "qx.B07", "other.A03", "qx.2", "qx.3"})
    std::ofstream(dir.path() / "data" / name) << "x";
  std::filesystem::create_directories(dir.path() / "data" / "qx.A09");
  const std::vector<std::string> codes = DetailSheetCodes(dir.file("data/qx"));
  // A folder of a sheet's name is listed like a file: opening it names what it is.
  EXPECT_EQ(codes, (std::vector<std::string>{"01", "05", "07", "09", "ZZ"}));
  EXPECT_TRUE(DetailSheetCodes(dir.file("missing/qx")).empty());
  EXPECT_FALSE(IsDetailSheetCode("vv"));
  EXPECT_FALSE(IsDetailSheetCode("()"));
}

}  // namespace
}  // namespace qx
