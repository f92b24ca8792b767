// Walks an object's attribute block: index byte, then a value whose encoding the
// classifier's attribute record gives ('N' number, 'T' counted text, 'C' pool text).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qx {

class TClassify;

struct TAttrValue {
  std::uint8_t AttrIndex = 0;
  char Type = 0;             // 'N', 'T' or 'C'
  std::uint16_t Number = 0;  // 'N' value, or the pool offset of a 'C' value
  std::string_view Text;     // 'T' and 'C' values (CP1251), empty for 'N'
  std::string_view Name;     // the attribute's name from the classifier

  // The value as shown: decimal for 'N', the text otherwise.
  std::string ValueText() const;
};

// Reads values while they are sound. The walk ends at the end of the block, or early
// (Damaged() true) at an index past the attribute table, a type letter other than
// 'N', 'T' or 'C', a value cut off by the block's end, or a pool offset outside the
// pool / without a NUL.
class TAttrBlockReader {
public:
  TAttrBlockReader(std::span<const std::uint8_t> block, const TClassify& classify)
      : block_(block), classify_(classify) {}

  bool Next(TAttrValue& value);
  bool Damaged() const { return damaged_; }

  // Why the walk ended early, and at what: the attribute index, or the pool offset.
  enum class Stop { None, NoSuchAttr, NoTypeSize, CutOff, PoolText };
  Stop StoppedAt() const { return stop_; }
  int StopValue() const { return stopValue_; }

private:
  std::span<const std::uint8_t> block_;
  const TClassify& classify_;
  std::size_t pos_ = 0;
  bool damaged_ = false;
  Stop stop_ = Stop::None;
  int stopValue_ = 0;

  bool Fail(Stop why, int value) {
    damaged_ = true;
    stop_ = why;
    stopValue_ = value;
    return false;
  }
};

}  // namespace qx
