// Writes the seven classifier files from decoded records, for tests and the demo data.
// Refuses data the reader would misread: unsorted keys, mismatched name count, names
// with line breaks, files of 64 KB or more.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classifier/class_records.h"

namespace qx {

struct ClassifierData {
  std::vector<TClassRecord> classes;  // strictly ascending by class key
  std::vector<std::string> names;     // one per class, CP1251, same order
  std::vector<TAttrRecord> attrs;     // strictly ascending by AttrCode
  std::string valueTexts;             // the ".acd" pool: NUL-terminated texts back to back
  std::vector<TSymbolRecord> symbols;
  std::vector<std::array<std::uint8_t, 25>> classAttrs;  // ".atr", may be empty
  std::vector<std::array<std::uint8_t, 8>> cans;         // ".can", may be empty

  // Appends text + NUL and returns its offset. Throws std::invalid_argument for a text
  // holding NUL, std::length_error when the pool would reach 64 KB.
  std::uint16_t AddValueText(std::string_view text);
};

// Throws std::invalid_argument for data the reader would misread, FileError when a file
// cannot be written. ".txt" lines end CR LF.
void WriteClassifier(const std::string& basePath, const ClassifierData& data);

}  // namespace qx
