// The classifier a style describes, and the encoding of the objects' attribute blocks
// against it (the name first, numbers, texts, coded texts gathered into the pool).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "classifier/classify_writer.h"
#include "classifier/product_classes.h"
#include "tools/import/features.h"
#include "tools/import/names.h"
#include "tools/import/style.h"

namespace qx::import {

class ClassifierPlan {
public:
  // Throws StyleError for what the classifier files cannot hold.
  explicit ClassifierPlan(const Style& style);

  ClassifierData& Data() { return data_; }
  const ClassifierData& Data() const { return data_; }
  std::uint8_t ClassIndex(int styleClass) const { return classIndex_[std::size_t(styleClass)]; }
  std::uint8_t AttrIndex(int styleAttr) const { return attrIndex_[std::size_t(styleAttr)]; }
  // Class-table order of the map: the style's order.
  std::vector<std::uint8_t> DrawOrder() const;
  // Style index of settlement class j (0 largest .. 4 smallest), -1 when the style lacks it.
  int Settlement(int j) const { return settlement_[std::size_t(j)]; }
  bool IsSettlement(int styleClass) const;

private:
  ClassifierData data_;
  std::vector<std::uint8_t> classIndex_, attrIndex_;
  std::array<int, 5> settlement_{-1, -1, -1, -1, -1};
};

struct AttrTally {
  long long thousands = 0;   // numbers over 65535 written in thousands
  long long clamped = 0;     // numbers over what the attribute holds, written as its largest
  long long notNumbers = 0;  // 'N' values that are no number, left out
  long long cut = 0;         // texts cut to fit
  long long poolFull = 0;    // coded texts left out because the value pool is full
  long long leftOut = 0;     // attributes left out to keep a named block within 255 bytes
  TextTally text;
};

class AttributeEncoder {
public:
  // germanCountry: names that do not tell their language are German (see LanguageOf).
  AttributeEncoder(const Style& style, ClassifierPlan& plan, bool germanCountry = false)
      : style_(style), plan_(plan), germanCountry_(germanCountry) {}

  // The attribute block of one object of class cls: the name (when given and withName)
  // first. Safe to call from several threads.
  std::vector<std::uint8_t> Encode(int cls, const Hit& hit, bool withName = true);
  // The CP1251 form of a hit's name, as the object and the city index carry it.
  std::string Name(const Hit& hit) {
    std::lock_guard lock(mutex_);
    return ToCp1251(hit.name, &tally_.text, LanguageLocked(hit));
  }
  const AttrTally& Tally() const { return tally_; }

private:
  std::uint16_t PoolOffset(const std::string& cp1251, bool& ok);
  NameLanguage LanguageLocked(const Hit& hit) const;

  const Style& style_;
  ClassifierPlan& plan_;
  std::map<std::string, std::uint16_t> pool_;
  AttrTally tally_;
  bool germanCountry_ = false;
  std::mutex mutex_;  // the detail sheets of a country are built on several threads
};

// A number from a source text: digits with spaces, commas or dots between groups of
// three ("12 345", "12,345"), or a plain decimal ("12.5" rounds). False for anything else.
bool ParseNumber(const std::string& text, double& value);

}  // namespace qx::import
