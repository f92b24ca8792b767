#include "classifier/classify_registry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "classifier/binary_io.h"
#include "classifier/classify_writer.h"
#include "classifier/cp1251.h"
#include "tests/support/temp_dir.h"

namespace qx {
namespace {

// Writes a one-class classifier at dir/sub/qx and returns that base path.
std::string MakeClassifier(const test::TempDir& dir, const std::string& sub) {
  std::filesystem::create_directories(dir.path() / sub);
  const std::string base = (dir.path() / sub / "qx").string();
  ClassifierData d;
  TClassRecord r;
  std::copy_n("41200000", 8, r.ClassCode.begin());
  r.Kind = 1;
  d.classes = {r};
  d.names = {"Tower"};
  WriteClassifier(base, d);
  return base;
}

TEST(ClassifyRegistry, SharesOneClassifierPerPathWithoutLetterCase) {
  test::TempDir dir;
  const std::string base = MakeClassifier(dir, "class");
  // Only the first request loads from disk, so the upper-case spelling never has to exist.
  TClassifyContainer reg;
  TClassify* a = reg.AcquireClassify(base);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->ClassCount, 1);
  TClassify* b = reg.AcquireClassify(UpperCp1251(base));
  EXPECT_EQ(b, a);
  EXPECT_EQ(reg.RefCount(a), 2);
  EXPECT_EQ(reg.Count(), 1);

  reg.ReleaseClassify(a);
  EXPECT_EQ(reg.RefCount(a), 1);
  EXPECT_EQ(reg.Count(), 1);
  reg.ReleaseClassify(a);
  EXPECT_EQ(reg.Count(), 0);
  reg.ReleaseClassify(a);  // no longer held: ignored
  EXPECT_EQ(reg.Count(), 0);
}

TEST(ClassifyRegistry, KeepsLongPathsWhole) {
  // Two paths that agree in their first 80 characters are still different classifiers.
  test::TempDir dir;
  const std::string longA = MakeClassifier(dir, std::string(90, 'd') + "a");
  const std::string longB = MakeClassifier(dir, std::string(90, 'd') + "b");
  TClassifyContainer reg;
  TClassify* a = reg.AcquireClassify(longA);
  TClassify* b = reg.AcquireClassify(longB);
  EXPECT_NE(a, b);
  EXPECT_EQ(reg.Count(), 2);
  EXPECT_EQ(reg.AcquireClassify(longA), a);
  EXPECT_EQ(reg.RefCount(a), 2);
  EXPECT_EQ(reg.RefCount(b), 1);
}

TEST(ClassifyRegistry, CyrillicSpellingsMatchEachOther) {
  // The file name on disk is spelled in CP1251 bytes, as the registry keys are.
  test::TempDir dir;
  const std::string lower = dir.file("\xea\xeb\xe0\xf1\xf1");  // "класс" in CP1251
  const std::string upper = dir.file("\xca\xcb\xc0\xd1\xd1");  // "КЛАСС"
  ClassifierData d;
  WriteClassifier(lower, d);
  TClassifyContainer reg;
  TClassify* c = reg.AcquireClassify(lower);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(reg.AcquireClassify(upper), c);
  EXPECT_EQ(reg.RefCount(c), 2);
}

TEST(ClassifyRegistry, FailedLoadLeavesNoEntryAndCanBeRetried) {
  test::TempDir dir;
  const std::string base = MakeClassifier(dir, "class");
  std::filesystem::rename(base + ".txt", base + ".bak");
  TClassifyContainer reg;
  EXPECT_THROW(reg.AcquireClassify(base), FileError);
  EXPECT_EQ(reg.Count(), 0);

  std::filesystem::rename(base + ".bak", base + ".txt");
  TClassify* c = reg.AcquireClassify(base);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(reg.RefCount(c), 1);
  EXPECT_EQ(c->Name(0), "Tower");
}

TEST(ClassifyRegistry, EmptyPathAndForeignClassifiersAreIgnored) {
  TClassifyContainer reg;
  EXPECT_EQ(reg.AcquireClassify(""), nullptr);
  EXPECT_EQ(reg.Count(), 0);
  TClassify foreign;
  reg.ReleaseClassify(&foreign);
  reg.ReleaseClassify(nullptr);
  EXPECT_EQ(reg.RefCount(&foreign), 0);
  EXPECT_EQ(&ClassifyRegistry(), &ClassifyRegistry());
}

}  // namespace
}  // namespace qx
