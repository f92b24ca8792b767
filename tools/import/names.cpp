#include "tools/import/names.h"

#include <QHash>
#include <QString>

#include "classifier/cp1251.h"

namespace qx::import {
namespace {

// Code page 1251 byte of each character it holds above ASCII.
const QHash<char32_t, char>& HighBytes() {
  static const QHash<char32_t, char> table = [] {
    QHash<char32_t, char> t;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const std::string one(1, char(b));
      const QString s = QString::fromStdString(Cp1251ToUtf8(one));
      const QList<uint> ucs = s.toUcs4();
      if (ucs.size() == 1 && ucs[0] != 0xFFFD) t.insert(char32_t(ucs[0]), char(b));
    }
    return t;
  }();
  return table;
}

// Letters that do not decompose into a base letter and accents.
const char* SpeltOut(char32_t c) {
  switch (c) {
    case U'ß': return "ss";
    case U'Ł': return "L";
    case U'ł': return "l";
    case U'Đ': return "D";
    case U'đ': return "d";
    case U'Ø': return "O";
    case U'ø': return "o";
    case U'Æ': return "AE";
    case U'æ': return "ae";
    case U'Œ': return "OE";
    case U'œ': return "oe";
    case U'Þ': return "Th";
    case U'þ': return "th";
    case U'ı': return "i";
    case U'Ə': return "A";
    case U'ə': return "a";
    case U'Ң': return "Н";
    case U'ң': return "н";
    case U'Ғ': return "Г";
    case U'ғ': return "г";
    case U'Қ': return "К";
    case U'қ': return "к";
    case U'Ә': return "А";
    case U'ә': return "а";
    case U'Ө': return "О";
    case U'ө': return "о";
    case U'Ү': return "У";
    case U'ү': return "у";
    case U'Ұ': return "У";
    case U'ұ': return "у";
    case U'Һ': return "Х";
    case U'һ': return "х";
    default: return nullptr;
  }
}

bool Encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += char(c);
    return true;
  }
  const auto& t = HighBytes();
  const auto it = t.find(c);
  if (it == t.end()) return false;
  out += it.value();
  return true;
}

}  // namespace

std::string ToCp1251(const std::string& utf8, TextTally* tally) {
  const QList<uint> chars = QString::fromStdString(utf8).toUcs4();
  std::string out;
  out.reserve(std::size_t(chars.size()));
  bool translit = false, replaced = false;
  for (uint u : chars) {
    const char32_t c = char32_t(u);
    if (c < 0x20) {
      out += ' ';  // a line break or tab inside a name
      continue;
    }
    if (Encode(c, out)) continue;
    if (const char* s = SpeltOut(c)) {
      // Spelt-out forms are UTF-8 themselves (Cyrillic ones among them).
      for (uint v : QString::fromUtf8(s).toUcs4()) Encode(char32_t(v), out);
      translit = true;
      continue;
    }
    // A letter with accents: its base letter, when the code page has that.
    const QString decomposed = QString(QString::fromUcs4(&c, 1)).normalized(QString::NormalizationForm_KD);
    std::string base;
    bool ok = !decomposed.isEmpty();
    for (uint v : decomposed.toUcs4()) {
      if (v >= 0x300 && v < 0x370) continue;  // combining accents
      if (!Encode(char32_t(v), base)) ok = false;
    }
    if (ok && !base.empty()) {
      out += base;
      translit = true;
    } else {
      out += '?';
      replaced = true;
    }
  }
  if (tally) {
    tally->transliterated += translit;
    tally->replaced += replaced;
  }
  return out;
}

std::string CutCp1251(std::string text, std::size_t max) {
  if (text.size() > max) text.resize(max);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace qx::import
