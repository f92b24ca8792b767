#include "classifier/class_bases.h"

#include <algorithm>

namespace qx {

namespace {

constexpr std::size_t kKeyChars = 9;  // eight code digits and the kind

bool ReadKey(std::string_view key, std::string& code, std::uint8_t& kind) {
  if (key.size() != kKeyChars) return false;
  if (!std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  kind = std::uint8_t(key[8] - '0');
  if (kind < 1 || kind > 4) return false;
  code.assign(key.substr(0, 8));
  return true;
}

}  // namespace

std::string FormatClassBases(const std::vector<TClassBaseLink>& links) {
  std::string out;
  for (const TClassBaseLink& l : links) {
    out += l.code + char('0' + l.kind) + ' ' + l.baseCode + char('0' + l.baseKind);
    out += "\r\n";
  }
  return out;
}

std::vector<TClassBaseLink> ParseClassBases(std::string_view text, const std::string& file,
                                            std::vector<DamageReport>& reports) {
  std::vector<TClassBaseLink> links;
  int lineNo = 0, bad = 0, firstBad = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    TClassBaseLink l;
    const bool ok = line.size() == 2 * kKeyChars + 1 && line[kKeyChars] == ' ' &&
                    ReadKey(line.substr(0, kKeyChars), l.code, l.kind) &&
                    ReadKey(line.substr(kKeyChars + 1), l.baseCode, l.baseKind) &&
                    (l.code != l.baseCode || l.kind != l.baseKind);
    if (!ok) {
      if (bad++ == 0) firstBad = lineNo;
      continue;
    }
    links.push_back(std::move(l));
  }
  if (bad)
    reports.push_back({file,
                       "строка " + std::to_string(firstBad),
                       {},
                       Damage::Other,
                       "не пара «класс база» из кодов и видов класса, строка не читается" +
                           (bad > 1 ? "; таких строк " + std::to_string(bad) : std::string()),
                       Loss::Record,
                       bad});
  return links;
}

}  // namespace qx
