/*
 * Converts UTF-8 to code page 1251, counts the changes, and shortens such text.
 */
#include "tools/import/names.h"

#include "mapdata/transliterate.h"

namespace qx::import {

std::string ToCp1251(const std::string& utf8, TextTally* tally) {
  TTransliteration t = TransliterateToCp1251(utf8);
  if (tally) {
    tally->transliterated += t.Transliterated;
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

}  // namespace qx::import
