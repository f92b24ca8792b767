#include "render/caption_log.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(CaptionBox, FollowsAlignmentAndDirection) {
  struct Case {
    const char* what;
    unsigned align;
    int escapement;
    TRect box;
  };
  // A 40 x 10 text with an ascent of 8, anchored at (100, 50).
  const Case cases[] = {
      {"left top", TA_LEFT | TA_TOP, 0, {100, 50, 140, 60}},
      {"centre top", TA_CENTER | TA_TOP, 0, {80, 50, 120, 60}},
      {"right bottom", TA_RIGHT | TA_BOTTOM, 0, {60, 40, 100, 50}},
      {"left baseline", TA_LEFT | TA_BASELINE, 0, {100, 42, 140, 52}},
      {"a full turn is none", TA_LEFT | TA_TOP, 3600, {100, 50, 140, 60}},
      // Upwards: the text runs from the anchor to the top, its top side to the left.
      {"left bottom, up", TA_LEFT | TA_BOTTOM, 900, {90, 10, 100, 50}},
      {"left bottom, down", TA_LEFT | TA_BOTTOM, 2700, {100, 50, 110, 90}},
      {"left bottom, turned back", TA_LEFT | TA_BOTTOM, -1800, {60, 50, 100, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TRect b = CaptionBox(100, 50, 40, 10, 8, c.align, c.escapement);
    EXPECT_EQ(b.Left, c.box.Left);
    EXPECT_EQ(b.Top, c.box.Top);
    EXPECT_EQ(b.Right, c.box.Right);
    EXPECT_EQ(b.Bottom, c.box.Bottom);
  }
}

TEST(CaptionBox, ASlantedTextIsBoxedWhole) {
  // 45 degrees up: the box holds all four corners of the turned text box.
  const TRect b = CaptionBox(0, 0, 40, 10, 8, TA_LEFT | TA_BOTTOM, 450);
  EXPECT_EQ(b.Left, -8);   // the top-left corner swings left
  EXPECT_EQ(b.Right, 29);  // the baseline's end, 40 / sqrt 2
  EXPECT_EQ(b.Top, -36);
  EXPECT_EQ(b.Bottom, 0);
}

}  // namespace
}  // namespace qx
