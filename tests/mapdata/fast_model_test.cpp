#include "mapdata/fast_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "map_fixtures.h"
#include "mapdata/model_buffers.h"
#include "mapdata/object_ids.h"
#include "temp_dir.h"

namespace qx {
namespace {

using test::PutRawEntry;
using test::PutRawHeader;

// Adding the 4 bytes of points gives 65539, which no longer fits 16 bits; a sum kept in the low
// word would wrap to 3 and read attributes of object 0.
constexpr std::uint32_t kFarOffset = 65535;  // low word all ones: the attribute offset carries

// Three objects written byte by byte from the file tables:
//   0: point (10,20) at data offset 0, attributes: name "Ab", height 0x1234
//   1: line (1,2) at 65535 with 4 bytes of points, so its 'C' attribute lies at 65539
//   2: area at 65542 with a 6-byte point list (one whole point), no attributes; ends the file
struct RawMap {
  ByteWriter object, data;
  std::uint16_t poolOffset = 0;

  // The count goes into the header only. Three entries are written whatever it says, which lets
  // tests claim too many or too few.
  RawMap(std::uint16_t objectCount = 3) {
    PutRawHeader(object, objectCount, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
    // The point list size, the kind and the attribute size come last in each call: object 0 has 4
    // bytes of points, kind 1 and 7 bytes of attributes, 4 for the name and 3 for the height.
    PutRawEntry(object, 0, 10, 20, 10, 20, 0, 4, 1, 7);
    PutRawEntry(object, kFarOffset, 1, 2, 1, 2, 1, 4, 2, 3);
    PutRawEntry(object, 65542, 5, 6, 5, 6, 2, 6, 3, 0);
    data.i16(10);
    data.i16(20);
    data.u8(test::kAttrName);
    data.u8(2);
    data.u8('A');
    data.u8('b');
    data.u8(test::kAttrHeight);
    data.u16(0x1234);
    // Fills the gap after object 0 so that object 1 starts exactly at its offset. Its 4 + 3 bytes
    // then end at 65542, where object 2 begins, and the file ends at 65548. The offsets in the
    // tests below rely on these numbers.
    data.zeros(kFarOffset - data.size());
    data.i16(1);
    data.i16(2);
    data.u8(test::kAttrKind);
    data.u16(0x0102);
    data.i16(5);
    data.i16(6);
    data.i16(7);
  }
  // Overwrites entry i with new raw bytes.
  void SetEntry(int i, const ByteWriter& e) {
    // Entries start at byte 1392 and take 16 bytes each, so entry 1 lies at 1408. The copy
    // overwrites in place and does not grow the file: i must be an entry already written.
    std::copy(e.data().begin(), e.data().end(), object.data().begin() + 1392 + 16 * i);
  }
  void Write(const std::string& base, const std::string& code) const {
    WriteWholeFile(ObjectFileName(base, code), object.data());
    WriteWholeFile(DataFileName(base, code), data.data());
  }
};

// Runs each TEST_P for both modes; the parameter is the mode number, 1 for memory and 2 for file.
class FastModelModes : public ::testing::TestWithParam<int> {
protected:
  // The base name is stored before anything can throw, so a test that expects a failed opening can
  // still build the path for comparison. Mode and name come before activation, since an open store
  // ignores a mode change.
  void Open(const RawMap& map, const std::string& code = "()") {
    base = dir.file("qx");
    map.Write(base, code);
    model.SetMode(GetParam());
    model.SetFileName(base, code);
    model.SetActive(true);
  }
  // Copies the bytes out, because the returned pointer leads to storage that later reads may
  // reuse.
  std::vector<std::uint8_t> Attrs() {
    const std::uint8_t* a = nullptr;
    int n = model.ReadAttributes(a);
    return std::vector<std::uint8_t>(a, a + n);
  }
  std::vector<std::pair<int, int>> Points() {
    const TGridPoint* p = nullptr;
    int n = model.ReadGeometry(p);
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < n; ++i) out.emplace_back(p[i].x, p[i].y);
    return out;
  }

  // The folder is declared before the model, so the model is destroyed first.
  test::TempDir dir;
  std::string base;
  TFastModel model;
};

TEST_P(FastModelModes, ReadsObjectsWrittenFromTheFileTables) {
  Open(RawMap());
  ASSERT_TRUE(model.Active());
  EXPECT_EQ(model.EntryCount(), 3);
  EXPECT_EQ(std::string(model.Header().Creator.data()), "VORN Ltd.");

  TModelInfo info;
  model.GetInfo(info);
  EXPECT_EQ(info.NorthMin, 5000.0);
  EXPECT_EQ(info.EastMin, 7000.0);
  EXPECT_EQ(info.NorthMax, 5400.0);
  EXPECT_EQ(info.EastMax, 7100.0);
  EXPECT_EQ(info.GridXMax, 100);
  EXPECT_EQ(info.GridYMax, 200);
  EXPECT_EQ(info.ObjectCount, 3);

  TObjectInfo oi;
  ASSERT_TRUE(model.GetObjectInfo(0, oi));
  EXPECT_EQ(oi.Index, 0);
  EXPECT_EQ(oi.Kind, 1);
  EXPECT_EQ(oi.XMin, 10);
  EXPECT_EQ(oi.YMax, 20);
  EXPECT_EQ(Points(), (std::vector<std::pair<int, int>>{{10, 20}}));
  // Values are stored low byte first: the height 0x1234 appears as 0x34, 0x12 after its tag.
  EXPECT_EQ(Attrs(), (std::vector<std::uint8_t>{1, 2, 'A', 'b', 0, 0x34, 0x12}));

  ASSERT_TRUE(model.GetObjectInfo(1, oi));
  EXPECT_EQ(oi.Kind, 2);
  EXPECT_EQ(model.CurEntry().DataOffset, kFarOffset);
  EXPECT_EQ(model.CurEntry().AttrOffset(), 65539u);
  EXPECT_EQ(Points(), (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_EQ(Attrs(), (std::vector<std::uint8_t>{test::kAttrKind, 0x02, 0x01}));

  // A 6-byte point list is one point; all six bytes are copied.
  ASSERT_TRUE(model.ReadEntry(2));
  // The marker bytes show how far the copy goes. Six bytes make one whole point of 4, so 1 is
  // returned, yet the trailing value 7 arrives in bytes 4 and 5, and byte 6 keeps its marker.
  std::uint8_t buf[kGeometryBufferSize];
  std::fill(buf, buf + 8, 0xEE);
  EXPECT_EQ(model.ReadGeometryTo(buf), 1);
  EXPECT_EQ(GetI16(buf + 4), 7);
  EXPECT_EQ(buf[6], 0xEE);
  EXPECT_EQ(Attrs().size(), 0u);
}

TEST_P(FastModelModes, IndexOutsideTheObjectFileReadsNothing) {
  Open(RawMap());
  for (int index : {-1, 3, 40000}) {
    SCOPED_TRACE(index);
    // Selects a valid object first, so that data left over from it would show up after the failed
    // read.
    ASSERT_TRUE(model.ReadEntry(0));
    TObjectInfo oi;
    EXPECT_FALSE(model.GetObjectInfo(index, oi));
    // The index is reported in 16 bits, so 40000 comes back as -25536.
    EXPECT_EQ(oi.Index, std::int16_t(index));
    // The previous object's data does not show up under the new index.
    EXPECT_EQ(oi.Kind, 0);
    EXPECT_EQ(Points().size(), 0u);
    EXPECT_EQ(Attrs().size(), 0u);
  }
}

TEST_P(FastModelModes, ObjectCountIsCutToTheEntriesPresent) {
  // The header claims 40000 objects while the file holds three entries and 8 bytes of a fourth,
  // half of the 16 it needs.
  RawMap map(40000);
  map.object.zeros(8);  // a trailing half entry is no entry
  Open(map);
  EXPECT_EQ(model.EntryCount(), 3);
  TModelInfo info;
  model.GetInfo(info);
  EXPECT_EQ(info.ObjectCount, 3);
}

// One bad entry and the report expected for it: field names the part of the entry that is blamed,
// damage the kind of fault.
struct DamagedEntry {
  const char* what;
  std::uint32_t dataOffset;
  std::uint16_t geometrySize;
  int attrSize;
  const char* field;
  Damage damage;
};

TEST_P(FastModelModes, DamagedEntryIsRefusedAndTheRestStaysReadable) {
  // The data file is 65548 bytes long. A list of 7 bytes at 65542, or 6 bytes of points plus 1 of
  // attributes, would end at 65549. Those two entries also run over the bytes of object 2, but it
  // is the end of the file that gets reported.
  const DamagedEntry cases[] = {
      {"point list over the shared buffer", 0, 32772, 0, "GeometrySize", Damage::OutOfRange},
      {"attribute block over the shared buffer", 0, 0, 1025, "KindAndAttrSize", Damage::OutOfRange},
      {"offset past the data file", 0xFF0000, 4, 0, "DataOffset", Damage::PastEnd},
      {"point list one byte past the end", 65542, 7, 0, "DataOffset", Damage::PastEnd},
      {"attributes one byte past the end", 65542, 6, 1, "DataOffset", Damage::PastEnd},
      // Every byte of the data file belongs to one object: entries that point at the
      // bytes of another would let a small file make any amount of drawing work.
      {"points shared with object 0", 0, 4, 0, "DataOffset", Damage::Overlap},
      {"attributes inside object 0", 4, 0, 3, "DataOffset", Damage::Overlap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawMap map;
    ByteWriter e;
    PutRawEntry(e, c.dataOffset, 0, 0, 1, 1, 1, c.geometrySize, 2, c.attrSize);
    map.SetEntry(1, e);
    Open(map);
    // Set so that the -1 for the name below comes from the refused entry and not from an unset
    // name attribute.
    model.NameAttribute = test::kAttrName;
    EXPECT_FALSE(model.ReadEntry(1));
    EXPECT_FALSE(model.CurEntryValid());
    // Exactly one report in each round although the model is reused: reports from an earlier file
    // do not pile up.
    ASSERT_EQ(model.LoadReports().size(), 1u);
    const DamageReport& r = model.LoadReports()[0];
    EXPECT_EQ(r.file, ObjectFileName(base, "()"));
    EXPECT_EQ(r.record, "объект 1");
    EXPECT_EQ(r.field, c.field);
    EXPECT_EQ(r.damage, c.damage);
    EXPECT_EQ(r.loss, Loss::Object);
    EXPECT_EQ(Points().size(), 0u);
    EXPECT_EQ(Attrs().size(), 0u);
    std::string name = "kept";
    EXPECT_EQ(model.GetObjectName(name), -1);
    // The neighbours on both sides of the damaged entry still read.
    EXPECT_TRUE(model.ReadEntry(2));
    EXPECT_EQ(Points().size(), 1u);
    EXPECT_TRUE(model.ReadEntry(0));
    model.SetActive(false);
    // Clearing the name is needed as every round writes to the same paths. Under an unchanged name
    // the store would keep what it has loaded and, in memory mode, show the map of the previous
    // round.
    model.SetFileName("", "");
  }
}

TEST_P(FastModelModes, ObjectName) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> block;
    int result;
    std::string name;
  };
  const Case cases[] = {
      {"empty block", {}, -1, ""},
      {"first attribute is not the name", {test::kAttrHeight, 1, 0, test::kAttrName, 1, 'x'}, -1, ""},
      {"name", {test::kAttrName, 3, 'R', 'i', 'o', test::kAttrHeight, 1, 0}, 0, "Rio"},
      {"empty name", {test::kAttrName, 0}, 0, ""},
      {"name attribute without its length", {test::kAttrName}, -1, ""},
      {"name longer than its block", {test::kAttrName, 9, 'a'}, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawMap map;
    ByteWriter e;
    // Appends a fourth object at 65548, the old end of the data file, with no points and the block
    // under test as its attributes. The header still claims three objects; ReadEntry(3) works
    // because it goes by the entries present in the file.
    PutRawEntry(e, 65548, 0, 0, 0, 0, 0, 0, 1, int(c.block.size()));
    map.object.bytes(e.data().data(), e.size());
    map.data.bytes(c.block.data(), c.block.size());
    Open(map);
    model.NameAttribute = test::kAttrName;
    ASSERT_TRUE(model.ReadEntry(3));
    // The name is read into its own storage: the shared attribute buffer keeps its contents.
    const std::uint8_t* shared = nullptr;
    // Fills the shared buffer with the object's attributes, so that a name read through the same
    // buffer would disturb the bytes compared below.
    model.ReadAttributes(shared);
    std::vector<std::uint8_t> before(AttributeBuffer(), AttributeBuffer() + 16);
    std::string name = "unchanged";
    EXPECT_EQ(model.GetObjectName(name), c.result);
    // The name is compared on success alone; what the string holds after -1 is left open.
    if (c.result == 0) {
      EXPECT_EQ(name, c.name);
    }
    EXPECT_EQ(std::vector<std::uint8_t>(AttributeBuffer(), AttributeBuffer() + 16), before);
    model.SetFileName("", "");
  }
}

TEST_P(FastModelModes, NoNameWithoutTheNameAttributeSet) {
  Open(RawMap());
  ASSERT_TRUE(model.ReadEntry(0));
  std::string name;
  EXPECT_EQ(model.GetObjectName(name), -1);  // NameAttribute is 255 until set
  // The name is found by comparing the first attribute's tag with this value, so nothing matches
  // until it is set.
  model.NameAttribute = test::kAttrName;
  EXPECT_EQ(model.GetObjectName(name), 0);
  EXPECT_EQ(name, "Ab");
}

TEST_P(FastModelModes, MissingFileRaisesFileErrorNamingIt) {
  base = dir.file("qx");
  RawMap map;
  WriteWholeFile(ObjectFileName(base, "()"), map.object.data());
  // The first code has its object file but no data file, the second has neither. For the second
  // the error names the object file, so that one is looked for first.
  for (const std::string code : {"()", "zz"}) {
    SCOPED_TRACE(code);
    model.SetMode(GetParam());
    model.SetFileName(base, code);
    const std::string missing = code == "()" ? DataFileName(base, code) : ObjectFileName(base, code);
    try {
      model.SetActive(true);
      FAIL() << "opened without " << missing;
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), missing);
      EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
    }
    // A failed opening leaves the store closed, and the same model can be given another name and
    // tried again.
    EXPECT_FALSE(model.Active());
    EXPECT_FALSE(model.ReadEntry(0));
  }
}

TEST_P(FastModelModes, ObjectFileShorterThanItsHeaderIsRefusedAsTruncated) {
  RawMap map;
  map.object.data().resize(20);  // creator, count (3), reserved, GridXMin, GridYMin
  try {
    Open(map);
    FAIL() << "a 20-byte object file opened";
  } catch (const DataError& e) {
    EXPECT_EQ(e.damage(), Damage::Truncated);
    EXPECT_EQ(e.file(), ObjectFileName(base, "()"));
    EXPECT_NE(std::string(e.what()).find("файл обрезан"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(model.Active());
  EXPECT_FALSE(model.ReadEntry(0));
}

TEST_P(FastModelModes, SetFileNameKeepsOrDropsTheOpenStore) {
  Open(RawMap());
  // Setting the name already in use changes nothing; a different one closes the store and drops
  // what was loaded.
  model.SetFileName(base, "()");
  EXPECT_TRUE(model.Active());
  EXPECT_TRUE(model.ReadEntry(0));

  // The header claims one object instead of three, so the count read below shows that the new file
  // is open and not the old one.
  RawMap other(1);
  other.Write(base, "vv");
  model.SetFileName(base, "vv");
  EXPECT_FALSE(model.Active());
  EXPECT_FALSE(model.Loaded());
  EXPECT_FALSE(model.ReadEntry(0));
  model.SetActive(true);
  TModelInfo info;
  model.GetInfo(info);
  EXPECT_EQ(info.ObjectCount, 1);
}

TEST_P(FastModelModes, ModeChangesOnlyWhileClosed) {
  Open(RawMap());
  const int other = GetParam() == 1 ? 2 : 1;
  // An open store ignores a mode change without an error; the same call takes effect after
  // closing.
  model.SetMode(other);
  EXPECT_EQ(model.Mode(), GetParam());
  model.SetMode(7);
  EXPECT_EQ(model.Mode(), GetParam());
  model.SetActive(false);
  model.SetMode(other);
  EXPECT_EQ(model.Mode(), other);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, FastModelModes, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Memory" : "File"; });

TEST(FastModel, ClosedStoreHasAnAllZeroSummary) {
  TFastModel model;
  TModelInfo info;
  // Filled beforehand so that a summary left untouched by GetInfo would be noticed.
  info.ObjectCount = 9;
  info.NorthMax = 3;
  model.GetInfo(info);
  EXPECT_EQ(info.ObjectCount, 0);
  EXPECT_EQ(info.NorthMax, 0.0);
  EXPECT_EQ(model.GetModelKind(), 2);
  std::string s;
  model.GetModelName(s);
  EXPECT_EQ(s, "Fast");
  EXPECT_EQ(model.Mode(), 1);
  EXPECT_EQ(model.NameAttribute, 255);
}

TEST(FastModel, MemoryModeReactivatesWithoutReadingTheFilesAgain) {
  test::TempDir dir;
  const std::string base = dir.file("qx");
  RawMap().Write(base, "()");
  TFastModel model;
  model.SetFileName(base, "()");
  model.SetActive(true);
  model.SetActive(false);
  // Closing keeps the loaded contents in memory mode. With both files gone, the second activation
  // can succeed only from memory.
  std::filesystem::remove(ObjectFileName(base, "()"));
  std::filesystem::remove(DataFileName(base, "()"));
  EXPECT_TRUE(model.Loaded());
  model.SetActive(true);
  EXPECT_TRUE(model.Active());
  EXPECT_TRUE(model.ReadEntry(1));
}

// A store moving between the sheets of one data set keeps the sheets it left while they
// fit its budget, the one used last first, and reads a dropped one again when it returns.
TEST(FastModel, SheetsLeftStayLoadedWithinTheBudgetLeastRecentlyUsedDroppedFirst) {
  test::TempDir dir;
  const std::string base = dir.file("qx");
  for (const char* code : {"01", "02", "03"}) RawMap().Write(base, code);
  auto open = [&](TFastModel& model, const char* code) {
    model.SetFileName(base, code);
    model.SetActive(true);
  };
  // What one sheet takes in the cache.
  std::size_t sheetBytes = 0;
  {
    // Measures one sheet: the open sheet is not counted in the cache, so after moving from 01 to
    // 02 it holds 01 alone. That must be more than the 65535 bytes that lie before object 1 in the
    // data file.
    TFastModel probe;
    probe.SetSheetCacheBudget(std::size_t(1) << 30);
    open(probe, "01");
    open(probe, "02");
    sheetBytes = probe.SheetCache().Bytes();
    ASSERT_GT(sheetBytes, 65535u);
  }
  struct Case {
    const char* what;
    double budgetInSheets;
    std::vector<const char*> visits;
    int reads;
    int kept;
  } cases[] = {
      {"no budget: every change reads", 0, {"01", "02", "01", "02"}, 4, 0},
      {"two fit: coming back reads nothing", 2.5, {"01", "02", "03", "01", "02", "03", "02"}, 3, 2},
      {"one fits: the older one was dropped", 1.5, {"01", "02", "03", "01"}, 4, 1},
      {"one fits: the one just left is kept", 1.5, {"01", "02", "01", "02"}, 2, 1},
      {"a budget below one sheet keeps none", 0.5, {"01", "02", "01"}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFastModel model;
    // Budgets are set half a sheet off a whole number, so small differences in size do not change
    // how many fit.
    model.SetSheetCacheBudget(std::size_t(c.budgetInSheets * double(sheetBytes)));
    for (const char* code : c.visits) {
      open(model, code);
      // A sheet taken back from the cache reads as it did when it was opened.
      ASSERT_EQ(model.ObjectPath(), ObjectFileName(base, code));
      ASSERT_TRUE(model.ReadEntry(1));
      EXPECT_EQ(model.CurEntry().DataOffset, kFarOffset);
      EXPECT_EQ(model.ObjectCount(), 3);
    }
    EXPECT_EQ(model.DiskReads(), c.reads);
    EXPECT_EQ(model.SheetCache().Count(), c.kept);
    EXPECT_LE(model.SheetCache().Bytes(), model.SheetCache().Budget());
  }
}

// Everything a store answers about its open sheet, in words, so that two states can be
// compared whole and a difference shows which answer it is in.
std::string Answers(TFastModel& model, int classCount) {
  std::ostringstream s;
  const TMapHeader& h = model.Header();
  std::vector<std::uint8_t> header(TMapHeader::kSize);
  h.Encode(header.data());
  s << "header " << std::hash<std::string>{}(std::string(header.begin(), header.end())) << " entries "
    << model.EntryCount() << " objects " << model.ObjectCount() << " data " << model.DataSize() << "\n";
  TModelInfo info;
  model.GetInfo(info);
  s << "info " << info.NorthMin << ' ' << info.EastMax << ' ' << info.GridXMax << ' ' << info.ObjectCount
    << "\n";
  for (const DamageReport& r : model.LoadReports())
    s << "report " << DescribeDamage(r) << ' ' << r.count << "\n";
  for (const TClassRange& r : model.ClassRuns(classCount))
    s << "run " << int(r.ClassIndex) << ' ' << r.First << '-' << r.Last << "\n";
  for (int k = -1; k <= model.EntryCount(); ++k) {
    const bool valid = model.ReadEntry(k);
    const TObjectEntry& e = model.CurEntry();
    s << "entry " << k << (valid ? " valid " : " refused ") << e.DataOffset << ' ' << int(e.ClassIndex) << ' '
      << e.GeometrySize << ' ' << e.KindAndAttrSize << ' ' << e.XMin << ',' << e.YMin << ',' << e.XMax << ','
      << e.YMax;
    const TGridPoint* p = nullptr;
    for (int i = 0, n = model.ReadGeometry(p); i < n; ++i) s << " (" << p[i].x << ',' << p[i].y << ')';
    const std::uint8_t* a = nullptr;
    for (int i = 0, n = model.ReadAttributes(a); i < n; ++i) s << ' ' << int(a[i]);
    std::string name;
    if (model.GetObjectName(name) == 0) s << " named " << name;
    s << "\n";
  }
  return s.str();
}

// A sheet taken back from the cache answers every question as it did before it was left
// (its damage, its class runs, every object), without its files; a sheet not in the
// cache is read from disk, whatever the cache holds.
TEST(FastModel, ASheetTakenBackFromTheCacheAnswersAsBeforeItWasLeft) {
  test::TempDir dir;
  const std::string base = dir.file("qx");
  // Three sheets that answer differently: a damaged entry; entries past ObjectCount;
  // one whole.
  RawMap damaged;
  ByteWriter overlap;
  PutRawEntry(overlap, 0, 0, 0, 1, 1, 1, 4, 2, 0);
  damaged.SetEntry(1, overlap);
  damaged.Write(base, "01");
  RawMap(2).Write(base, "02");
  RawMap().Write(base, "03");
  constexpr int kClasses = 2;  // one class of the header's table has no class: a run is cut
  auto fresh = [&](const char* code) {
    TFastModel model;
    model.NameAttribute = test::kAttrName;
    model.SetFileName(base, code);
    model.SetActive(true);
    return Answers(model, kClasses);
  };
  const std::string first = fresh("01"), second = fresh("02"), third = fresh("03");
  ASSERT_NE(first, second);
  ASSERT_NE(second, third);

  TFastModel model;
  model.NameAttribute = test::kAttrName;
  model.SetSheetCacheBudget(std::size_t(1) << 30);
  auto open = [&](const char* code) {
    model.SetFileName(base, code);
    model.SetActive(true);
    return Answers(model, kClasses);
  };
  EXPECT_EQ(open("01"), first);
  EXPECT_EQ(open("02"), second);
  EXPECT_EQ(model.DiskReads(), 2);
  for (const char* code : {"01", "02"}) {
    std::filesystem::remove(ObjectFileName(base, code));
    std::filesystem::remove(DataFileName(base, code));
  }
  EXPECT_EQ(open("01"), first);
  EXPECT_EQ(open("02"), second);
  EXPECT_EQ(open("01"), first);
  EXPECT_EQ(model.DiskReads(), 2);
  EXPECT_EQ(open("03"), third);
  EXPECT_EQ(model.DiskReads(), 3);
  EXPECT_EQ(model.SheetCache().Count(), 2);
}

// The cache counts a sheet as it was put in and gives it back whole; one key holds one
// sheet.
TEST(SheetCache, CountsWhatItHoldsAndHandsSheetsBackWhole) {
  auto sheet = [](std::size_t objectBytes, int entries) {
    TLoadedSheet s;
    s.objectData.assign(objectBytes, 7);
    s.dataData.assign(100, 9);
    s.entryCount = entries;
    s.entryValid.assign(std::size_t(entries), true);
    s.loadReports.push_back({"f", "объект 1", "DataOffset", Damage::PastEnd, "", Loss::Object, 1});
    s.classRuns = {{0, 0, 1}};
    s.classRunsFor = 3;
    return s;
  };
  TSheetCache cache(1 << 20);
  const std::size_t small = sheet(1000, 8).Bytes(), large = sheet(5000, 8).Bytes();
  ASSERT_GT(small, 1100u);
  cache.Put("a", sheet(1000, 8));
  cache.Put("b", sheet(5000, 8));
  EXPECT_EQ(cache.Bytes(), small + large);
  cache.Put("a", sheet(5000, 8));  // in place of the one kept under "a"
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_EQ(cache.Bytes(), 2 * large);

  TLoadedSheet back = sheet(10, 1);
  EXPECT_FALSE(cache.Take("c", back));
  EXPECT_EQ(back.objectData.size(), 10u);  // left as it was
  ASSERT_TRUE(cache.Take("a", back));
  EXPECT_EQ(back.objectData, std::vector<std::uint8_t>(5000, 7));
  EXPECT_EQ(back.dataData.size(), 100u);
  EXPECT_EQ(back.entryCount, 8);
  EXPECT_EQ(back.entryValid, std::vector<bool>(8, true));
  ASSERT_EQ(back.loadReports.size(), 1u);
  EXPECT_EQ(back.loadReports[0].record, "объект 1");
  ASSERT_EQ(back.classRuns.size(), 1u);
  EXPECT_EQ(back.classRuns[0].Last, 1);
  EXPECT_EQ(back.classRunsFor, 3);
  EXPECT_FALSE(cache.Holds("a"));
  EXPECT_EQ(cache.Bytes(), large);
  // A sheet over the whole budget is not kept; a smaller budget drops what no longer fits.
  cache.Put("huge", sheet(2 << 20, 8));
  EXPECT_FALSE(cache.Holds("huge"));
  cache.SetBudget(large - 1);
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(cache.Bytes(), 0u);
}

// File mode keeps what opening checked of a sheet left for another (never its files):
// coming back reads no entries again, but a file changed meanwhile is read and checked anew.
TEST(FastModel, FileModeKeepsTheChecksOfSheetsLeftAndNoneOfTheirData) {
  test::TempDir dir;
  const std::string base = dir.file("qx");
  for (const char* code : {"01", "02"}) RawMap().Write(base, code);
  TFastModel model;
  model.SetMode(TFastModel::kFileMode);
  model.SetSheetCacheBudget(std::size_t(1) << 30);
  for (const char* code : {"01", "02", "01"}) {
    model.SetFileName(base, code);
    model.SetActive(true);
  }
  EXPECT_EQ(model.DiskReads(), 2);
  EXPECT_EQ(model.SheetCache().Count(), 1);
  EXPECT_LT(model.SheetCache().Bytes(), std::size_t(4096));
  EXPECT_TRUE(model.ReadEntry(0));

  // Sheet 02 grows by one entry while 01 is open: going back to it reads it again.
  {
    RawMap longer;
    PutRawEntry(longer.object, 0, 10, 20, 10, 20, 0, 4, 1, 7);
    longer.Write(base, "02");
  }
  model.SetFileName(base, "02");
  model.SetActive(true);
  EXPECT_EQ(model.DiskReads(), 3);
  // A sheet whose files are gone is refused again, not served from what was kept.
  model.SetFileName(base, "01");
  model.SetActive(true);
  std::filesystem::remove(ObjectFileName(base, "02"));
  model.SetFileName(base, "02");
  EXPECT_THROW(model.SetActive(true), DataError);
}

// The numbers the pieces of cut objects share come with the sheet in either mode; a file
// of the wrong length is named and leaves every object one of its own.
TEST(FastModel, BothModesReadTheObjectNumbersOrNameTheirFile) {
  test::TempDir dir;
  const std::string base = dir.file("qx");
  RawMap().Write(base, "01");
  for (int mode : {TFastModel::kMemoryMode, TFastModel::kFileMode}) {
    SCOPED_TRACE(mode);
    WriteObjectIds(ObjectIdFileName(base, "01"), {4, 0, 4});
    TFastModel model;
    model.SetMode(mode);
    model.SetFileName(base, "01");
    model.SetActive(true);
    EXPECT_EQ(model.ObjectId(0), 4u);
    EXPECT_EQ(model.ObjectId(1), 0u);
    EXPECT_EQ(model.ObjectId(2), 4u);
    EXPECT_EQ(model.ObjectId(3), 0u);
    EXPECT_EQ(model.ObjectId(-1), 0u);
    EXPECT_TRUE(model.LoadReports().empty());

    WriteObjectIds(ObjectIdFileName(base, "01"), {4, 0});
    model.SetFileName({}, {});
    model.SetFileName(base, "01");
    model.SetActive(true);
    EXPECT_EQ(model.ObjectId(0), 0u);
    ASSERT_EQ(model.LoadReports().size(), 1u);
    EXPECT_EQ(model.LoadReports()[0].file, ObjectIdFileName(base, "01"));
  }
}

TEST(FastModel, FileModeReadsOnDemand) {
  test::TempDir dir;
  const std::string base = dir.file("qx");
  RawMap map;
  map.Write(base, "()");
  TFastModel model;
  model.SetMode(2);
  model.SetFileName(base, "()");
  model.SetActive(true);
  // Points changed on disk after opening are what a file-mode read returns.
  map.data.data()[0] = 99;
  WriteWholeFile(DataFileName(base, "()"), map.data.data());
  ASSERT_TRUE(model.ReadEntry(0));
  const TGridPoint* p = nullptr;
  ASSERT_EQ(model.ReadGeometry(p), 1);
  EXPECT_EQ(p[0].x, 99);
  model.SetActive(false);
  EXPECT_FALSE(model.ReadEntry(0));
}

}  // namespace
}  // namespace qx
