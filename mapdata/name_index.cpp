#include "mapdata/name_index.h"

#include <cstring>

#include "classifier/binary_io.h"
#include "mapdata/data_set.h"
#include "mapdata/name_fold.h"

namespace qx {
namespace {

constexpr char kMagic[8] = {'Q', 'X', 'N', 'A', 'M', 'E', 'S', '\0'};
// A label point's two words when the entry has none: no map lies there.
constexpr std::int32_t kNoLabel = INT32_MIN;

std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::int32_t GetI32(const std::uint8_t* p) { return std::int32_t(GetU32(p)); }

void PutU32(ByteWriter& w, std::uint32_t v) {
  w.u16(std::uint16_t(v));
  w.u16(std::uint16_t(v >> 16));
}

bool SheetCodeOk(std::string_view code) {
  return code == kMainMapCode || IsDetailSheetCode(std::string(code));
}

struct Names {
  const char* word;
  bool settlement, division;
};
constexpr Names kKinds[] = {
    {"объект", false, false},       {"столица", true, false}, {"город", true, false},
    {"город", true, false},         {"посёлок", true, false}, {"деревня", true, false},
    {"район", true, false},         {"улица", false, false},  {"дорога", false, false},
    {"дорожка", false, false},      {"река", false, false},   {"ручей", false, false},
    {"канал", false, false},        {"озеро", false, false},  {"водохранилище", false, false},
    {"пруд", false, false},         {"море", false, false},   {"вершина", false, false},
    {"муниципалитет", false, true}, {"область", false, true}, {"железная дорога", false, false},
    {"станция", false, false},      {"здание", false, false}, {"местность", false, false},
    {"страна", false, true},
};

struct ClassKind {
  const char* prefix;
  TNameKind kind;
  std::uint16_t rank;
};
// Longest prefix first where they overlap.
constexpr ClassKind kClassKinds[] = {
    {"4101", TNameKind::Capital, 0},
    {"4102", TNameKind::Town, 1},
    {"4100", TNameKind::City, 0},
    {"4110", TNameKind::Town, 1},
    {"4120", TNameKind::Village, 2},
    {"4210", TNameKind::Village, 3},
    {"4220", TNameKind::Hamlet, 4},
    {"4230", TNameKind::Quarter, 5},
    {"6110", TNameKind::Road, 9},
    {"6115", TNameKind::Road, 9},
    {"612", TNameKind::Road, 9},
    {"613", TNameKind::Road, 9},
    {"614", TNameKind::Road, 9},
    {"615", TNameKind::Road, 9},
    {"616", TNameKind::Path, 9},
    {"617", TNameKind::Street, 9},
    {"6181", TNameKind::Street, 9},
    {"6182", TNameKind::Path, 9},
    {"3141", TNameKind::Stream, 9},
    {"3142", TNameKind::River, 9},
    {"31432", TNameKind::Sea, 9},
    {"3143", TNameKind::River, 9},
    {"3144", TNameKind::River, 9},
    {"3145", TNameKind::River, 9},
    {"3146", TNameKind::Canal, 9},
    {"3112", TNameKind::Lake, 9},
    {"31131", TNameKind::Reservoir, 9},
    {"31132", TNameKind::Pond, 9},
    {"9131", TNameKind::Stream, 9},
    {"9132", TNameKind::Lake, 9},
    {"913", TNameKind::River, 9},
    {"911", TNameKind::Sea, 9},
    {"112", TNameKind::Peak, 9},
    {"914", TNameKind::Peak, 9},
    {"9151", TNameKind::Municipality, 9},
    {"915", TNameKind::Region, 9},
    {"823", TNameKind::Municipality, 9},
    {"822", TNameKind::Region, 9},
    {"821", TNameKind::Count, 9},
    {"820", TNameKind::Country, 9},
    {"511", TNameKind::Railway, 9},
    {"512", TNameKind::Railway, 9},
    {"513", TNameKind::Station, 9},
    {"44", TNameKind::Building, 9},
    {"43", TNameKind::Building, 9},
    {"316", TNameKind::Building, 9},
    {"7", TNameKind::Area, 9},
    {"313", TNameKind::Area, 9},
};

const ClassKind* KindOf(std::string_view code) {
  const ClassKind* best = nullptr;
  for (const ClassKind& k : kClassKinds) {
    const std::string_view p(k.prefix);
    if (code.substr(0, p.size()) == p && (!best || p.size() > std::string_view(best->prefix).size()))
      best = &k;
  }
  return best;
}
static_assert(std::size(kKinds) == std::size_t(TNameKind::Count));

}  // namespace

const char* NameKindWord(TNameKind kind) {
  return std::size_t(kind) < std::size(kKinds) ? kKinds[std::size_t(kind)].word : kKinds[0].word;
}
bool IsSettlementKind(TNameKind kind) {
  return std::size_t(kind) < std::size(kKinds) && kKinds[std::size_t(kind)].settlement;
}
bool IsDivisionKind(TNameKind kind) {
  return std::size_t(kind) < std::size(kKinds) && kKinds[std::size_t(kind)].division;
}

TNameKind NameKindOfClass(std::string_view code) {
  const ClassKind* k = KindOf(code);
  return k ? k->kind : TNameKind::Other;
}

std::uint16_t SettlementRankOfClass(std::string_view code) {
  const ClassKind* k = KindOf(code);
  return k ? k->rank : 9;
}

std::uint32_t ClassCodeNumber(std::string_view code) {
  std::uint32_t n = 0;
  for (char c : code.substr(0, 8)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + std::uint32_t(c - '0');
  }
  return n;
}

std::string NameRecordLabel(std::size_t entry) { return "запись " + std::to_string(entry); }

void WriteNameIndex(const std::string& path, const std::vector<TNameRecord>& records) {
  std::string text;
  std::size_t pieces = 0;
  ByteWriter entries;
  for (const TNameRecord& r : records) {
    const std::string key = FoldName(r.Name);
    if (r.Name.size() > kMaxIndexedNameBytes || key.size() > kMaxIndexedNameBytes)
      throw DataError(path, "имя длиннее " + std::to_string(kMaxIndexedNameBytes) + " байт: " + r.Name);
    PutU32(entries, std::uint32_t(text.size()));
    entries.u16(std::uint16_t(r.Name.size()));
    entries.u16(std::uint16_t(key.size()));
    text += r.Name;
    PutU32(entries, std::uint32_t(text.size()));
    text += key;
    PutU32(entries, r.ClassCode);
    entries.u16(std::uint16_t(r.Kind));
    entries.u16(r.Rank);
    PutU32(entries, std::uint32_t(r.Place));
    PutU32(entries, std::uint32_t(pieces));
    PutU32(entries, std::uint32_t(r.Pieces.size()));
    for (std::int32_t v : {r.Bounds.East0, r.Bounds.North0, r.Bounds.East1, r.Bounds.North1})
      PutU32(entries, std::uint32_t(v));
    for (std::int32_t v : {r.Label.East, r.Label.North})
      PutU32(entries, std::uint32_t(r.Label.Known ? v : kNoLabel));
    pieces += r.Pieces.size();
  }
  ByteWriter out;
  out.bytes(kMagic, sizeof kMagic);
  PutU32(out, kNameIndexVersion);
  PutU32(out, std::uint32_t(records.size()));
  PutU32(out, std::uint32_t(pieces));
  PutU32(out, std::uint32_t(text.size()));
  out.zeros(8);
  out.bytes(entries.data().data(), entries.size());
  for (const TNameRecord& r : records)
    for (const TNamePiece& p : r.Pieces) {
      out.bytes(p.Sheet, 2);
      out.u16(0);
      PutU32(out, p.Object);
    }
  out.bytes(text.data(), text.size());
  WriteWholeFile(path, out.data());
}

namespace {

struct EntryDamage {
  std::string field;  // empty: none
  Damage damage = Damage::Other;
  std::string detail;
};

// Entry k of the entry table at q, checked against the counts and the text block;
// withLabel: the entry holds a label point.
TNameIndex::Entry DecodeEntry(const std::uint8_t* q, std::size_t k, std::uint64_t entries,
                              std::uint64_t pieces, std::string_view text, bool withLabel,
                              EntryDamage& damage) {
  TNameIndex::Entry r;
  r.NameOffset = GetU32(q);
  r.NameLength = GetU16(q + 4);
  r.KeyLength = GetU16(q + 6);
  r.KeyOffset = GetU32(q + 8);
  r.ClassCode = GetU32(q + 12);
  const std::uint16_t kind = GetU16(q + 16);
  r.Rank = GetU16(q + 18);
  r.Place = GetI32(q + 20);
  r.FirstPiece = GetU32(q + 24);
  r.PieceCount = GetU32(q + 28);
  r.Bounds = {GetI32(q + 32), GetI32(q + 36), GetI32(q + 40), GetI32(q + 44)};
  const std::int32_t labelEast = withLabel ? GetI32(q + 48) : kNoLabel;
  const std::int32_t labelNorth = withLabel ? GetI32(q + 52) : kNoLabel;
  auto fail = [&](const char* field, Damage d, std::string detail) {
    damage = {field, d, std::move(detail)};
    return r;
  };
  if (std::uint64_t(r.NameOffset) + r.NameLength > text.size())
    return fail("name", Damage::PastEnd, "текст " + std::to_string(r.NameOffset));
  if (std::uint64_t(r.KeyOffset) + r.KeyLength > text.size())
    return fail("key", Damage::PastEnd, "текст " + std::to_string(r.KeyOffset));
  const std::string_view name = text.substr(r.NameOffset, r.NameLength);
  if (name.empty() || !IsNameUtf8(name)) return fail("name", Damage::Other, "имя не в UTF-8");
  if (FoldName(name) != text.substr(r.KeyOffset, r.KeyLength))
    return fail("key", Damage::Other, "ключ поиска не от этого имени");
  if (kind >= std::uint16_t(TNameKind::Count)) return fail("kind", Damage::OutOfRange, std::to_string(kind));
  r.Kind = TNameKind(kind);
  if (r.Place < -1 || r.Place >= std::int64_t(entries) || r.Place == std::int64_t(k))
    return fail("place", Damage::OutOfRange, std::to_string(r.Place));
  if (std::uint64_t(r.FirstPiece) + r.PieceCount > pieces)
    return fail("pieces", Damage::OutOfRange,
                std::to_string(r.FirstPiece) + "+" + std::to_string(r.PieceCount));
  if (r.Bounds.East0 > r.Bounds.East1 || r.Bounds.North0 > r.Bounds.North1)
    return fail("bounds", Damage::EmptyRange, {});
  if ((labelEast == kNoLabel) != (labelNorth == kNoLabel))
    return fail("label", Damage::Other, "точка подписи без второй координаты");
  if (labelEast != kNoLabel) r.Label = {true, labelEast, labelNorth};
  return r;
}

}  // namespace

bool TNameIndex::Refuse(DamageReport report, std::vector<DamageReport>& reports) {
  reports.push_back(std::move(report));
  const std::string path = path_;
  *this = TNameIndex();
  path_ = path;
  return false;
}

TNameIndex TNameIndex::Read(const std::string& path, std::vector<DamageReport>& reports) {
  std::vector<std::uint8_t> bytes;
  try {
    if (!TryReadWholeFile(path, bytes, kMaxNameIndexBytes)) {
      TNameIndex none;
      none.path_ = path;
      return none;
    }
  } catch (const DataError& e) {
    DamageReport r = e.report();
    r.loss = Loss::File;
    reports.push_back(r);
    TNameIndex none;
    none.path_ = path;
    return none;
  }
  return Parse(bytes, path, reports);
}

TNameIndex TNameIndex::Parse(std::span<const std::uint8_t> bytes, const std::string& path,
                             std::vector<DamageReport>& reports) {
  TNameIndex x;
  x.path_ = path;
  auto refuse = [&](std::string record, std::string field, Damage d, std::string detail) {
    x.Refuse({path, std::move(record), std::move(field), d, std::move(detail), Loss::File, 1}, reports);
    return std::move(x);
  };
  if (bytes.size() < kNameIndexHeaderBytes)
    return refuse("заголовок", {}, Damage::Truncated, std::to_string(bytes.size()) + " байт");
  const std::uint8_t* h = bytes.data();
  if (std::memcmp(h, kMagic, sizeof kMagic) != 0)
    return refuse("заголовок", "magic", Damage::Other, "это не указатель имён");
  const std::uint32_t version = GetU32(h + 8);
  if (version != 1 && version != kNameIndexVersion)
    return refuse("заголовок", "version", Damage::OutOfRange, "версия " + std::to_string(version));
  const bool withLabels = version >= 2;
  const std::uint64_t entryBytes = withLabels ? kNameEntryBytes : kNameEntryBytesV1;
  const std::uint64_t entries = GetU32(h + 12), pieces = GetU32(h + 16), textBytes = GetU32(h + 20);
  const std::uint64_t expected =
      kNameIndexHeaderBytes + entries * entryBytes + pieces * kNamePieceBytes + textBytes;
  if (expected != bytes.size())
    return refuse("заголовок", "counts", expected > bytes.size() ? Damage::Truncated : Damage::Other,
                  std::to_string(entries) + " записей, " + std::to_string(pieces) + " частей, " +
                      std::to_string(textBytes) + " байт текста: нужно " + std::to_string(expected) +
                      " байт, в файле " + std::to_string(bytes.size()));
  const std::uint8_t* e = h + kNameIndexHeaderBytes;
  const std::uint8_t* p = e + entries * entryBytes;
  const std::uint8_t* t = p + pieces * kNamePieceBytes;
  x.text_.assign(reinterpret_cast<const char*>(t), std::size_t(textBytes));
  x.pieces_.resize(std::size_t(pieces));
  for (std::size_t k = 0; k < pieces; ++k) {
    const std::uint8_t* q = p + k * kNamePieceBytes;
    TNamePiece& piece = x.pieces_[k];
    std::memcpy(piece.Sheet, q, 2);
    piece.Object = GetU32(q + 4);
    if (!SheetCodeOk(piece.Code()))
      return refuse("часть " + std::to_string(k), "sheet", Damage::OutOfRange, "не код листа");
  }
  x.entries_.resize(std::size_t(entries));
  for (std::size_t k = 0; k < entries; ++k) {
    EntryDamage damage;
    x.entries_[k] = DecodeEntry(e + k * entryBytes, k, entries, pieces, x.text_, withLabels, damage);
    if (!damage.field.empty())
      return refuse(NameRecordLabel(k), damage.field, damage.damage, std::move(damage.detail));
  }
  return x;
}

}  // namespace qx

#include "mapdata/load_check_sheets.h"
#include "mapdata/map_header.h"

namespace qx {

TNameIndex LoadNameIndex(const std::string& base, const TMapHeader& main, int mainObjects,
                         const std::vector<TDetailSheet>& sheets, std::vector<DamageReport>& reports) {
  TNameIndex index = TNameIndex::Read(base + kNameIndexExtension, reports);
  if (index.Empty()) return index;
  const double world[4] = {main.EastMin, main.NorthMin, main.EastMax, main.NorthMax};
  index.CheckAgainstMaps(
      [&](std::string_view code) -> long long {
        if (code == kMainMapCode) return mainObjects;
        for (const TDetailSheet& s : sheets)
          if (s.code == code) return s.header.ObjectCount;
        return -1;
      },
      world, reports);
  return index;
}

}  // namespace qx
