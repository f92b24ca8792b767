// Code page 1251 text for display: the data keep texts as CP1251 bytes and decode
// them only where they are shown. Both directions use tables built once.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace qx {

// Every byte has a character; 0x98, which has none in the code page, gives U+FFFD.
QString FromCp1251(std::string_view bytes);
// Decodes into `out`, reusing its storage.
void FromCp1251(std::string_view bytes, QString& out);
// Characters outside the code page become '?'.
std::string ToCp1251(const QString& text);

}  // namespace qx
