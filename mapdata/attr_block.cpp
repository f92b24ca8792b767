/*
 * Decodes one attribute per call: Next looks up the index byte in the classifier, lets the type
 * letter decide how many value bytes follow, and moves past them. Counted text is a view into the
 * block, so the block must outlive the value. The first fault goes through Fail, after which Next
 * keeps returning false.
 */
#include "mapdata/attr_block.h"

#include "classifier/binary_io.h"
#include "classifier/classify.h"

namespace qx {

std::string TAttrValue::ValueText() const {
  if (Type == 'N') return std::to_string(Number);
  return std::string(Text);
}

bool TAttrBlockReader::Next(TAttrValue& value) {
  if (damaged_ || pos_ >= block_.size()) return false;
  const std::size_t left = block_.size() - pos_;
  const std::uint8_t* p = block_.data() + pos_;
  TAttrRecord rec;
  if (!classify_.GetAttr(p[0], rec)) return Fail(Stop::NoSuchAttr, p[0]);
  value = TAttrValue{};
  value.AttrIndex = p[0];
  value.Type = rec.AttrType;
  // The name lives in the classifier's table, which outlives the walk.
  value.Name = std::string_view(
      reinterpret_cast<const char*>(classify_.Attributes.data()) + std::size_t(p[0]) * TAttrRecord::kSize + 2,
      rec.AttrName.size());
  std::size_t size = 0;
  switch (rec.AttrType) {
    case 'N':
    case 'C':
      size = 2;
      if (left < 1 + size) return Fail(Stop::CutOff, p[0]);
      value.Number = GetU16(p + 1);
      if (rec.AttrType == 'C') {
        auto text = classify_.ValueText(value.Number);
        if (!text) return Fail(Stop::PoolText, value.Number);
        value.Text = *text;
      }
      break;
    case 'T':
      // The count byte is tested for before it is read; a count of 5 needs 7 bytes in all.
      if (left < 2 || left < 2 + std::size_t(p[1])) return Fail(Stop::CutOff, p[0]);
      size = 1 + std::size_t(p[1]);
      value.Text = std::string_view(reinterpret_cast<const char*>(p + 2), p[1]);
      break;
    default:
      // No size is known for the value: nothing after it can be found.
      return Fail(Stop::NoTypeSize, p[0]);
  }
  // Reached only by a sound value: 3 bytes for 'N' and 'C'.
  pos_ += 1 + size;
  return true;
}

}  // namespace qx
