/*
 * Moves the record types to and from their on-disk bytes at fixed offsets. Each Decode mirrors its
 * Encode, so an offset changed in one must change in the other, or files no longer read back as
 * written. MakeClassKey builds a search key whose first nine bytes are laid out like those of a
 * class record.
 */
#include "classifier/class_records.h"

#include <algorithm>
#include <cstring>

#include "classifier/binary_io.h"

namespace qx {

TClassRecord TClassRecord::Decode(const std::uint8_t* p) {
  TClassRecord r;
  std::memcpy(r.ClassCode.data(), p, 8);
  r.Kind = p[8];
  r.Priority = p[9];
  r.MinScale = GetU16(p + 10);
  r.MaxScale = GetU16(p + 12);
  r.ThinScale = GetU16(p + 14);
  r.Color = p[16];
  r.Symbol = p[17];
  r.PenStyle = p[18];
  r.PenWidth = p[19];
  r.Fill = p[20];
  r.OutlineColor = p[21];
  r.FontStyle = p[22];
  r.Reserved = p[23];
  r.FontSize = p[24];
  return r;
}

void TClassRecord::Encode(std::uint8_t* p) const {
  std::memcpy(p, ClassCode.data(), 8);
  p[8] = Kind;
  p[9] = Priority;
  PutU16(p + 10, MinScale);
  PutU16(p + 12, MaxScale);
  PutU16(p + 14, ThinScale);
  p[16] = Color;
  p[17] = Symbol;
  p[18] = PenStyle;
  p[19] = PenWidth;
  p[20] = Fill;
  p[21] = OutlineColor;
  p[22] = FontStyle;
  p[23] = Reserved;
  p[24] = FontSize;
}

TAttrRecord TAttrRecord::Decode(const std::uint8_t* p) {
  TAttrRecord r;
  r.AttrCode[0] = char(p[0]);
  r.AttrCode[1] = char(p[1]);
  // A damaged name without its NUL still stops at the end of its field.
  const char* name = reinterpret_cast<const char*>(p + 2);
  // The name field is bytes 2 to 32, 31 in all, and the type follows at 33.
  r.AttrName.assign(name, strnlen(name, kMaxName + 1));
  r.AttrType = char(p[33]);
  return r;
}

void TAttrRecord::Encode(std::uint8_t* p) const {
  // Zeroing first gives the name its NUL and padding, and leaves bytes 34 to 37 at 0, which
  // nothing below writes.
  std::memset(p, 0, kSize);
  p[0] = std::uint8_t(AttrCode[0]);
  p[1] = std::uint8_t(AttrCode[1]);
  std::memcpy(p + 2, AttrName.data(), std::min(AttrName.size(), kMaxName));
  p[33] = std::uint8_t(AttrType);
}

TSymbolRecord TSymbolRecord::Decode(const std::uint8_t* p) {
  TSymbolRecord r;
  r.AnchorX = p[0];
  r.AnchorY = p[1];
  // Row 15 lies at bytes 32 and 33, the end of the 34-byte record.
  for (std::size_t i = 0; i < r.Rows.size(); ++i) r.Rows[i] = GetU16(p + 2 + 2 * i);
  return r;
}

void TSymbolRecord::Encode(std::uint8_t* p) const {
  p[0] = AnchorX;
  p[1] = AnchorY;
  for (std::size_t i = 0; i < Rows.size(); ++i) PutU16(p + 2 + 2 * i, Rows[i]);
}

std::array<char, 10> MakeClassKey(std::string_view code8, std::uint8_t kind) {
  std::array<char, 10> key{};
  std::copy_n(code8.begin(), std::min<std::size_t>(code8.size(), 8), key.begin());
  key[8] = char(kind);
  key[9] = 0;
  return key;
}

}  // namespace qx
