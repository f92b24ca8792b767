/*
 * Converts between CP1251 bytes and QString, one code unit to one byte. Both directions share one
 * set of tables, filled on first use by passing every byte value through Cp1251ToUtf8: decoding
 * indexes an array by byte, encoding searches a list sorted by code unit.
 */
#include "platform/text.h"

#include "classifier/cp1251.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace qx {
namespace {

struct Tables {
  std::array<char16_t, 256> toUnicode{};
  // (code unit, byte) for the bytes 0x80..0xFF, sorted by code unit.
  std::vector<std::pair<char16_t, char>> fromUnicode;

  Tables() {
    for (int b = 0; b < 256; ++b) {
      const char byte = char(b);
      const QString s = QString::fromUtf8(Cp1251ToUtf8(std::string_view(&byte, 1)));
      toUnicode[b] = s.isEmpty() ? u'\uFFFD' : char16_t(s.at(0).unicode());
      // Bytes without a character stay out of the reverse list, so U+FFFD in a text encodes as
      // '?'.
      if (b >= 0x80 && toUnicode[b] != u'\uFFFD') fromUnicode.emplace_back(toUnicode[b], byte);
    }
    std::sort(fromUnicode.begin(), fromUnicode.end());
  }
};

const Tables& Table() {
  static const Tables tables;
  return tables;
}

}  // namespace

void FromCp1251(std::string_view bytes, QString& out) {
  const auto& t = Table().toUnicode;
  out.resize(qsizetype(bytes.size()));
  QChar* d = out.data();
  // char may be signed; without the cast, bytes from 0x80 up could index before the table.
  for (std::size_t i = 0; i < bytes.size(); ++i) d[i] = QChar(t[std::uint8_t(bytes[i])]);
}

QString FromCp1251(std::string_view bytes) {
  QString s;
  FromCp1251(bytes, s);
  return s;
}

std::string ToCp1251(const QString& text) {
  const auto& from = Table().fromUnicode;
  std::string out;
  out.reserve(std::size_t(text.size()));
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u < 0x80) {
      out.push_back(char(u));
      continue;
    }
    auto it = std::lower_bound(from.begin(), from.end(), std::pair<char16_t, char>(u, char(-128)),
                               [](const auto& a, const auto& b) { return a.first < b.first; });
    out.push_back(it != from.end() && it->first == u ? it->second : '?');
  }
  return out;
}

}  // namespace qx
