#include "mapdata/data_set.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qx
