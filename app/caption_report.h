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
  // The pixels touching its ink that no caption inks, and of those the ones the final
  // picture shows in another colour than most of them, beside another of that colour: a
  // line or a symbol drawn under the name (or after it) that runs up to its letters.
  int Ring = 0;
  int Crossed = 0;
  // The contrast of its colour against the colour most of that ring shows (1 to 21).
  double Contrast = 0;
  // Most of a caption has to stay readable; a fifth lost reads as a name painted over.
  bool IsCovered() const { return Ink > 0 && Covered * 5 > Ink; }
  // A line through a name shows as pixels of its own colour on both sides of each letter
  // it meets; a few of them on a long ring are a background's pattern.
  bool IsCrossed() const { return Ring > 0 && Crossed * 25 > Ring; }
};

// The contrast ratio of two colours by their relative luminance, (L1 + 0.05) / (L2 + 0.05)
// with L1 the lighter: 1 for equal colours, 21 for black on white.
double ContrastRatio(QRgb a, QRgb b);

// Sets every caption again alone, with its own font and colour, and compares its pixels
// with picture (the paint's result, in the surface's format).
std::vector<TCaptionFinding> FindCoveredCaptions(const std::vector<TLoggedCaption>& captions,
                                                 const QImage& picture);

// One line per caption, tab-separated: text (UTF-8), class code, kind, left, top, right,
// bottom (right and bottom exclusive), "covered" (painted over, or crossed up to its
// letters) or "clear", the height of its letters in pixels, its contrast (one decimal; "-" when no
// pixel of the picture touches its letters), its turn (tenths of a degree anticlockwise)
// (of its first letter when it bends), the width of its text along its baseline in
// pixels, and the number of letters it was set in one by one (0: in one piece).
std::string FormatCaptionReport(const std::vector<TCaptionFinding>& findings);

// One line per settlement object drawn, after "# settlement", tab-separated: name
// (UTF-8), rank (0 for the largest class), column and row of its name's point, the size
// of its bounds (grid units squared), "named" or "unnamed".
std::string FormatSettlementReport(const std::vector<TLoggedSettlement>& settlements);

}  // namespace qx
