// The generated data set as the viewer reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "classifier/binary_io.h"
#include "classifier/classify.h"
#include "mapdata/city_index_file.h"
#include "mapdata/fast_model.h"
#include "temp_dir.h"
#include "tools/city_names.h"
#include "tools/demo/demo_classifier.h"
#include "tools/demo/generator.h"
#include "tools/info/inspector.h"

namespace qx::gen {
namespace {

// Paths relative to the generated directory, used both to check that a data set is complete and to
// compare two sets byte for byte.
const char* const kFiles[] = {"class/qx.dat", "class/qx.atr", "class/qx.acd", "class/qx.can", "class/qx.ras",
                              "class/qx.atn", "class/qx.txt", "data/qx.A()",  "data/qx.B()",  "data/qx.Avv",
                              "data/qx.Bvv",  "data/qx.2",    "data/qx.3"};

// One small data set shared by the tests of this file.
class SmallDataSet : public ::testing::Test {
protected:
  // Runs once before the first test of the suite. The results are static because GoogleTest makes
  // a new fixture object for each test; the tests only read them.
  static void SetUpTestSuite() {
    temp_ = new test::TempDir;
    dir_ = new std::string(temp_->path().string());
    stats_ = Generate(*dir_, {7, DataSize::Small});
  }
  // Deleting temp_ also removes the generated files from disk, so nothing may read the data set
  // after this.
  static void TearDownTestSuite() {
    delete dir_;
    delete temp_;
  }
  static test::TempDir* temp_;
  static std::string* dir_;
  static GenerateStats stats_;
};
test::TempDir* SmallDataSet::temp_ = nullptr;
std::string* SmallDataSet::dir_ = nullptr;
GenerateStats SmallDataSet::stats_;

TEST_F(SmallDataSet, PassesTheInspection) {
  for (const char* f : kFiles) EXPECT_TRUE(std::filesystem::exists(*dir_ + "/" + f)) << f;
  const info::Inspection r = info::InspectDataSet(*dir_);
  // Each problem becomes a failure of its own, so one run lists them all instead of stopping at
  // the first.
  for (const info::Problem& p : r.problems) ADD_FAILURE() << p.file << ": " << p.where << ": " << p.message;
  EXPECT_EQ(r.ExitStatus(), 0);
  EXPECT_GE(stats_.main.objects, 200);
  EXPECT_LE(stats_.main.objects, 2000);
}

TEST_F(SmallDataSet, StartUpKeysAndNameAttributeResolve) {
  TClassify c;
  c.LoadClassify(*dir_ + "/class/qx");
  EXPECT_GE(c.ClassCount, 60);
  EXPECT_LE(c.ClassCount, 120);
  const std::pair<const char*, int> keys[] = {
      {"41000000", 3}, {"41100000", 3}, {"41200000", 3}, {"42100000", 3}, {"42200000", 3}, {"31120000", 3},
      {"31131000", 3}, {"71111110", 3}, {"31432000", 2}, {"31432000", 3}, {"31132000", 3}, {"71111120", 3},
      {"71111210", 3}, {"71113000", 3}, {"71123000", 3}, {"71211200", 3}, {"72310000", 3}};
  // Collects the class indices; two keys resolving to the same class would make the set smaller
  // than the key list.
  std::set<int> found;
  for (auto [code, kind] : keys) {
    const int i = c.FindClass(code, std::uint8_t(kind));
    EXPECT_GE(i, 0) << code << "/" << kind;
    found.insert(i);
  }
  EXPECT_EQ(found.size(), std::size(keys));  // the line and the area of 31432000 are two classes
  TAttrRecord name;
  ASSERT_TRUE(c.GetAttr(c.FindAttr("9:"), name));
  EXPECT_EQ(name.AttrType, 'T');
}

TEST_F(SmallDataSet, ClassesCoverEveryStyle) {
  TClassify c;
  c.LoadClassify(*dir_ + "/class/qx");
  std::set<int> pens, brushes, patterns, kinds, fontBits;
  bool fixedFont = false, scaledFont = false;
  for (int i = 0; i < c.ClassCount; ++i) {
    TClassRecord r;
    ASSERT_TRUE(c.GetClass(i, r));
    kinds.insert(r.Kind);
    if (r.Kind == 2 || r.Kind == 3) pens.insert(r.PenStyle);
    // Fill values below 8 count as brushes and the rest as patterns: 3 goes into the first set, 12
    // into the second.
    if (r.Kind == 3) (r.Fill < 8 ? brushes : patterns).insert(r.Fill);
    if (r.Kind == 4) {
      // Visits the bits 1, 2, 4 and 8, so a style of 5 adds 1 and 4. All four must turn up
      // somewhere among the kind 4 classes.
      for (int b = 1; b <= 8; b <<= 1)
        if (r.FontStyle & b) fontBits.insert(b);
      (r.FontSize ? fixedFont : scaledFont) = true;
    }
  }
  EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4}));
  EXPECT_EQ(pens.size(), 8u);
  EXPECT_EQ(brushes.size(), 8u);
  EXPECT_GE(patterns.size(), 10u);
  EXPECT_EQ(fontBits.size(), 4u);
  EXPECT_TRUE(fixedFont && scaledFont);
}

TEST_F(SmallDataSet, CityIndexLinksEverySettlementPartToItsName) {
  TClassify c;
  c.LoadClassify(*dir_ + "/class/qx");
  std::set<int> settlementClasses;
  for (const char* code : {"41000000", "41100000", "41200000", "42100000", "42200000"})
    settlementClasses.insert(c.FindClass(code, 3));
  const CityIndexFile idx = ReadCityIndex(*dir_ + "/data/qx");
  ASSERT_GE(idx.Names.size(), 2u);
  // Neighbours must be in ascending order under CompareCityNames; equal names are allowed.
  for (std::size_t k = 1; k < idx.Names.size(); ++k)
    EXPECT_LE(CompareCityNames(idx.Names[k - 1], idx.Names[k]), 0) << k;

  TFastModel m;
  m.SetFileName(*dir_ + "/data/qx", "()");
  m.SetActive(true);
  // Counts the objects linked to each name, keyed by the name's index in idx.Names.
  std::map<int, int> objectsPerName;
  int settlementObjects = 0;
  for (int n = 0; n < m.ObjectCount(); ++n) {
    ASSERT_TRUE(m.ReadEntry(n));
    const bool settlement = settlementClasses.count(m.CurEntry().ClassIndex) > 0;
    settlementObjects += settlement;
    // Entries begins at object idx.First. If First were 5, object 7 would read Entries[2], while
    // object 4 would give k = -1. Objects outside the list get -1, the same as those without a
    // link.
    const int k = n - idx.First;
    const int entry = (k >= 0 && k < int(idx.Entries.size())) ? idx.Entries[std::size_t(k)] : -1;
    // Checks both directions: a settlement object must have a name, and an object of any other
    // class must not.
    EXPECT_EQ(entry >= 0, settlement) << "object " << n;
    if (entry >= 0) {
      EXPECT_LT(entry, int(idx.Names.size()) - 1) << "the last line is never shown";
      objectsPerName[entry]++;
    }
  }
  // Every name but the last must be used by at least one object, since the map only gains a key
  // when an object links to it.
  EXPECT_EQ(int(objectsPerName.size()), int(idx.Names.size()) - 1);
  EXPECT_GT(settlementObjects, int(objectsPerName.size())) << "some settlements have several parts";
}

TEST_F(SmallDataSet, MainMapSpansTheGridRangeInLargeWorldCoordinates) {
  TFastModel m;
  m.SetFileName(*dir_ + "/data/qx", "()");
  m.SetActive(true);
  const TMapHeader& h = m.Header();
  EXPECT_EQ(h.GridXMin, -32000);
  EXPECT_EQ(h.GridXMax, 32000);
  EXPECT_GT(h.NorthMin, 5.5e6);
  EXPECT_GT(h.EastMin, 7.2e6);
  // Same metres per grid unit on both axes, so the map is not stretched.
  const double ns = (h.NorthMax - h.NorthMin) / (h.GridYMax - h.GridYMin);
  const double es = (h.EastMax - h.EastMin) / (h.GridXMax - h.GridXMin);
  EXPECT_NEAR(ns, es, 1e-9);
  // A second map in the same folder, with fewer objects than the main one but the same northern
  // origin.
  TFastModel vv;
  vv.SetFileName(*dir_ + "/data/qx", "vv");
  vv.SetActive(true);
  EXPECT_GT(vv.ObjectCount(), 10);
  EXPECT_LT(vv.ObjectCount(), m.ObjectCount());
  EXPECT_EQ(vv.Header().NorthMin, h.NorthMin);
}

// Two sets with seed 42 must match in every file. Seed 43 must change the map data but not the
// class file, which does not depend on the seed.
TEST(Generate, SameSeedSameBytesOtherSeedOtherMap) {
  test::TempDir a, b, c;
  Generate(a.path().string(), {42, DataSize::Small});
  Generate(b.path().string(), {42, DataSize::Small});
  Generate(c.path().string(), {43, DataSize::Small});
  for (const char* f : kFiles) EXPECT_EQ(ReadWholeFile(a.file(f)), ReadWholeFile(b.file(f))) << f;
  EXPECT_NE(ReadWholeFile(a.file("data/qx.B()")), ReadWholeFile(c.file("data/qx.B()")));
  EXPECT_EQ(ReadWholeFile(a.file("class/qx.dat")), ReadWholeFile(c.file("class/qx.dat")));
}

TEST(Generate, UnwritableFolderIsAFileError) {
  test::TempDir d;
  // An ordinary file stands where a parent folder is needed, so creating the set below it fails
  // whatever rights the test runs with.
  WriteWholeFile(d.file("blocker"), std::vector<std::uint8_t>{1});
  EXPECT_THROW(Generate(d.file("blocker") + "/set", {1, DataSize::Small}), FileError);
}

}  // namespace
}  // namespace qx::gen
