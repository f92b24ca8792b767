// The fixed-size records of the classifier files, decoded into plain values.
// Decode/Encode work on buffers the caller has checked to hold kSize bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

// One object class (".dat"). The first nine bytes (code and kind) are its key.
struct TClassRecord {
  std::array<char, 8> ClassCode{};
  std::uint8_t Kind = 0;  // 1 point, 2 line, 3 area, 4 text
  std::uint8_t Priority = 0;
  std::uint16_t MinScale = 0, MaxScale = 0, ThinScale = 0;
  std::uint8_t Color = 0, Symbol = 0, PenStyle = 0, PenWidth = 0, Fill = 0, OutlineColor = 0, FontStyle = 0,
               Reserved = 0, FontSize = 0;

  static constexpr std::size_t kSize = 25;
  static TClassRecord Decode(const std::uint8_t* p);
  void Encode(std::uint8_t* p) const;
  std::string Code() const { return std::string(ClassCode.data(), ClassCode.size()); }
};

// One attribute (".atn").
struct TAttrRecord {
  std::array<char, 2> AttrCode{};
  std::string AttrName;  // at most kMaxName characters
  char AttrType = 0;     // 'N' number, 'T' text, 'C' coded text

  static constexpr std::size_t kSize = 38;
  static constexpr std::size_t kMaxName = 30;
  static TAttrRecord Decode(const std::uint8_t* p);
  // A name longer than kMaxName is cut so that the field keeps its NUL.
  void Encode(std::uint8_t* p) const;
  std::string Code() const { return std::string(AttrCode.data(), AttrCode.size()); }
};

// One 16 x 16 point symbol (".ras"). Bit j of a row is column j, least significant bit leftmost.
struct TSymbolRecord {
  std::uint8_t AnchorX = 0;              // column placed on the object's position
  std::uint8_t AnchorY = 0;              // row placed on the object's position
  std::array<std::uint16_t, 16> Rows{};  // top row first

  static constexpr std::size_t kSize = 34;
  static TSymbolRecord Decode(const std::uint8_t* p);
  void Encode(std::uint8_t* p) const;
  bool Pixel(int row, int column) const {
    return row >= 0 && row < 16 && column >= 0 && column < 16 && ((Rows[row] >> column) & 1);
  }
};

// A class key: eight code characters (a shorter code is NUL-padded, a longer one cut),
// the kind byte, then NUL.
std::array<char, 10> MakeClassKey(std::string_view code8, std::uint8_t kind);

}  // namespace qx
