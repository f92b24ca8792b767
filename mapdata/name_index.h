// The name index of a data set (data/qx.nam): every named object of the maps with its
// name as the source spells it (UTF-8), its search key (FoldName), what it is, the
// sheet and object of each of its pieces, its bounds in world metres and the
// settlement or division it lies in, and where its caption goes when the source marks
// the spot (a settlement's place node). A file of its own beside the maps, which readers
// that do not know it pass over; the viewer works without it.
//
// Layout (little-endian): a header of 32 bytes ("QXNAMES\0", version, entry count,
// piece count, text bytes, 8 reserved), then the entries of 56 bytes (48 in version 1,
// which has no label points), the pieces of 8 bytes and the texts; the file ends there.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "classifier/data_error.h"

namespace qx {

inline constexpr char kNameIndexExtension[] = ".nam";
inline constexpr std::uint32_t kNameIndexVersion = 2;
inline constexpr std::size_t kNameIndexHeaderBytes = 32;
inline constexpr std::size_t kNameEntryBytes = 56;
// The first files had no label points and shorter entries; they are still read.
inline constexpr std::size_t kNameEntryBytesV1 = 48;
inline constexpr std::size_t kNamePieceBytes = 8;
// Far more than a country's names (a million names take about 90 MB).
inline constexpr std::uint64_t kMaxNameIndexBytes = std::uint64_t(1) << 30;
inline constexpr std::size_t kMaxIndexedNameBytes = 255;

// What a named object is, as the search tells it. Settlements are ranked by size.
enum class TNameKind : std::uint16_t {
  Other,
  Capital,
  City,
  Town,
  Village,
  Hamlet,
  Quarter,
  Street,
  Road,
  Path,
  River,
  Stream,
  Canal,
  Lake,
  Reservoir,
  Pond,
  Sea,
  Peak,
  Municipality,
  Region,
  Railway,
  Station,
  Building,
  Area,
  Country,
  Count
};

// The word the search shows for a kind ("улица", "река"), UTF-8.
const char* NameKindWord(TNameKind kind);
bool IsSettlementKind(TNameKind kind);
bool IsDivisionKind(TNameKind kind);
// What an object of the class of this code is (the eight digits of the classifiers'
// codes: 41... towns, 617... streets, 3144... rivers ...); Other for a class the
// table does not know. A few classes are never indexed (borders): Count.
TNameKind NameKindOfClass(std::string_view code);
// A settlement class's size: 0 for the largest; 9 for what the table does not rank.
std::uint16_t SettlementRankOfClass(std::string_view code);
// The eight digits as a number, 0 when code is none.
std::uint32_t ClassCodeNumber(std::string_view code);

// One piece of a named object: object Object of the sheet of code Sheet ("()" the
// main map, two characters a detail sheet).
struct TNamePiece {
  char Sheet[2] = {'(', ')'};
  std::uint32_t Object = 0;
  std::string_view Code() const { return {Sheet, 2}; }
};

// Bounds in world metres, east and north, whole metres around the object.
struct TNameBounds {
  std::int32_t East0 = 0, North0 = 0, East1 = 0, North1 = 0;
};

// Where an object's caption goes, in whole world metres; Known false where the source
// marks no spot (the caption then goes where the object's shape puts it).
struct TNameLabelPoint {
  bool Known = false;
  std::int32_t East = 0, North = 0;
};

// An entry as the writer is given it.
struct TNameRecord {
  std::string Name;  // UTF-8 as the source spells it
  TNameKind Kind = TNameKind::Other;
  std::uint32_t ClassCode = 0;  // the class's eight digits as a number
  std::uint16_t Rank = 0;       // settlements: 0 for the largest, growing with smaller ones
  std::int32_t Place = -1;      // the entry of the settlement or division it lies in
  TNameBounds Bounds;
  TNameLabelPoint Label;
  // None for an object too small for the map at any scale: it is found by its place only.
  std::vector<TNamePiece> Pieces;
};

// Writes the records (their keys folded here); throws DataError when it cannot.
void WriteNameIndex(const std::string& path, const std::vector<TNameRecord>& records);

// The index as read: flat arrays over one text block.
class TNameIndex {
public:
  struct Entry {
    std::uint32_t NameOffset = 0, KeyOffset = 0;
    std::uint16_t NameLength = 0, KeyLength = 0;
    std::uint32_t ClassCode = 0;
    TNameKind Kind = TNameKind::Other;
    std::uint16_t Rank = 0;
    std::int32_t Place = -1;
    std::uint32_t FirstPiece = 0, PieceCount = 0;
    TNameBounds Bounds;
    TNameLabelPoint Label;
  };

  // Reads and checks path: a missing file gives an empty index and no report; any
  // damage gives an empty index and the report of the first damaged record (file, record,
  // field and what is wrong), so that nothing of a damaged index is offered.
  static TNameIndex Read(const std::string& path, std::vector<DamageReport>& reports);
  // The same over bytes in memory (for the fuzzer); path names them in the reports.
  static TNameIndex Parse(std::span<const std::uint8_t> bytes, const std::string& path,
                          std::vector<DamageReport>& reports);

  std::size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  const Entry& At(std::size_t i) const { return entries_[i]; }
  std::string_view Name(std::size_t i) const {
    return std::string_view(text_).substr(entries_[i].NameOffset, entries_[i].NameLength);
  }
  std::string_view Key(std::size_t i) const {
    return std::string_view(text_).substr(entries_[i].KeyOffset, entries_[i].KeyLength);
  }
  std::span<const TNamePiece> Pieces(std::size_t i) const {
    return std::span<const TNamePiece>(pieces_).subspan(entries_[i].FirstPiece, entries_[i].PieceCount);
  }
  std::size_t PieceCount() const { return pieces_.size(); }
  // Every name and key, one after the other.
  std::string_view Text() const { return text_; }
  const std::string& Path() const { return path_; }
  void Clear() { *this = TNameIndex(); }

  // Leaves the index empty and reports the first piece whose object a sheet lacks
  // (objectsOf: the objects of the sheet of a code, -1 for no such sheet) or the first
  // entry whose bounds or label point lie far off the map's (world: east0, north0,
  // east1, north1).
  // Returns false then.
  template <typename ObjectsOf>
  bool CheckAgainstMaps(ObjectsOf objectsOf, const double (&world)[4], std::vector<DamageReport>& reports);

private:
  bool Refuse(DamageReport report, std::vector<DamageReport>& reports);

  std::string path_;
  std::string text_;
  std::vector<Entry> entries_;
  std::vector<TNamePiece> pieces_;
};

// Damage phrases shared by the reader and the checks against the maps.
std::string NameRecordLabel(std::size_t entry);

template <typename ObjectsOf>
bool TNameIndex::CheckAgainstMaps(ObjectsOf objectsOf, const double (&world)[4],
                                  std::vector<DamageReport>& reports) {
  // A box more than its own size off the map is no place of this map.
  const double w = world[2] - world[0], h = world[3] - world[1];
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const TNameBounds& b = entries_[i].Bounds;
    if (b.East1 < world[0] - w || b.East0 > world[2] + w || b.North1 < world[1] - h ||
        b.North0 > world[3] + h)
      return Refuse({path_, NameRecordLabel(i), "bounds", Damage::OutOfRange,
                     "границы вне карты: " + std::to_string(b.East0) + "," + std::to_string(b.North0) + ".." +
                         std::to_string(b.East1) + "," + std::to_string(b.North1),
                     Loss::File, 1},
                    reports);
    if (const TNameLabelPoint& l = entries_[i].Label;
        l.Known &&
        (l.East < world[0] - w || l.East > world[2] + w || l.North < world[1] - h || l.North > world[3] + h))
      return Refuse({path_, NameRecordLabel(i), "label", Damage::OutOfRange,
                     "точка подписи вне карты: " + std::to_string(l.East) + "," + std::to_string(l.North),
                     Loss::File, 1},
                    reports);
    for (const TNamePiece& p : Pieces(i)) {
      const long long objects = objectsOf(p.Code());
      if (objects < 0)
        return Refuse({path_, NameRecordLabel(i), "sheet", Damage::OutOfRange,
                       "нет листа " + std::string(p.Code()), Loss::File, 1},
                      reports);
      if (p.Object >= std::uint64_t(objects))
        return Refuse({path_, NameRecordLabel(i), "object", Damage::OutOfRange,
                       "нет объекта " + std::to_string(p.Object) + " на листе " + std::string(p.Code()) +
                           " (объектов " + std::to_string(objects) + ")",
                       Loss::File, 1},
                      reports);
    }
  }
  return true;
}

}  // namespace qx

namespace qx {

struct TMapHeader;
struct TDetailSheet;

// The name index beside the maps at base ("dir/data/qx"), read and checked against the
// main map (its header) and the detail sheets kept: none and no report when the set has
// none; empty and the report of the damage when it cannot be used.
TNameIndex LoadNameIndex(const std::string& base, const TMapHeader& main, int mainObjects,
                         const std::vector<TDetailSheet>& sheets, std::vector<DamageReport>& reports);

}  // namespace qx
