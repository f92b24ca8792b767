/*
 * Writes maps with MapWriter and reads them back through TFastModel, so the reader judges what the
 * writer laid down. A round trip sets bounds or class order where wanted, adds objects, calls
 * Write(), then SetFileName() and SetActive(true) before reading. Geometry and attributes are read
 * from the entry that GetObjectInfo() or ReadEntry() selected last. Other tests check the limits
 * at which Add(), the attribute helpers and Write() throw.
 */
#include "mapdata/map_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "map_fixtures.h"
#include "mapdata/fast_model.h"
#include "mapdata/model_buffers.h"
#include "temp_dir.h"

namespace qx {
namespace {

MapObject Obj(std::uint8_t cls, std::uint8_t kind, std::vector<TGridPoint> pts,
              std::vector<std::uint8_t> attrs = {}) {
  return MapObject{cls, kind, std::move(pts), std::move(attrs)};
}

TEST(MapWriter, RoundTripGroupsObjectsByClassInDrawingOrder) {
  test::TempDir dir;
  const std::string base = dir.file("qx");
  std::vector<std::uint8_t> named;
  AppendAttrText(named, test::kAttrName, "Rio");
  AppendAttrNumber(named, test::kAttrHeight, 512);
  std::vector<std::uint8_t> coded;
  AppendAttrCoded(coded, test::kAttrKind, 0x0304);

  MapWriter w;
  // North comes before east here: the first value returns as NorthMin, the last as EastMax.
  w.SetWorldBounds(1000, 2000, 1100, 2300);
  w.SetClassOrder({2, 0});
  ASSERT_EQ(w.Add(Obj(0, 1, {{5, 6}}, named)), 0);
  w.Add(Obj(1, 2, {{-3, 4}, {7, -8}}));
  w.Add(Obj(2, 3, {{1, 1}, {2, 9}, {4, 1}}, coded));
  w.Add(Obj(0, 4, {{6, 6}}));
  // The result gives each added object's index in the file, by order of adding. The third one
  // added, of class 2, gets 0; the two of class 0 get 1 and 2; the one of class 1 gets 3.
  const std::vector<int> index = w.Write(base, "()");
  // Class 2 first, then class 0, then class 1 (not named: after the order given).
  EXPECT_EQ(index, (std::vector<int>{1, 3, 0, 2}));

  TFastModel m;
  m.SetFileName(base, "()");
  m.SetActive(true);
  const TMapHeader& h = m.Header();
  EXPECT_EQ(h.ObjectCount, 4);
  // No grid bounds were set, so they are taken from the points of all objects: x from -3 to 7, y
  // from -8 at (7, -8) to 9 at (2, 9).
  EXPECT_EQ(h.GridXMin, -3);
  EXPECT_EQ(h.GridYMin, -8);
  EXPECT_EQ(h.GridXMax, 7);
  EXPECT_EQ(h.GridYMax, 9);
  EXPECT_EQ(h.NorthMin, 1000);
  EXPECT_EQ(h.EastMax, 2300);
  EXPECT_STREQ(h.Creator.data(), "VORN Ltd.");
  EXPECT_EQ(h.Year, 1996);
  struct Run {
    int cls, first, last;
  };
  // First and Last are both inclusive: class 0 holds objects 1 to 2, and a run of one object has
  // them equal. An empty run therefore needs First above Last.
  const Run runs[] = {{2, 0, 0}, {0, 1, 2}, {1, 3, 3}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(h.ClassTable[std::size_t(i)].ClassIndex, runs[i].cls);
    EXPECT_EQ(h.ClassTable[std::size_t(i)].First, runs[i].first);
    EXPECT_EQ(h.ClassTable[std::size_t(i)].Last, runs[i].last);
  }
  // The other entries name every remaining class once, each with an empty run.
  std::vector<bool> seen(256);
  for (const auto& r : h.ClassTable) seen[r.ClassIndex] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
  EXPECT_GT(h.ClassTable[3].First, h.ClassTable[3].Last);

  TObjectInfo oi;
  ASSERT_TRUE(m.GetObjectInfo(2, oi));  // the second class-0 object
  EXPECT_EQ(oi.Kind, 4);
  EXPECT_EQ(oi.XMin, 6);
  ASSERT_TRUE(m.GetObjectInfo(3, oi));
  EXPECT_EQ(oi.Kind, 2);
  EXPECT_EQ(oi.XMin, -3);
  EXPECT_EQ(oi.YMin, -8);
  EXPECT_EQ(oi.XMax, 7);
  EXPECT_EQ(oi.YMax, 4);
  const TGridPoint* p = nullptr;
  // Reads the object GetObjectInfo(3) has just selected. The points keep their order, though the
  // box above mixes them: XMin is from the first point, YMin from the second.
  ASSERT_EQ(m.ReadGeometry(p), 2);
  EXPECT_EQ(p[1].x, 7);
  EXPECT_EQ(p[1].y, -8);

  ASSERT_TRUE(m.ReadEntry(1));
  const std::uint8_t* a = nullptr;
  ASSERT_EQ(m.ReadAttributes(a), int(named.size()));
  EXPECT_EQ(std::vector<std::uint8_t>(a, a + named.size()), named);
  // Tells GetObjectName() which attribute holds the name, so it must be set before the call.
  m.NameAttribute = test::kAttrName;
  std::string name;
  EXPECT_EQ(m.GetObjectName(name), 0);
  EXPECT_EQ(name, "Rio");

  ASSERT_TRUE(m.ReadEntry(0));
  // A coded attribute takes three bytes: its index, then the 16-bit offset, hence a + 1 below.
  ASSERT_EQ(m.ReadAttributes(a), 3);
  EXPECT_EQ(GetU16(a + 1), 0x0304);
}

TEST(MapWriter, WithoutWorldBoundsTheGridIsTheWorld) {
  test::TempDir dir;
  MapWriter w;
  // Wider than the single point at (0, 0), so the bounds given win over those of the objects. The
  // world then takes them over, x as east and y as north.
  w.SetGridBounds(-10, 0, 10, 50);
  w.Add(Obj(0, 1, {{0, 0}}));
  w.Write(dir.file("m"), "01");
  TFastModel m;
  m.SetFileName(dir.file("m"), "01");
  m.SetActive(true);
  EXPECT_EQ(m.Header().GridXMin, -10);
  EXPECT_EQ(m.Header().GridYMax, 50);
  EXPECT_EQ(m.Header().EastMin, -10.0);
  EXPECT_EQ(m.Header().NorthMax, 50.0);
}

TEST(MapWriter, RefusesObjectsPastTheReadersLimits) {
  MapWriter w;
  // Each limit is tried at the last size accepted and one past it. 8192 points of 4 bytes make 32
  // KB.
  EXPECT_NO_THROW(w.Add(Obj(0, 2, std::vector<TGridPoint>(8192))));
  EXPECT_THROW(w.Add(Obj(0, 2, std::vector<TGridPoint>(8193))), std::invalid_argument);
  EXPECT_NO_THROW(w.Add(Obj(0, 2, {}, std::vector<std::uint8_t>(1024))));
  EXPECT_THROW(w.Add(Obj(0, 2, {}, std::vector<std::uint8_t>(1025))), std::invalid_argument);
  EXPECT_THROW(w.Add(Obj(0, 0, {{1, 1}})), std::invalid_argument);
  EXPECT_THROW(w.Add(Obj(0, 5, {{1, 1}})), std::invalid_argument);
  std::vector<std::uint8_t> block;
  // A text's length is stored in one byte, which cannot hold 256.
  EXPECT_THROW(AppendAttrText(block, 1, std::string(256, 'x')), std::invalid_argument);
  AppendAttrText(block, 1, "");
  EXPECT_EQ(block, (std::vector<std::uint8_t>{1, 0}));  // an empty text is its length byte

  MapWriter full;
  // 32767 is the largest signed 16-bit number; the next object is refused.
  for (int i = 0; i < 32767; ++i) full.Add(Obj(0, 1, {}));
  EXPECT_THROW(full.Add(Obj(0, 1, {})), std::invalid_argument);
}

TEST(MapWriter, RefusesADataFilePast16MB) {
  test::TempDir dir;
  MapWriter w;
  std::vector<TGridPoint> pts(8192);
  // 512 such objects fill 16 MB exactly and the 513th goes past it. Each is within the limits of
  // Add(), so only Write() can refuse them.
  for (int i = 0; i < 513; ++i) w.Add(Obj(0, 2, pts));  // 513 * 32 KB > 16 MB
  EXPECT_THROW(w.Write(dir.file("big"), "()"), std::length_error);
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

TEST(MapWriter, MapWithoutObjectsIsAHeaderOnly) {
  test::TempDir dir;
  MapWriter w;
  w.SetWorldBounds(0, 0, 10, 10);
  w.Write(dir.file("e"), "()");
  TFastModel m;
  m.SetFileName(dir.file("e"), "()");
  m.SetActive(true);
  EXPECT_EQ(m.EntryCount(), 0);
  EXPECT_EQ(m.ObjectCount(), 0);
  EXPECT_FALSE(m.ReadEntry(0));
  // No run of the class table names an object, whatever the classifier's class count.
  for (int i = 0; i < ClassTableLength(test::kFixtureClassCount); ++i) {
    int first = 0, last = 0;
    EXPECT_FALSE(ClassRunRange(m.Header().ClassTable[std::size_t(i)], m.ObjectCount(), first, last));
  }
}

TEST(MapWriter, BothStoreModesReadTheSameObjects) {
  test::TempDir dir;
  MapWriter w;
  std::uint32_t seed = 12345;
  // The fixed seed gives the same 300 objects on every run. The comma steps the seed, then returns
  // its upper 16 bits, 0 to 65535, as the low bits of such a generator repeat quickly.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, int(seed >> 16); };
  for (int i = 0; i < 300; ++i) {
    MapObject obj{std::uint8_t(next() % 5), std::uint8_t(1 + next() % 4), {}, {}};
    // From 0 to 39 points, so objects without geometry are compared too. Likewise the name may be
    // absent or empty.
    for (int k = next() % 40; k > 0; --k) obj.points.push_back({std::int16_t(next()), std::int16_t(next())});
    if (next() % 2) AppendAttrText(obj.attrs, test::kAttrName, std::string(std::size_t(next() % 20), 'n'));
    if (next() % 2) AppendAttrNumber(obj.attrs, test::kAttrHeight, std::uint16_t(next()));
    w.Add(std::move(obj));
  }
  w.Write(dir.file("qx"), "()");
  TFastModel memory, file;
  // The mode is chosen before the model is opened; the other model keeps its default.
  file.SetMode(TFastModel::kFileMode);
  for (TFastModel* m : {&memory, &file}) {
    m->SetFileName(dir.file("qx"), "()");
    m->SetActive(true);
    m->NameAttribute = test::kAttrName;
  }
  ASSERT_EQ(memory.ObjectCount(), 300);
  ASSERT_EQ(file.ObjectCount(), 300);
  std::vector<std::uint8_t> a(kGeometryBufferSize), b(kGeometryBufferSize);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    TObjectInfo mi, fi;
    ASSERT_TRUE(memory.GetObjectInfo(i, mi));
    ASSERT_TRUE(file.GetObjectInfo(i, fi));
    EXPECT_EQ(std::tie(mi.Kind, mi.XMin, mi.YMin, mi.XMax, mi.YMax),
              std::tie(fi.Kind, fi.XMin, fi.YMin, fi.XMax, fi.YMax));
    const int points = memory.ReadGeometryTo(a.data());
    // The counts must agree before the bytes are compared, since the buffers are reused and hold
    // leftovers of earlier objects past the count.
    ASSERT_EQ(file.ReadGeometryTo(b.data()), points);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 4 * points, b.begin()));
    const int bytes = memory.ReadAttributesTo(a.data());
    ASSERT_EQ(file.ReadAttributesTo(b.data()), bytes);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + bytes, b.begin()));
    std::string mn, fn;
    // The return values are compared as well, which covers objects without a name attribute.
    EXPECT_EQ(memory.GetObjectName(mn), file.GetObjectName(fn));
    EXPECT_EQ(mn, fn);
  }
}

}  // namespace
}  // namespace qx
