#include "classifier/class_bases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classifier/binary_io.h"
#include "classifier/classify.h"
#include "classifier/classify_writer.h"
#include "tests/support/temp_dir.h"

namespace qx {
namespace {

TEST(ClassBases, LinesThatAreNoLinkAreNamedAndLeftOut) {
  const struct {
    const char* what;
    const char* text;
    int links;
    int badLines;  // 0: no report
    int firstBad;
  } cases[] = {
      {"CR LF", "311200093 311200003\r\n311200082 311200093\r\n", 2, 0, 0},
      {"LF, blank lines, no last line end", "\n311200093 311200003\n\n311200082 311200093", 2, 0, 0},
      {"kind 0", "311200090 311200003\n", 0, 1, 1},
      {"kind 5", "311200093 311200005\n", 0, 1, 1},
      {"a letter in the code", "3112000A3 311200003\n", 0, 1, 1},
      {"one key only", "311200093\n", 0, 1, 1},
      {"a tab between", "311200093\t311200003\n", 0, 1, 1},
      {"a key linked to itself", "311200003 311200003\n", 0, 1, 1},
      {"trailing text", "311200093 311200003 x\n", 0, 1, 1},
      {"the bad ones counted", "311200093 311200003\nxx\n311200082 311200003\n\nyy\n", 2, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DamageReport> reports;
    const std::vector<TClassBaseLink> links = ParseClassBases(c.text, "qx.bas", reports);
    EXPECT_EQ(int(links.size()), c.links);
    if (!c.badLines) {
      EXPECT_TRUE(reports.empty());
      continue;
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].count, c.badLines);
    EXPECT_EQ(reports[0].record, "строка " + std::to_string(c.firstBad));
  }
}

TEST(ClassBases, WhatIsFormattedReadsBackTheSame) {
  const std::vector<TClassBaseLink> links{{"31120009", 3, "31120000", 3}, {"31120008", 2, "31120000", 3}};
  std::vector<DamageReport> reports;
  const std::vector<TClassBaseLink> back = ParseClassBases(FormatClassBases(links), "qx.bas", reports);
  EXPECT_TRUE(reports.empty());
  ASSERT_EQ(back.size(), links.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    EXPECT_EQ(back[i].code, links[i].code);
    EXPECT_EQ(back[i].kind, links[i].kind);
    EXPECT_EQ(back[i].baseCode, links[i].baseCode);
    EXPECT_EQ(back[i].baseKind, links[i].baseKind);
  }
}

// A lake drawn in the country sheet (31120000/3), its detail copy (31120009/3) and the
// copy's outline line (31120008/2), a road without copies.
class CutClassifier : public ::testing::Test {
protected:
  void SetUp() override {
    base = dir.file("qx");
    for (const auto& [code, kind] : std::vector<std::pair<const char*, std::uint8_t>>{
             {"31120000", 3}, {"31120008", 2}, {"31120009", 3}, {"61200000", 2}}) {
      TClassRecord r;
      for (int i = 0; i < 8; ++i) r.ClassCode[std::size_t(i)] = code[i];
      r.Kind = kind;
      r.MaxScale = 65535;
      data.classes.push_back(r);
      data.names.push_back(code);
    }
  }
  void Load(const std::string& bases) {
    WriteClassifier(base, data);
    if (!bases.empty())
      WriteWholeFile(base + kClassBasesExt, std::vector<std::uint8_t>(bases.begin(), bases.end()));
    classify.LoadClassify(base);
  }
  std::vector<int> Bases() const {
    std::vector<int> out;
    for (int i = 0; i < classify.ClassTableCount(); ++i) out.push_back(classify.BaseClassIndex(i));
    return out;
  }

  test::TempDir dir;
  std::string base;
  ClassifierData data;
  TClassify classify;
};

TEST_F(CutClassifier, CopiesLeadToTheirClassAndChainsAreFollowed) {
  // The outline names the detail copy, which names the lake: both are the lake.
  Load("311200093 311200003\r\n311200082 311200093\r\n");
  EXPECT_TRUE(classify.LoadReports.empty());
  EXPECT_EQ(Bases(), (std::vector<int>{0, 0, 0, 3}));
  EXPECT_EQ(classify.BaseClassCode(2), "31120000");
  EXPECT_EQ(classify.BaseClassCode("31120008", 2), "31120000");
  EXPECT_EQ(classify.BaseClassCode("99999999", 2), "99999999");  // not in the classifier
  EXPECT_EQ(classify.BaseClassCode(7), "");
  EXPECT_EQ(classify.BaseClassIndex(-1), -1);
  EXPECT_EQ(classify.BaseClassIndex(4), -1);
  EXPECT_TRUE(classify.IsOutlineCopy(1));
  EXPECT_FALSE(classify.IsOutlineCopy(2));  // an area copy of an area
  EXPECT_FALSE(classify.IsOutlineCopy(3));
  EXPECT_FALSE(classify.IsOutlineCopy(0));
}

TEST_F(CutClassifier, WithoutTheFileEveryClassIsItsOwn) {
  Load("");
  EXPECT_TRUE(classify.LoadReports.empty());
  EXPECT_EQ(Bases(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_FALSE(classify.IsOutlineCopy(1));
}

TEST_F(CutClassifier, LinksTheTableCannotFollowAreNamedAndLeftOut) {
  const struct {
    const char* what;
    const char* text;
    std::vector<int> bases;
    Damage damage;
  } cases[] = {
      {"a copy the table lacks",
       "311200073 311200003\n311200093 311200003\n",
       {0, 1, 0, 3},
       Damage::NoSuchClass},
      {"a base the table lacks", "311200093 311200013\n", {0, 1, 2, 3}, Damage::NoSuchClass},
      {"a ring of links", "311200093 311200082\n311200082 311200093\n", {0, 1, 2, 3}, Damage::Other},
      {"a bad line among good ones", "311200093 311200003\n31120009 31120000\n", {0, 1, 0, 3}, Damage::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.text);
    EXPECT_EQ(Bases(), c.bases);
    ASSERT_EQ(classify.LoadReports.size(), 1u);
    EXPECT_EQ(classify.LoadReports[0].damage, c.damage);
    EXPECT_EQ(classify.LoadReports[0].file, base + kClassBasesExt);
  }
}

TEST_F(CutClassifier, TheWriterWritesTheLinksItIsGivenAndNoFileWithoutThem) {
  data.bases = {{"31120009", 3, "31120000", 3}};
  Load("");
  EXPECT_EQ(Bases(), (std::vector<int>{0, 1, 0, 3}));
  test::TempDir other;
  data.bases.clear();
  WriteClassifier(other.file("qx"), data);
  std::vector<std::uint8_t> raw;
  EXPECT_FALSE(TryReadWholeFile(other.file("qx") + kClassBasesExt, raw));
}

}  // namespace
}  // namespace qx
