// Unicode text (UTF-8) to code page 1251, the way the map's residents write their names
// without diacritics: German ä ö ü ß as ae oe ue ss, other letters with accents as their
// base letter, a few letters that have no base spelt out (Ø as O, Ł as L, Қ as К).
// The importer writes names this way and the city search folds what the user types the
// same way, so "Städtle" typed finds the place stored as "Staedtle".
#pragma once

#include <string>
#include <string_view>

namespace qx {

struct TTransliteration {
  std::string Text;             // CP1251
  bool Transliterated = false;  // at least one character was spelt differently
  bool Replaced = false;        // at least one character became '?'
};

// Characters the code page holds are kept; control characters become spaces; what has
// no spelling in the code page becomes '?', as does a byte that is not UTF-8.
TTransliteration TransliterateToCp1251(std::string_view utf8);

// The next character of a UTF-8 text from i on (i moves past it); U+FFFD for a byte that
// does not start a well-formed sequence (overlong forms and surrogates included), which is
// then passed alone.
char32_t NextUtf8Char(std::string_view utf8, std::size_t& i);

}  // namespace qx
