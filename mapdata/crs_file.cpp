#include "mapdata/crs_file.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "classifier/binary_io.h"
#include "classifier/data_error.h"

namespace qx {
namespace {

constexpr std::string_view kEpsgPrefix = "EPSG:";
// The WKT keywords of a projected system (WKT 2, its long form, WKT 1).
constexpr std::string_view kWktKeywords[] = {"PROJCRS[", "PROJECTEDCRS[", "PROJCS["};

DataError LineDamage(const std::string& path, int line, const std::string& detail) {
  return DataError(
      DamageReport{path, "строка " + std::to_string(line), {}, Damage::Other, detail, Loss::File, 1});
}

// An EPSG code: 1 to 9 digits without a leading zero.
bool ParseEpsg(std::string_view digits, int& code) {
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return false;
  code = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    code = code * 10 + (c - '0');
  }
  return true;
}

// A WKT whose brackets pair up outside its quoted texts ("" inside a text is a quote)
// and that ends where its outermost bracket closes.
bool WellFormedWkt(std::string_view wkt) {
  bool known = false;
  for (std::string_view k : kWktKeywords) known = known || wkt.starts_with(k);
  if (!known) return false;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < wkt.size(); ++i) {
    const char c = wkt[i];
    if (quoted) {
      if (c == '"') quoted = false;  // a doubled quote closes and opens again
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == '[' || c == '(') {
      ++depth;
    } else if (c == ']' || c == ')') {
      if (--depth < 0) return false;
      if (depth == 0 && i + 1 != wkt.size()) return false;
    }
  }
  return !quoted && depth == 0;
}

}  // namespace

std::optional<TCrsDefinition> ReadCrsFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!TryReadWholeFile(path, bytes, kMaxCrsFileBytes)) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  TCrsDefinition crs;
  bool epsgSeen = false, wktSeen = false;
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    for (char c : line)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
        throw LineDamage(path, number, "управляющий символ в тексте системы координат");
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) continue;
    if (line.starts_with(kEpsgPrefix)) {
      if (epsgSeen) throw LineDamage(path, number, "код EPSG указан дважды");
      if (!ParseEpsg(line.substr(kEpsgPrefix.size()), crs.Epsg))
        throw LineDamage(path, number, "код EPSG не число от 1 до 999999999: «" + std::string(line) + "»");
      epsgSeen = true;
    } else if (line.front() >= 'A' && line.front() <= 'Z' && line.find('[') != std::string_view::npos) {
      if (wktSeen) throw LineDamage(path, number, "WKT указан дважды");
      if (!WellFormedWkt(line))
        throw LineDamage(path, number, "WKT не проекции или с непарными скобками и кавычками");
      crs.Wkt = std::string(line);
      wktSeen = true;
    } else {
      throw LineDamage(path, number,
                       "строка не «EPSG:код» и не WKT: «" + std::string(line.substr(0, 40)) + "»");
    }
  }
  if (crs.Empty())
    throw DataError(DamageReport{path, {}, {}, Damage::Other, "нет ни кода EPSG, ни WKT", Loss::File, 1});
  return crs;
}

std::string CrsFileText(const TCrsDefinition& crs) {
  std::string text;
  if (crs.Epsg > 0) text += std::string(kEpsgPrefix) + std::to_string(crs.Epsg) + "\n";
  if (!crs.Wkt.empty()) text += crs.Wkt + "\n";
  return text;
}

void WriteCrsFile(const std::string& path, const TCrsDefinition& crs) {
  const std::string text = CrsFileText(crs);
  WriteWholeFile(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace qx
