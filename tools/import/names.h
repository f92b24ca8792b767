// Texts from the sources are UTF-8; the map keeps code page 1251. Characters the code
// page lacks are written as residents write them without diacritics (ä as ae, é as e,
// see mapdata/transliterate.h) or, failing that, replaced by '?'. Nothing is dropped
// unnoticed: the counts go into the import's summary.
#pragma once

#include <string>

namespace qx::import {

struct TextTally {
  long long transliterated = 0;  // texts with at least one character spelt differently
  long long replaced = 0;        // texts with at least one '?'
};

std::string ToCp1251(const std::string& utf8, TextTally* tally = nullptr);

// Cuts a CP1251 text to at most max bytes, without leaving a space at the end.
std::string CutCp1251(std::string text, std::size_t max);

}  // namespace qx::import
