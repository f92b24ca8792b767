/*
 * Converts map headers and object entries to and from their byte layout and checks what was
 * decoded. Decoding accepts whatever the bytes hold, so the validators have to run on the result
 * before it is used. They differ in how they treat damage: ValidateClassRuns repairs the class
 * table and reports each change, while the bounds and sheet scale checks throw DataError at the
 * first fault. The scale settings have no fields of their own and are read from and written to the
 * reserved bytes.
 */
#include "mapdata/map_header.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "classifier/binary_io.h"

namespace qx {

// GetF64 and PutF64 below depend on this as well, since they copy doubles without swapping bytes.
static_assert(std::endian::native == std::endian::little,
              "point lists are copied from the files as they stand");
// 112 + 256 * 5 = 1392: the class table ends exactly where the header does.
static_assert(TMapHeader::kClassTableOffset + 256 * TClassRange::kSize == TMapHeader::kSize);

namespace {

double GetF64(const std::uint8_t* p) {
  double d;
  // memcpy because p points into a byte buffer with no promised alignment for a double.
  std::memcpy(&d, p, 8);
  return d;
}
void PutF64(std::uint8_t* p, double d) { std::memcpy(p, &d, 8); }

template <std::size_t N>
void GetChars(std::array<char, N>& a, const std::uint8_t* p) {
  std::memcpy(a.data(), p, N);
}

}  // namespace

// With 13 bytes given, Creator and the first byte of ObjectCount come from the file, while the
// second byte of ObjectCount and all later fields stay as they were.
void TMapHeader::DecodeFrom(std::span<const std::uint8_t> bytes) {
  // Decode a full image in which the bytes past the file keep the current values,
  // so that a short file changes exactly the fields it reaches, byte by byte.
  std::uint8_t image[kSize];
  Encode(image);
  // Bytes past kSize are ignored. The empty test keeps a null data pointer away from memcpy.
  if (!bytes.empty()) std::memcpy(image, bytes.data(), std::min(bytes.size(), kSize));
  const std::uint8_t* p = image;
  GetChars(Creator, p);
  ObjectCount = GetU16(p + 12);
  Reserved14 = GetU16(p + 14);
  GridXMin = GetI16(p + 16);
  GridYMin = GetI16(p + 18);
  GridXMax = GetI16(p + 20);
  GridYMax = GetI16(p + 22);
  GetChars(ClassifierName, p + 24);
  NorthMin = GetF64(p + 32);
  EastMin = GetF64(p + 40);
  NorthMax = GetF64(p + 48);
  EastMax = GetF64(p + 56);
  GetChars(MapName, p + 64);
  Year = GetU16(p + 72);
  Month = p[74];
  Day = p[75];
  std::memcpy(Extra76.data(), p + 76, 4);
  std::memcpy(Reserved80.data(), p + 80, 32);
  for (std::size_t i = 0; i < ClassTable.size(); ++i) {
    // Entries are packed five bytes apart, so entry 2 starts at 112 + 10 = 122 and its 16-bit
    // fields are unaligned.
    const std::uint8_t* r = p + kClassTableOffset + i * TClassRange::kSize;
    ClassTable[i].ClassIndex = r[0];
    ClassTable[i].First = GetU16(r + 1);
    ClassTable[i].Last = GetU16(r + 3);
  }
}

// The offsets must match those in DecodeFrom. Together the writes cover all 1392 bytes without a
// gap, which DecodeFrom needs because its image starts uninitialised.
void TMapHeader::Encode(std::uint8_t* p) const {
  std::memcpy(p, Creator.data(), 12);
  PutU16(p + 12, ObjectCount);
  PutU16(p + 14, Reserved14);
  PutI16(p + 16, GridXMin);
  PutI16(p + 18, GridYMin);
  PutI16(p + 20, GridXMax);
  PutI16(p + 22, GridYMax);
  std::memcpy(p + 24, ClassifierName.data(), 8);
  PutF64(p + 32, NorthMin);
  PutF64(p + 40, EastMin);
  PutF64(p + 48, NorthMax);
  PutF64(p + 56, EastMax);
  std::memcpy(p + 64, MapName.data(), 8);
  PutU16(p + 72, Year);
  p[74] = Month;
  p[75] = Day;
  std::memcpy(p + 76, Extra76.data(), 4);
  std::memcpy(p + 80, Reserved80.data(), 32);
  for (std::size_t i = 0; i < ClassTable.size(); ++i) {
    std::uint8_t* r = p + kClassTableOffset + i * TClassRange::kSize;
    r[0] = ClassTable[i].ClassIndex;
    PutU16(r + 1, ClassTable[i].First);
    PutU16(r + 3, ClassTable[i].Last);
  }
}

void TObjectEntry::Encode(std::uint8_t* p) const {
  // Offset 0x012345 is written as 01 45 23. Bits above the low 24 are lost, so the caller must
  // keep DataOffset below 1 << 24.
  p[0] = std::uint8_t(DataOffset >> 16);
  PutU16(p + 1, std::uint16_t(DataOffset));
  PutI16(p + 3, XMin);
  PutI16(p + 5, YMin);
  PutI16(p + 7, XMax);
  PutI16(p + 9, YMax);
  p[11] = ClassIndex;
  PutU16(p + 12, GeometrySize);
  PutU16(p + 14, KindAndAttrSize);
}

namespace {

TMapHeader MakeDefaultHeader() {
  TMapHeader h;
  auto put = [](auto& field, const char* text) {
    // Text is cut to the field and gets no terminator when it fills it, as the eight letters of
    // CLASSIFY do. Shorter text is followed by the zeros the field was initialised with.
    std::size_t n = std::min(field.size(), std::strlen(text));
    std::memcpy(field.data(), text, n);
  };
  put(h.Creator, "VORN Ltd.");
  h.ObjectCount = 0;
  // Minimum above maximum marks the bounds as empty. ValidateHeaderBounds refuses such a header
  // until real bounds are set.
  h.GridXMin = 32767;
  h.GridYMin = 32767;
  h.GridXMax = 0;
  h.GridYMax = 0;
  put(h.ClassifierName, "CLASSIFY");
  h.NorthMin = 1.0e8;
  h.EastMin = 1.0e8;
  h.NorthMax = -1.0e8;
  h.EastMax = -1.0e8;
  put(h.MapName, "new_map");
  h.Year = 1996;
  h.Month = 9;
  h.Day = 1;
  for (std::size_t i = 0; i < h.ClassTable.size(); ++i) h.ClassTable[i] = {std::uint8_t(i), 0, 0};
  return h;
}

}  // namespace

const TMapHeader& DefaultHeader() {
  // Built on the first call and shared from then on; a caller that wants to change it takes a
  // copy.
  static const TMapHeader header = MakeDefaultHeader();
  return header;
}

std::string ObjectFileName(const std::string& base, const std::string& code) { return base + ".A" + code; }
std::string DataFileName(const std::string& base, const std::string& code) { return base + ".B" + code; }

bool ClassRunRange(const TClassRange& run, int objectCount, int& first, int& last) {
  first = run.First;
  // With 10 objects, run 5..20 becomes 5..9, while run 12..20 gives last = 9 and is refused. With
  // no objects last is -1, so every run is refused. Both outputs are written even when the answer
  // is false.
  last = std::min<int>(run.Last, objectCount - 1);
  return first <= last;
}

int ClassTableLength(int classCount) { return std::clamp(classCount, 0, 256); }

namespace {
std::string RunName(int i) { return "серия " + std::to_string(i) + " таблицы классов"; }
std::string Span(int first, int last) {
  return first == last ? "объект " + std::to_string(first)
                       : "объекты " + std::to_string(first) + ".." + std::to_string(last);
}
}  // namespace

// Walks the runs in table order with one flag per object, so the earliest run to name an object
// keeps it. Entries beyond the class count are not looked at, and objects that only they name
// count as unnamed.
std::vector<TClassRange> ValidateClassRuns(const TMapHeader& header, int classCount, int objectCount,
                                           const std::string& file, std::vector<DamageReport>* reports,
                                           bool reportUnnamed) {
  std::vector<TClassRange> out;
  // A negative count would turn into a huge size in the vector below.
  objectCount = std::max(objectCount, 0);
  std::vector<std::uint8_t> named(std::size_t(objectCount), 0);
  auto report = [&](int i, const char* field, Damage d, std::string detail, Loss loss, int count) {
    if (reports) reports->push_back({file, RunName(i), field, d, std::move(detail), loss, count});
  };
  const int n = ClassTableLength(classCount);
  for (int i = 0; i < n; ++i) {
    const TClassRange& run = header.ClassTable[std::size_t(i)];
    if (run.First > run.Last) continue;  // an empty run
    if (run.First >= objectCount) {
      report(i, "First", Damage::PastEnd,
             Span(run.First, run.Last) + " при " + std::to_string(objectCount) +
                 " объектах карты; серия отброшена",
             Loss::Record, 1);
      continue;
    }
    const int last = std::min<int>(run.Last, objectCount - 1);
    if (run.Last > last)
      report(i, "Last", Damage::PastEnd,
             "серия до объекта " + std::to_string(run.Last) + " при " + std::to_string(objectCount) +
                 " объектах карты; урезана до объекта " + std::to_string(last),
             Loss::Record, 1);
    if (run.ClassIndex >= classCount) {
      int fresh = 0;
      // These objects are flagged although they are not drawn, so no later run can claim them and
      // the final count does not report them twice. The loss counts only newly flagged ones, since
      // the others belong to an earlier run.
      for (int k = run.First; k <= last; ++k)
        if (!named[std::size_t(k)]) {
          named[std::size_t(k)] = 1;
          ++fresh;
        }
      report(i, "ClassIndex", Damage::NoSuchClass,
             "класс " + std::to_string(run.ClassIndex) + " при " + std::to_string(classCount) + " классах; " +
                 Span(run.First, last) + " не рисуются",
             Loss::Object, fresh);
      continue;
    }
    int overlapped = 0;
    // Cuts the run into stretches nobody has named yet. If 4..5 are taken, run 0..9 yields 0..3
    // and 6..9 with overlapped = 2. The header has no increment because both paths through the
    // body advance k.
    for (int k = run.First; k <= last;) {
      if (named[std::size_t(k)]) {
        ++overlapped;
        ++k;
        continue;
      }
      const int start = k;
      while (k <= last && !named[std::size_t(k)]) named[std::size_t(k++)] = 1;
      out.push_back({run.ClassIndex, std::uint16_t(start), std::uint16_t(k - 1)});
    }
    if (overlapped)
      report(i, "First..Last", Damage::Overlap,
             Span(run.First, last) + ": " + std::to_string(overlapped) +
                 " из них уже названы прежними сериями; серия урезана",
             Loss::Record, 1);
  }
  if (reportUnnamed && reports) {
    // All unnamed objects share one report, which names the first of them and carries their
    // number.
    int unnamed = 0, firstUnnamed = -1;
    for (int k = 0; k < objectCount; ++k)
      if (!named[std::size_t(k)]) {
        if (firstUnnamed < 0) firstUnnamed = k;
        ++unnamed;
      }
    if (unnamed)
      reports->push_back({file,
                          "объект " + std::to_string(firstUnnamed),
                          {},
                          Damage::NotInRun,
                          CountWord(unnamed, "объект", "объекта", "объектов") + " карты не рисуются",
                          Loss::Object,
                          unnamed});
  }
  return out;
}

// The order of the checks matters: finite values first, then ascending ranges, then size, then
// grid step. The step divides by the grid extent, which the ascending check has already shown to
// be above zero.
void ValidateHeaderBounds(const TMapHeader& h, const std::string& file) {
  auto fail = [&](const char* field, Damage d, std::string detail) {
    throw DataError(DamageReport{file, "заголовок", field, d, std::move(detail), Loss::File, 1});
  };
  const struct {
    const char* name;
    double value;
  } bounds[] = {
      {"NorthMin", h.NorthMin}, {"EastMin", h.EastMin}, {"NorthMax", h.NorthMax}, {"EastMax", h.EastMax}};
  for (const auto& b : bounds) {
    if (!std::isfinite(b.value)) {
      char text[64];
      std::snprintf(text, sizeof text, "%g", b.value);
      fail(b.name, Damage::NotFinite, text);
    }
  }
  auto ascending = [&](const char* field, double lo, double hi) {
    // Equal ends fail too, so a range of zero width is refused. The 17 digits in the message keep
    // two nearly equal doubles distinguishable.
    if (!(lo < hi)) {
      char text[96];
      std::snprintf(text, sizeof text, "%.17g .. %.17g", lo, hi);
      fail(field, Damage::EmptyRange, text);
    }
  };
  ascending("NorthMin..NorthMax", h.NorthMin, h.NorthMax);
  ascending("EastMin..EastMax", h.EastMin, h.EastMax);
  ascending("GridXMin..GridXMax", h.GridXMin, h.GridXMax);
  ascending("GridYMin..GridYMax", h.GridYMin, h.GridYMax);
  // Finite is not enough: a view turns world metres into 16-bit pixels through doubles,
  // and beyond these a map is drawn blank or as one dot without a word.
  for (const auto& b : bounds) {
    if (std::fabs(b.value) > kMaxWorldCoordinate) {
      char text[96];
      std::snprintf(text, sizeof text, "%g м, дальше ±%g м", b.value, kMaxWorldCoordinate);
      fail(b.name, Damage::OutOfRange, text);
    }
  }
  auto unit = [&](const char* field, double lo, double hi, int gridLo, int gridHi) {
    // 10 m over 32767 grid units is about 0.0003 m per unit and is refused; 40 m over the same
    // grid is about 0.0012 and passes.
    const double step = (hi - lo) / (double(gridHi) - double(gridLo));
    if (step < kMinGridUnit) {
      char text[96];
      std::snprintf(text, sizeof text, "шаг сетки %g м, меньше %g м", step, kMinGridUnit);
      fail(field, Damage::OutOfRange, text);
    }
  };
  unit("NorthMin..NorthMax", h.NorthMin, h.NorthMax, h.GridYMin, h.GridYMax);
  unit("EastMin..EastMax", h.EastMin, h.EastMax, h.GridXMin, h.GridXMax);
}

namespace {
std::uint32_t ReservedU32(const TMapHeader& header, std::size_t at) {
  const auto& b = header.Reserved80;
  // Built by shifts, so the result does not depend on the host's byte order: 10 27 00 00 reads as
  // 10000. The offset may be at most 28 in the 32 reserved bytes.
  return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
         (std::uint32_t(b[at + 3]) << 24);
}
void SetReservedU32(TMapHeader& header, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) header.Reserved80[at + i] = std::uint8_t(value >> (8 * i));
}
}  // namespace

std::uint32_t StoredClosestScale(const TMapHeader& header) { return ReservedU32(header, 0); }

std::uint32_t ClosestScale(const TMapHeader& header) {
  const std::uint32_t n = StoredClosestScale(header);
  // A stored 50 comes back as 0, the same as a field never set; StoredClosestScale tells the two
  // apart.
  return n >= kMinClosestScale && n <= kMaxClosestScale ? n : 0;
}

void SetClosestScale(TMapHeader& header, std::uint32_t denominator) {
  // Stored without a range check, so a value outside the limits is kept in the header but reads
  // back as 0 through ClosestScale.
  SetReservedU32(header, 0, denominator);
}

// Lo 0 is allowed only together with Hi 0: the pair 0..5 is not Always and fails Lo >= 1.
bool TSheetScaleRange::Valid() const { return Always() || (Lo >= 1 && Lo <= Hi && Hi <= kMaxSheetScale); }

TSheetScaleRange SheetScaleRange(const TMapHeader& header) {
  return {ReservedU32(header, 4), ReservedU32(header, 8)};
}

void SetSheetScaleRange(TMapHeader& header, TSheetScaleRange range) {
  // Written as given; an invalid range is only caught when ValidateSheetScaleRange is run on the
  // header.
  SetReservedU32(header, 4, range.Lo);
  SetReservedU32(header, 8, range.Hi);
}

void ValidateSheetScaleRange(const TMapHeader& header, const std::string& file) {
  const TSheetScaleRange range = SheetScaleRange(header);
  if (range.Valid()) return;
  throw DataError(
      DamageReport{file, "заголовок", "ScaleLo..ScaleHi", Damage::OutOfRange,
                   "масштабы 1:" + std::to_string(range.Lo) + " .. 1:" + std::to_string(range.Hi) +
                       "; допустимо 0 .. 0 (всегда) или 1 <= Lo <= Hi <= " + std::to_string(kMaxSheetScale),
                   Loss::File, 1});
}

double ClosestViewExtent(std::uint32_t closestScale) {
  // 25000 gives 12500 m. Pass the result of ClosestScale, because an implausible raw value is
  // halved like any other.
  return closestScale == 0 ? 7500.0 : double(closestScale) / 2;
}

}  // namespace qx
