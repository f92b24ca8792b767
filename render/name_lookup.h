// Where a caption's text comes from when the data set spells its names in their own
// letters: the one lookup of an object's name that every kind of caption (settlement
// names, self-named classes, line labels) asks before falling back to the code page
// 1251 name of the map files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "classifier/cp1251.h"

namespace qx {

class TNameLookup {
public:
  virtual ~TNameLookup() = default;
  // The name (UTF-8) of object objectIndex of the sheet of sheetCode ("()" the main
  // map); empty when the set has none for it.
  virtual std::string_view ObjectName(std::string_view sheetCode, int objectIndex) const = 0;
  // Where the caption of that object goes, in world metres (a settlement's place node);
  // none when the set marks no spot for it.
  struct TLabelPoint {
    double East = 0, North = 0;
  };
  virtual std::optional<TLabelPoint> LabelPoint(std::string_view /*sheetCode*/, int /*objectIndex*/) const {
    return std::nullopt;
  }
};

// A caption's text: UTF-8 from the lookup when it has the object and the code page
// could not spell the name as it is, else the CP1251 text (drawn as it always was).
struct TCaptionText {
  std::string_view Text;
  bool Utf8 = false;
};
inline TCaptionText CaptionTextOf(const TNameLookup* names, std::string_view sheetCode, int objectIndex,
                                  std::string_view cp1251) {
  if (names)
    if (const std::string_view utf8 = names->ObjectName(sheetCode, objectIndex);
        !utf8.empty() && Utf8ToCp1251(utf8) != cp1251)
      return {utf8, true};
  return {cp1251, false};
}

// The lines describing an object (the object page, --identify) are CP1251; a line that
// begins with this mark holds a name in its own letters (UTF-8) after it.
inline constexpr char kUtf8LineMark = '\x1B';
inline std::string MarkedUtf8Line(std::string_view utf8) { return kUtf8LineMark + std::string(utf8); }
inline bool IsUtf8Line(std::string_view line) { return !line.empty() && line[0] == kUtf8LineMark; }

}  // namespace qx
