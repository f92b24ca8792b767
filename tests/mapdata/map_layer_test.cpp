/*
 * Runs a TFastMap over small files written for each test and checks which object and class record
 * it selects and what attribute text it gives. Load() writes a classifier and a map into a
 * temporary directory and opens them through the map's model. Describe() selects an object first,
 * because GetAttributeText() speaks of the current selection. The last two tests need no loaded
 * map.
 */
#include "mapdata/map_layer.h"

#include <gtest/gtest.h>

#include "classifier/classify.h"
#include "map_fixtures.h"
#include "mapdata/map_writer.h"
#include "temp_dir.h"

namespace qx {
namespace {

using Lines = std::vector<std::string>;

std::string Cp(const char* utf8) { return Utf8ToCp1251(utf8); }

// A layer on a map whose objects are given as (class, attribute block).
class LayerFixture : public ::testing::Test {
protected:
  // The files must exist before SetFileName() and SetActive(), and GetInfo() comes once the model
  // is open. Objects of one class keep their Add() order, so a list all of class 2 keeps its
  // indices too.
  void Load(const std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>>& objects) {
    test::LoadFixtureClassifier(dir.file("cls"), classify);
    MapWriter w;
    for (const auto& [cls, attrs] : objects) w.Add(MapObject{cls, 1, {{1, 2}}, attrs});
    // Keep the order of Add(): class order 0, 1, 2 with one object each at most.
    w.Write(dir.file("qx"), "()");
    map.Classify = &classify;
    map.Model->SetFileName(dir.file("qx"), "()");
    map.Model->SetActive(true);
    map.Model->GetInfo(map.Info);
  }
  Lines Describe(int index) {
    EXPECT_TRUE(map.SelectObject(index));
    Lines lines;
    map.GetAttributeText(lines);
    return lines;
  }

  // Members are destroyed in reverse order: the map goes before the classifier it points to, and
  // the directory goes last.
  test::TempDir dir;
  TClassify classify;
  TFastMap map;
};

TEST_F(LayerFixture, SelectClassCopiesTheRecordUnlessDrawModeKeepsIt) {
  Load({{0, {}}, {1, {}}, {2, {}}});
  EXPECT_TRUE(map.SelectObject(1));
  EXPECT_EQ(map.ClassIndex, 1);
  EXPECT_EQ(map.ClassRec.Kind, 2);
  EXPECT_EQ(map.ObjInfo.Index, 1);
  EXPECT_TRUE(map.CanDraw());

  // In this mode the selection moves on to object 2 while the class index and record stay those of
  // class 1. Back in mode 0, object 2 must be selected again to bring in its own class.
  map.DrawMode = 1;
  EXPECT_TRUE(map.SelectObject(2));
  EXPECT_EQ(map.ObjInfo.Index, 2);
  EXPECT_EQ(map.ClassIndex, 1);
  EXPECT_EQ(map.ClassRec.Kind, 2);
  EXPECT_EQ(map.SelectClass(), 0);

  map.DrawMode = 0;
  EXPECT_TRUE(map.SelectObject(2));
  EXPECT_EQ(map.ClassIndex, 2);
  EXPECT_EQ(map.ClassRec.Kind, 3);
}

TEST_F(LayerFixture, ClassIndexPastTheClassifierIsNotDrawnOrLocated) {
  // The fixture classifier has no class 7, so selecting object 1 fails and leaves index -1 and a
  // zero Kind rather than an earlier class's record.
  Load({{0, {}}, {7, {}}});
  EXPECT_FALSE(map.SelectObject(1));
  EXPECT_EQ(map.ClassIndex, -1);
  EXPECT_EQ(map.ClassRec.Kind, 0);
  EXPECT_FALSE(map.CanDraw());
  EXPECT_FALSE(map.CanLocate());
  Lines lines;
  map.GetAttributeText(lines);
  EXPECT_EQ(lines, Lines{""});  // no class name to give, and nothing read out of bounds
  EXPECT_TRUE(map.SelectObject(0));
  EXPECT_TRUE(map.CanDraw());
  EXPECT_FALSE(map.SelectObject(2));  // past the objects
  EXPECT_FALSE(map.CanLocate());
}

TEST_F(LayerFixture, AttributeTextListsNameAndValuePerAttribute) {
  const auto f = test::MakeClassifierData();
  auto block = [](auto... parts) {
    std::vector<std::uint8_t> b;
    (parts(b), ...);
    return b;
  };
  auto num = [](std::uint8_t i, std::uint16_t v) { return [=](auto& b) { AppendAttrNumber(b, i, v); }; };
  auto txt = [](std::uint8_t i, std::string s) { return [=](auto& b) { AppendAttrText(b, i, s); }; };
  auto coded = [](std::uint8_t i, std::uint16_t o) { return [=](auto& b) { AppendAttrCoded(b, i, o); }; };
  // Appends bytes unchecked, to build the cut-off blocks below.
  auto raw = [](std::vector<std::uint8_t> r) {
    return [=](auto& b) { b.insert(b.end(), r.begin(), r.end()); };
  };
  const std::string height = Cp("Высота:"), name = Cp("Название:"), kind = Cp("Тип:"), forest = Cp("Лес");

  struct Case {
    const char* what;
    std::vector<std::uint8_t> block;
    Lines want;
  };
  // The class name comes first, then two lines per attribute. A bad entry adds nothing, and those
  // before it stay: {kAttrHeight, 7} has one of a number's two bytes, so only the earlier "1" is
  // listed. An offset equal to the pool's size is the first one outside it.
  const Case cases[] = {
      {"no attributes", {}, {forest}},
      {"one of each type",
       block(txt(test::kAttrName, Cp("Волга")), num(test::kAttrHeight, 4660),
             coded(test::kAttrKind, f.riverOffset)),
       {forest, name, Cp("Волга"), height, "4660", kind, Cp("река")}},
      {"empty text", block(txt(test::kAttrName, "")), {forest, name, ""}},
      {"index past the attribute table", block(num(test::kAttrHeight, 1), num(9, 2)), {forest, height, "1"}},
      {"unknown type letter ends the listing",
       block(num(test::kAttrOdd, 5), num(test::kAttrHeight, 1)),
       {forest}},
      {"number cut off by the block's end",
       block(num(test::kAttrHeight, 1), raw({test::kAttrHeight, 7})),
       {forest, height, "1"}},
      {"text longer than the block", block(raw({test::kAttrName, 4, 'a', 'b'})), {forest}},
      {"pool offset outside the pool", block(coded(test::kAttrKind, 60000)), {forest}},
      {"pool offset at the pool's end",
       block(coded(test::kAttrKind, std::uint16_t(f.data.valueTexts.size()))),
       {forest}},
  };
  std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> objects;
  for (const auto& c : cases) objects.push_back({2, c.block});
  Load(objects);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(Describe(int(i)), cases[i].want);
  }
}

TEST_F(LayerFixture, PoolTextWithoutNulIsNotShown) {
  Load({{2, [] {
           std::vector<std::uint8_t> b;
           AppendAttrCoded(b, test::kAttrKind, 1);
           return b;
         }()}});
  // Offset 1 lies inside this three-byte pool, but no NUL follows "bc", so the attribute is left
  // out. The pool is replaced after Load(), which writes the fixture's own classifier files.
  const std::uint8_t pool[] = {'a', 'b', 'c'};  // no NUL before the pool ends
  WriteWholeFile(dir.file("cls") + ".acd", pool);
  classify.LoadClassify(dir.file("cls"));
  EXPECT_EQ(Describe(0), Lines{Cp("Лес")});
}

TEST(FastMap, ListsMapFilePairsOnly) {
  test::TempDir dir;
  // A map needs both its A and B file, in either letter case: m.A03 pairs with m.b03, while qx.A01
  // and n.B04 stand alone and are dropped. The listed name has a blank where the letter was.
  for (const char* name :
       {"qx.A()", "qx.B()", "qx.A01", "m.a02", "m.b02", "m.A03", "m.b03", "n.B04", "x.txt"})
    WriteWholeFile(dir.file(name), {});
  Lines lines;
  TFastMap::ListMapFilesIn(dir.path().string(), lines);
  EXPECT_EQ(lines, (Lines{"m. 02", "m. 03", "qx. ()"}));
}

TEST(FastMap, ConstructionGivesAFastModelAndFixedAnswers) {
  TFastMap map;
  ASSERT_NE(map.FastModel(), nullptr);
  EXPECT_EQ(map.FastModel()->Mode(), TFastModel::kMemoryMode);
  EXPECT_EQ(map.DrawMode, 0);
  EXPECT_EQ(map.HighlightIndex, -1);
  EXPECT_FALSE(map.UsesDrawOrder());
  EXPECT_EQ(map.GetDataTime(), -1);
  std::string s;
  map.GetTypeName(s);
  EXPECT_EQ(Cp1251ToUtf8(s), "Неизвестный тип");
}

}  // namespace
}  // namespace qx
