#include "tools/import/names.h"

#include "mapdata/transliterate.h"

namespace qx::import {

namespace {

// The dotted vowels German writes with an e after them and other languages without.
bool Umlaut(unsigned char lead, unsigned char next) {
  if (lead != 0xC3) return false;
  switch (next) {
    case 0x84:
    case 0x96:
    case 0x9C:  // Ä Ö Ü
    case 0xA4:
    case 0xB6:
    case 0xBC:  // ä ö ü
      return true;
    default: return false;
  }
}

// ä ö ü Ä Ö Ü as a o u A O U; everything else as it is.
std::string WithoutUmlauts(const std::string& utf8, bool& changed) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (i + 1 < utf8.size() && Umlaut(lead, static_cast<unsigned char>(utf8[i + 1]))) {
      static constexpr char kBase[] = "AOUaou";
      const auto next = static_cast<unsigned char>(utf8[i + 1]);
      const int k = next == 0x84   ? 0
                    : next == 0x96 ? 1
                    : next == 0x9C ? 2
                    : next == 0xA4 ? 3
                    : next == 0xB6 ? 4
                                   : 5;
      out += kBase[k];
      ++i;
      changed = true;
      continue;
    }
    out += utf8[i];
  }
  return out;
}

}  // namespace

std::string ToCp1251(const std::string& utf8, TextTally* tally, NameLanguage language) {
  bool changed = false;
  TTransliteration t =
      TransliterateToCp1251(language == NameLanguage::German ? utf8 : WithoutUmlauts(utf8, changed));
  if (tally) {
    tally->transliterated += t.Transliterated || changed;
    tally->replaced += t.Replaced;
  }
  return std::move(t.Text);
}

std::string CutCp1251(std::string text, std::size_t max) {
  // One byte is one character in this code page, so a cut never splits a letter.
  if (text.size() > max) text.resize(max);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void LetterVote::Add(const std::string& utf8) {
  bool german = false, other = false;
  for (std::size_t i = 0; i + 1 < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const auto next = static_cast<unsigned char>(utf8[i + 1]);
    if (Umlaut(lead, next) || (lead == 0xC3 && next == 0x9F)) {  // and ß
      german = true;
    } else if (lead == 0xC3 && next >= 0x80 && next <= 0xBF && next != 0x97 && next != 0xB7) {
      other = true;  // the rest of Latin-1's letters: À .. ÿ but × and ÷
    } else if (lead >= 0xC4 && lead <= 0xC9) {
      other = true;  // Latin Extended-A and -B
    }
  }
  german_ += german;
  other_ += other && !german;
}

NameLanguage LanguageOf(const std::string& name, const std::string& germanName,
                        const std::string& languageTag, bool germanCountry) {
  if (!germanName.empty() && germanName == name) return NameLanguage::German;
  if (!languageTag.empty())
    return languageTag == "de" || languageTag.rfind("de-", 0) == 0 || languageTag.rfind("de_", 0) == 0
               ? NameLanguage::German
               : NameLanguage::Other;
  return germanCountry ? NameLanguage::German : NameLanguage::Other;
}

}  // namespace qx::import
