// On-disk layout of a map's object file: the 1392-byte header with its class
// table and the 16-byte object entries, plus the summaries handed to callers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "classifier/data_error.h"

namespace qx {

// One run of objects of one class; entry i of the header's class table is drawn i-th.
struct TClassRange {
  std::uint8_t ClassIndex = 0;
  std::uint16_t First = 0, Last = 0;  // inclusive; First > Last is an empty run
  static constexpr std::size_t kSize = 5;
};

struct TMapHeader {  // 1392 bytes on disk, every field of the table
  std::array<char, 12> Creator{};
  std::uint16_t ObjectCount = 0, Reserved14 = 0;
  std::int16_t GridXMin = 0, GridYMin = 0, GridXMax = 0, GridYMax = 0;
  std::array<char, 8> ClassifierName{};
  double NorthMin = 0, EastMin = 0, NorthMax = 0, EastMax = 0;
  std::array<char, 8> MapName{};
  std::uint16_t Year = 0;
  std::uint8_t Month = 0, Day = 0;
  std::array<std::uint8_t, 4> Extra76{};
  std::array<std::uint8_t, 32> Reserved80{};
  std::array<TClassRange, 256> ClassTable{};

  static constexpr std::size_t kSize = 1392;
  static constexpr std::size_t kClassTableOffset = 112;

  // Decodes as many bytes as given; fields the bytes do not reach keep their values (a short file).
  void DecodeFrom(std::span<const std::uint8_t> bytes);
  void Encode(std::uint8_t* out) const;  // kSize bytes
};

struct TObjectEntry {            // 16 bytes; DataOffset stored high byte first, then the low word LE
  std::uint32_t DataOffset = 0;  // 24 bits
  std::int16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  std::uint8_t ClassIndex = 0;
  std::uint16_t GeometrySize = 0, KindAndAttrSize = 0;

  int Kind() const { return KindAndAttrSize >> 13; }
  int AttrSize() const { return KindAndAttrSize & 8191; }
  int PointCount() const { return GeometrySize / 4; }
  // Where the attribute block starts: right after the point list. Not cut to 24 bits:
  // an object that starts near the last offset runs on past 16 MB in the data file,
  // and a cut sum would read some other object's bytes as its attributes.
  std::uint32_t AttrOffset() const { return DataOffset + GeometrySize; }

  static constexpr std::size_t kSize = 16;
  static TObjectEntry Decode(const std::uint8_t* p) {  // kSize bytes
    TObjectEntry e;
    e.DataOffset = (std::uint32_t(p[0]) << 16) | std::uint32_t(p[1] | (p[2] << 8));
    e.XMin = std::int16_t(p[3] | (p[4] << 8));
    e.YMin = std::int16_t(p[5] | (p[6] << 8));
    e.XMax = std::int16_t(p[7] | (p[8] << 8));
    e.YMax = std::int16_t(p[9] | (p[10] << 8));
    e.ClassIndex = p[11];
    e.GeometrySize = std::uint16_t(p[12] | (p[13] << 8));
    e.KindAndAttrSize = std::uint16_t(p[14] | (p[15] << 8));
    return e;
  }
  void Encode(std::uint8_t* out) const;  // kSize bytes
};

struct TModelInfo {
  double NorthMin = 0, EastMin = 0, NorthMax = 0, EastMax = 0;
  std::int16_t GridXMin = 0, GridYMin = 0, GridXMax = 0, GridYMax = 0;
  std::uint16_t ObjectCount = 0;
};

struct TObjectInfo {
  std::int16_t Index = 0, Kind = 0, XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};

struct TGridPoint {  // one point of a point list: x east, y north
  std::int16_t x = 0, y = 0;
};
static_assert(sizeof(TGridPoint) == 4);

// Limits the readers rely on: the sizes of the shared buffers and the int16 object index.
inline constexpr std::size_t kMaxGeometryBytes = 32768;
inline constexpr std::size_t kMaxAttributeBytes = 1024;
inline constexpr int kMaxObjects = 32767;
inline constexpr std::uint32_t kMaxDataFileBytes = 1u << 24;  // what 24-bit offsets reach
// The largest files the format can address, refused above this before they are read:
// the object file by its 16-bit ObjectCount, the data file by its 24-bit offsets plus
// the largest object that may start at the last one.
inline constexpr std::uint64_t kMaxObjectFileBytes = 1392 + 16 * std::uint64_t(65535);
inline constexpr std::uint64_t kMaxDataFileLimit =
    std::uint64_t(0xFFFFFF) + kMaxGeometryBytes + kMaxAttributeBytes;

// How close a data set may be viewed: the closest scale 1 : N its maps were generalised
// for, in the first four of the header's reserved bytes at offset 80 (u32 little-endian;
// the other 28 stay zero). Zero means not given: data sets written before the field
// existed, which the viewer keeps to its old closest view.
inline constexpr std::uint32_t kMinClosestScale = 100;       // closer is below any data's accuracy
inline constexpr std::uint32_t kMaxClosestScale = 10000000;  // coarser could not show one country
// The stored N, whatever it holds.
std::uint32_t StoredClosestScale(const TMapHeader& header);
// The stored N when it lies within [kMinClosestScale, kMaxClosestScale], else 0: an
// implausible value counts as not given.
std::uint32_t ClosestScale(const TMapHeader& header);
void SetClosestScale(TMapHeader& header, std::uint32_t denominator);
// The smallest world extent (metres, in either direction) a view of a data set with
// closest scale 1 : N may show: N / 2, the pairing of 1 : 15,000 with 7.5 km that the
// viewer has always used; 7500 when N is 0.
double ClosestViewExtent(std::uint32_t closestScale);

// The scales at which one sheet of a data set is drawn: denominators Lo..Hi, in the
// reserved bytes at offsets 84 and 88 (u32 little-endian each). Lo 0 (and Hi 0) means
// always, as every sheet written before the field existed; a detail sheet cut from a
// country is drawn only at scales closer than the country sheet's threshold.
struct TSheetScaleRange {
  std::uint32_t Lo = 0, Hi = 0;
  bool Always() const { return Lo == 0 && Hi == 0; }
  // Always, or 1 <= Lo <= Hi <= kMaxSheetScale; anything else is nonsense a reader refuses.
  bool Valid() const;
  bool operator==(const TSheetScaleRange&) const = default;
};
inline constexpr std::uint32_t kMaxSheetScale = 100000000;
TSheetScaleRange SheetScaleRange(const TMapHeader& header);
void SetSheetScaleRange(TMapHeader& header, TSheetScaleRange range);

// The header every new map starts with: creator "VORN Ltd.", empty bounds, class i in entry i.
const TMapHeader& DefaultHeader();

// base + ".A" + code and base + ".B" + code.
std::string ObjectFileName(const std::string& base, const std::string& code);
std::string DataFileName(const std::string& base, const std::string& code);

// The object indexes [first, last] of a class run, cut to the objectCount objects of the map.
// False when the run is empty or lies wholly past the objects; the caller then skips it.
bool ClassRunRange(const TClassRange& run, int objectCount, int& first, int& last);

// Number of class-table entries a walk may visit: the classifier's class count, at most 256.
int ClassTableLength(int classCount);

// The class table as the drawing may walk it: the first ClassTableLength(classCount)
// runs in drawing order, each cut to the objects present and to the objects that no
// earlier run has named (a run that overlaps others is cut into the parts it alone
// names), runs of a class past the class table and runs wholly past the objects
// dropped. A valid table comes back as it stands (empty runs left out). Every object
// is visited at most once. Each change is reported into reports when given; with
// reportUnnamed, so is the number of objects that no run names (the class-ordered
// drawing never draws them).
std::vector<TClassRange> ValidateClassRuns(const TMapHeader& header, int classCount, int objectCount,
                                           const std::string& file, std::vector<DamageReport>* reports,
                                           bool reportUnnamed);

// The world bounds a map may have, in metres from the projection's origin, and the
// smallest world step of one grid unit: a map beyond them cannot be turned into pixels.
inline constexpr double kMaxWorldCoordinate = 1e9;
inline constexpr double kMinGridUnit = 0.001;

// Throws DataError naming the file and the field when the header's world bounds are
// not finite, not ascending or beyond kMaxWorldCoordinate, its grid has no width or
// height (or is reversed), or one grid unit is less than kMinGridUnit of the world.
void ValidateHeaderBounds(const TMapHeader& header, const std::string& file);
// Throws DataError naming the file when the header's sheet scale range is nonsense
// (TSheetScaleRange::Valid).
void ValidateSheetScaleRange(const TMapHeader& header, const std::string& file);

}  // namespace qx
