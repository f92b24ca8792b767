// Texts on disk are Windows code page 1251 bytes. The program keeps them as bytes
// (std::string) and decodes only where a text is shown or printed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

// Folds a-z and the Cyrillic small letters 0xE0..0xFF onto their capitals;
// every other byte (among them the small yo, 0xB8) stays as it is.
constexpr std::uint8_t UpperCp1251(std::uint8_t c) {
  if ((c >= 'a' && c <= 'z') || c >= 0xE0) return std::uint8_t(c - 32);
  return c;
}

std::string UpperCp1251(std::string_view s);
bool EqualNoCaseCp1251(std::string_view a, std::string_view b);

// Conversions between code page 1251 and UTF-8. Bytes without a character in
// the code page (0x98) decode to U+FFFD; characters outside it encode as '?'.
std::string Cp1251ToUtf8(std::string_view s);
std::string Utf8ToCp1251(std::string_view s);

}  // namespace qx
