// Texts from the sources are UTF-8; the map keeps code page 1251. Characters the code
// page lacks are written as residents write them without diacritics (é as e, see
// mapdata/transliterate.h) or, failing that, replaced by '?'. German names write ä ö ü
// as ae oe ue; in other languages those letters lose their dots like any other accent
// (Catalan "aigües" is "aigues", not "aiguees"). Nothing is dropped unnoticed: the
// counts go into the import's summary.
#pragma once

#include <string>

namespace qx::import {

struct TextTally {
  long long transliterated = 0;  // texts with at least one character spelt differently
  long long replaced = 0;        // texts with at least one '?'
};

enum class NameLanguage { German, Other };

std::string ToCp1251(const std::string& utf8, TextTally* tally = nullptr,
                     NameLanguage language = NameLanguage::German);

// Cuts a CP1251 text to at most max bytes, without leaving a space at the end.
std::string CutCp1251(std::string text, std::size_t max);

// Whether a country's names are German, judged by their letters: more of them hold
// ä ö ü ß than hold letters with the accents of other Latin scripts (é è à ç ñ å ...).
class LetterVote {
public:
  void Add(const std::string& utf8);
  bool German() const { return german_ > 0 && german_ > other_; }

private:
  long long german_ = 0, other_ = 0;
};

// The language of one name: German when its German name (name:de) is the same text or
// its language tag says "de"; another when the tag names another language; else the
// country's.
NameLanguage LanguageOf(const std::string& name, const std::string& germanName,
                        const std::string& languageTag, bool germanCountry);

}  // namespace qx::import
