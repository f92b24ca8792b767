// The --list-captions report: every caption a paint drew, with its class, its box on the
// picture and whether later drawing covers it.
#pragma once

#include <string>
#include <vector>

#include <QImage>

#include "render/caption_log.h"

namespace qx {

struct TCaptionFinding {
  TLoggedCaption Caption;
  int Ink = 0;      // pixels the caption alone sets, not shared with another caption's
  int Covered = 0;  // of those, pixels the final picture shows in another colour
  // Most of a caption has to stay readable; a fifth lost reads as a name painted over.
  bool IsCovered() const { return Ink > 0 && Covered * 5 > Ink; }
};

// Sets every caption again alone, with its own font and colour, and compares its pixels
// with picture (the paint's result, in the surface's format).
std::vector<TCaptionFinding> FindCoveredCaptions(const std::vector<TLoggedCaption>& captions,
                                                 const QImage& picture);

// One line per caption, tab-separated: text (UTF-8), class code, kind, left, top, right,
// bottom (right and bottom exclusive), "covered" or "clear".
std::string FormatCaptionReport(const std::vector<TCaptionFinding>& findings);

// One line per settlement object drawn, after "# settlement", tab-separated: name
// (UTF-8), rank (0 for the largest class), column and row of its name's point, the size
// of its bounds (grid units squared), "named" or "unnamed".
std::string FormatSettlementReport(const std::vector<TLoggedSettlement>& settlements);

}  // namespace qx
