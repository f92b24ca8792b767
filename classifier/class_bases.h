// The class a user knows a class of the classifier as. A data set cut into sheets
// draws a class shown on both sides of the sheet threshold as two classes (one per
// kind of sheet, the detail copy under a code of its own) and an outlined area of the
// detail sheets as a fill and an outline line class; to the user they are the one
// class of the source: one filter row, one name on the object page, one entry among
// the classes the map treats apart.
//
// class/qx.bas beside the classifier's files says so, one copy a line (CR LF or LF):
//   CCCCCCCCK BBBBBBBBK      the copy's code and kind, then its base class's
// A set without the file (every set of one sheet, every set made before) has no
// copies; readers of the other files never look at it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classifier/data_error.h"

namespace qx {

inline constexpr char kClassBasesExt[] = ".bas";
// A longer file holds no list of copies of at most 255 classes.
inline constexpr std::size_t kMaxClassBasesBytes = 64 * 1024;

struct TClassBaseLink {
  std::string code;  // eight characters
  std::uint8_t kind = 0;
  std::string baseCode;
  std::uint8_t baseKind = 0;
};

// The file's text for the links.
std::string FormatClassBases(const std::vector<TClassBaseLink>& links);
// The links of the text; a line that is no link is left out and named (file, line).
std::vector<TClassBaseLink> ParseClassBases(std::string_view text, const std::string& file,
                                            std::vector<DamageReport>& reports);

}  // namespace qx
