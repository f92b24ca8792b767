#include "app/city_index.h"

#include <gtest/gtest.h>

#include "classifier/binary_io.h"
#include "mapdata/city_index_file.h"
#include "temp_dir.h"

namespace qx {
namespace {

// Objects 10..15: 10 and 13 belong to name 1, 12 to name 0, 14 to name 5 (past the list).
class CityIndexTest : public ::testing::Test {
protected:
  void SetUp() override {
    WriteCityIndex(dir.file("qx"), 10, {1, -1, 0, 1, 5, -7}, {"A", "B", "C", "last"});
    index.LoadFiles(dir.file("qx"));
  }
  test::TempDir dir;
  TCityIndex index;
};

TEST_F(CityIndexTest, NameOfGivesTheNameOrNothing) {
  struct Case {
    int object;
    const char* name;
  };
  const Case cases[] = {
      {10, "B"}, {12, "A"},   {13, "B"}, {11, ""},  // no settlement
      {15, ""},                                     // another negative entry
      {14, ""},                                     // entry past the names
      {9, ""},                                      // before the index
      {16, ""},                                     // past it
      {-1, ""},  {70000, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(index.NameOf(c.object), c.name) << c.object;
}

TEST_F(CityIndexTest, AddObjectsOfAppendsInAscendingObjectNumber) {
  std::vector<TLocatedObject> found{{3, 99, 1.5}};
  index.AddObjectsOf(1, found);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].ObjectIndex, 99);  // what was there stays
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(found[i].MapIndex, 0);
    EXPECT_EQ(found[i].Distance, 0.0);
  }
  EXPECT_EQ(found[1].ObjectIndex, 10);
  EXPECT_EQ(found[2].ObjectIndex, 13);

  for (int k : {2, 3, -1, -7}) {
    std::vector<TLocatedObject> none;
    index.AddObjectsOf(k, none);
    EXPECT_TRUE(none.empty()) << k;
  }
}

TEST_F(CityIndexTest, TheLastLineIsNotShown) {
  EXPECT_EQ(index.CityNames().size(), 4u);
  EXPECT_EQ(index.ShownNameCount(), 3);
  EXPECT_EQ(index.BaseName(), dir.file("qx"));
}

TEST(CityIndex, MissingIndexFileLinksNothingButNamesLoad) {
  test::TempDir dir;
  WriteCityIndex(dir.file("qx"), 0, {0}, {"A", "-"});
  std::filesystem::remove(dir.file("qx.2"));
  TCityIndex index;
  index.LoadFiles(dir.file("qx"));
  EXPECT_EQ(index.NameOf(0), "");
  EXPECT_EQ(index.ShownNameCount(), 1);
}

TEST(CityIndex, MissingNameFileIsAnErrorNamingIt) {
  test::TempDir dir;
  WriteCityIndex(dir.file("qx"), 0, {0}, {"A"});
  std::filesystem::remove(dir.file("qx.3"));
  TCityIndex index;
  try {
    index.LoadFiles(dir.file("qx"));
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("qx.3"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace qx
