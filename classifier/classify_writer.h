// Writes the seven classifier files from decoded records, for tests and the demo data.
// Refuses data the reader would misread: unsorted keys, mismatched name count, names
// with line breaks, files of 64 KB or more.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classifier/class_bases.h"
#include "classifier/class_records.h"

namespace qx {

// One object class as the data-set writers describe it.
struct ClassDescription {
  std::string_view code;  // eight characters
  std::uint8_t kind = 0;  // 1 point, 2 line, 3 area, 4 text
  std::string_view name;  // UTF-8
  std::uint16_t minScale = 0, maxScale = 0, thinScale = 0;
  std::uint8_t color = 0, symbol = 0, pen = 0, width = 0, fill = 0, outline = 0, fontStyle = 0, fontSize = 0;
};

struct ClassifierData {
  std::vector<TClassRecord> classes;  // strictly ascending by class key
  std::vector<std::string> names;     // one per class, CP1251, same order
  std::vector<TAttrRecord> attrs;     // strictly ascending by AttrCode
  std::string valueTexts;             // the ".acd" pool: NUL-terminated texts back to back
  std::vector<TSymbolRecord> symbols;
  std::vector<std::array<std::uint8_t, 25>> classAttrs;  // ".atr", may be empty
  std::vector<std::array<std::uint8_t, 8>> cans;         // ".can", may be empty
  std::vector<TClassBaseLink> bases;                     // ".bas", written only when not empty

  // Appends the class: its record, its name in CP1251, its ".atr" record (the class
  // key, then attrs, the attribute indexes its objects may carry, as many as fit) and
  // its ".can" record. Throws std::invalid_argument for a code not of eight characters.
  void AddClass(const ClassDescription& c, std::uint8_t priority, const std::vector<std::uint8_t>& attrs);
  // Appends text + NUL and returns its offset. Throws std::invalid_argument for a text
  // holding NUL, std::length_error when the pool would reach 64 KB.
  std::uint16_t AddValueText(std::string_view text);
};

// Throws std::invalid_argument for data the reader would misread, FileError when a file
// cannot be written. ".txt" lines end CR LF.
void WriteClassifier(const std::string& basePath, const ClassifierData& data);

}  // namespace qx
