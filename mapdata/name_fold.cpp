#include "mapdata/name_fold.h"

#include "mapdata/transliterate.h"

namespace qx {
namespace {

void Append(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

bool Separator(char32_t c) {
  return c < 0x80 || (c >= 0x00A0 && c <= 0x00BF) || c == 0x00D7 || c == 0x00F7 ||
         (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) || c == 0xFFFD || c == 0x02BC ||
         c == 0x02BB;
}

// Appends the folded form of c, or nothing for a separator (the caller then ends the word).
void FoldChar(char32_t c, std::string& out) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
    out += char(c);
    return;
  }
  if (c >= 'A' && c <= 'Z') {
    out += char(c + 32);
    return;
  }
  if (Separator(c)) return;
  switch (c) {  // the umlauts fold like every other accent: "Schönberg" is typed "schonberg"
    case 0xC4:
    case 0xE4: out += 'a'; return;
    case 0xD6:
    case 0xF6: out += 'o'; return;
    case 0xDC:
    case 0xFC: out += 'u'; return;
    case 0x401:
    case 0x451: Append(0x435, out); return;
    default: break;
  }
  if (c >= 0x410 && c <= 0x42F) return Append(c + 0x20, out);
  if (c >= 0x400 && c <= 0x40F) return Append(c + 0x50, out);
  if (c >= 0x430 && c <= 0x45F) return Append(c, out);
  if (c >= 0x391 && c <= 0x3A9) return Append(c + 0x20, out);
  std::string one;
  Append(c, one);
  const TTransliteration t = TransliterateToCp1251(one);
  if (t.Replaced || t.Text.empty()) return Append(c, out);  // a script of its own
  for (char b : t.Text) {
    const auto u = std::uint8_t(b);
    if (u >= 'A' && u <= 'Z')
      out += char(u + 32);
    else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
      out += char(u);
    else if (u >= 0xC0)
      Append(char32_t(0x430 + ((u - 0xC0) & 0x1F)), out);  // a Cyrillic letter spelt
  }
}

}  // namespace

std::string FoldName(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t before = out.size();
    const char32_t c = NextUtf8Char(utf8, i);
    FoldChar(c, out);
    if (out.size() == before && !out.empty() && out.back() != ' ') out += ' ';
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool IsNameUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const char32_t c = NextUtf8Char(text, i);
    if (c < 0x20 || c == 0x7F) return false;
    if (c == 0xFFFD && !(i - at == 3 && text.substr(at, 3) == "\xEF\xBF\xBD")) return false;
  }
  return true;
}

std::vector<std::string_view> KeyWords(std::string_view key) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start < key.size()) {
    std::size_t end = key.find(' ', start);
    if (end == std::string_view::npos) end = key.size();
    if (end > start) words.push_back(key.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

void DecodeUtf8(std::string_view text, std::vector<char32_t>& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) out.push_back(NextUtf8Char(text, i));
}

}  // namespace qx
