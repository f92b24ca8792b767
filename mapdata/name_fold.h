// The search key of a name: what a user may type for it. Letters are folded to their
// small form without accents (Ä, ä and a alike; ß as ss; Ё as е), every run of what is
// no letter or digit (spaces, hyphens, apostrophes, dots) becomes one space, so that
// "Sainte-Dévote" is keyed "sainte devote" and found by "devote" as by "Sainte Devote".
// Letters of scripts the fold does not know are kept as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

std::string FoldName(std::string_view utf8);

// Whether text is well-formed UTF-8 without control characters (a name's own letters).
bool IsNameUtf8(std::string_view text);

// The words of a folded key.
std::vector<std::string_view> KeyWords(std::string_view key);

// The characters of UTF-8 text (a folded key's word), for comparing letter by letter.
void DecodeUtf8(std::string_view text, std::vector<char32_t>& out);

}  // namespace qx
