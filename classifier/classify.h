// A loaded classifier: the seven class files of one base path kept as raw blocks,
// looked up in place by binary search. Loading keeps whatever the files hold;
// every accessor checks indexes and offsets, so a damaged file gives "none", never
// a read out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classifier/bit_set.h"
#include "classifier/class_records.h"
#include "classifier/data_error.h"

namespace qx {

class TClassify {
public:
  // A binary file must be below 64 KB: its records are addressed with 16-bit offsets.
  static constexpr std::size_t kMaxTableBytes = 65535;
  static constexpr std::size_t kMaxNameBytes = 40;
  // The class names: at most 2621 classes (64 KB of 25-byte records), kept to 40
  // characters each; a file beyond 1 MB is no list of class names.
  static constexpr std::size_t kMaxNamesFileBytes = 1u << 20;

  TClassify() = default;
  TClassify(const TClassify&) = delete;
  TClassify& operator=(const TClassify&) = delete;

  std::int16_t ClassCount = -1, SymbolCount = -1, AttrCount = -1;
  std::vector<std::uint8_t> Classes, Symbols, ClassAttrs, ClassCans, Attributes, ValueTexts;
  std::vector<std::string> Names;  // one per class, at most kMaxNameBytes bytes each (CP1251)
  bool ScaledSymbols = false;
  std::uint16_t SymbolPixelSize = 1;
  std::unique_ptr<TBitSet> FilterSet;
  // Per class, the index of the class the user knows it as (class_bases.h): itself,
  // or the class it is a copy of in a data set cut into sheets.
  std::vector<std::int16_t> Bases;
  // What the last load went on without: a missing symbol, attribute or value-text file,
  // records cut short, classes without a name line.
  std::vector<DamageReport> LoadReports;

  // basePath without extension, e.g. dir + "/class/qx". A binary file that does not
  // exist leaves its table empty (count -1); one that cannot be used (a folder, a pipe,
  // no permission) or is over kMaxTableBytes throws DataError; so does a missing or
  // unusable ".txt", with the binary tables already loaded.
  void LoadClassify(const std::string& basePath);
  // Releases every table; counts go back to -1 and FilterSet is empty.
  void FreeTables();

  // key: class key, its first nine bytes significant (code + kind). -1 when absent.
  int FindClass(const char* key) const;
  int FindClass(std::string_view code8, std::uint8_t kind) const;
  // Rewrites "9:" to "09" in place, then looks the two-character code up. -1 when absent.
  int FindAttr(char* code) const;
  int FindAttr(std::string_view code) const;  // the same rewrite on a copy
  // Keeps string literals away from the in-place form.
  int FindAttr(const char* code) const { return code ? FindAttr(std::string_view(code)) : -1; }

  // Checked accessors: an index outside the table gives false / nullptr / empty.
  int ClassTableCount() const;  // records actually present, never negative
  int AttrTableCount() const;
  int SymbolTableCount() const;
  bool GetClass(int index, TClassRecord& out) const;
  const std::uint8_t* ClassBytes(int index) const;
  bool GetAttr(int index, TAttrRecord& out) const;
  bool GetSymbol(int index, TSymbolRecord& out) const;
  // The NUL-terminated text at offset in ValueTexts; nullopt when the offset is outside
  // the pool or no NUL follows it before the pool ends.
  std::optional<std::string_view> ValueText(std::size_t offset) const;
  std::string_view Name(int index) const;
  // Whether the filter shows class index (false for an index the filter does not hold).
  bool Shown(int index) const;

  // The class the user knows class index as: index itself unless it is a copy made for
  // the other kind of sheet (or an area's outline in the detail sheets); -1 for an index
  // outside the table.
  int BaseClassIndex(int index) const;
  // Its eight-digit code (empty for an index outside the table), and the same for a class
  // given by code and kind (the code itself when the classifier does not hold the class).
  std::string BaseClassCode(int index) const;
  std::string BaseClassCode(std::string_view code8, std::uint8_t kind) const;
  // Whether class index only outlines the areas of its base class (a line class of a cut
  // data set's detail sheets): its objects are the base class's, drawn apart.
  bool IsOutlineCopy(int index) const;
};

// Classic binary search over count fixed-size records; nullptr when nothing matches.
const void* BinarySearch(const void* key, const void* table, int count, std::size_t recordSize,
                         int (*compare)(const void* key, const void* record));

// The two comparisons of the lookups: key against a record byte by byte (unsigned), over the
// record's first 9 (class) or 2 (attribute) bytes, stopping after the record's first NUL.
int CompareClassKey(const void* key, const void* record);
int CompareAttrCode(const void* key, const void* record);

}  // namespace qx
