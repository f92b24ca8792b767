// The program's built-in resources: numbered texts and named button glyphs.
#pragma once

#include <QImage>

#include <string>
#include <string_view>

namespace qx {

// The text with number `id` as CP1251 bytes; empty for a number the table lacks.
// A carriage return in a hint text breaks the line.
std::string LoadStr(int id);

// One entry of the built-in string table (resources.cpp).
struct TStringResource {
  int id;
  const char* text;  // UTF-8; LoadStr hands it out in CP1251
};

// Named button glyphs: 16 pixels high, one 16 x 16 image per state side by side.
// LoadGlyph gives a null QImage for a name never registered. Names compare
// case-insensitively.
void RegisterGlyph(std::string_view name, const QImage& image);
QImage LoadGlyph(std::string_view name);

}  // namespace qx
