/*
 * Holds the lookup tables that turn the small numbers in class records into colours, pen styles,
 * brush styles and fill bit patterns. The tables are constant data addressed by position, so
 * reordering entries changes how existing classes are drawn. The MapColor, PenStyleAt and
 * ClampFill helpers of the header bring an index into range before a lookup. The include also
 * gives the tables external linkage: a namespace-level const would be private to this file without
 * its earlier extern declaration.
 */
#include "render/palette.h"

namespace qx {

// The print half differs from the screen half only at class colours 7, 8, 10, 11, 13 and 14. Class
// colour 11, for instance, is RGB(255, 255, 0) on screen, but printing looks up 11 + 32 = 43 and
// gets RGB(128, 128, 0). Entry 10 doubles as kHighlightOutline and equals HighlightColor, so the
// two must change together.
const std::array<TColor, 64> MapColors = {
    RGB(0, 0, 0),        // 0
    RGB(128, 0, 0),      // 1
    RGB(0, 128, 0),      // 2
    RGB(128, 128, 0),    // 3
    RGB(0, 0, 128),      // 4
    RGB(128, 0, 128),    // 5
    RGB(0, 128, 128),    // 6
    RGB(128, 128, 128),  // 7
    RGB(192, 192, 192),  // 8
    RGB(255, 0, 0),      // 9
    RGB(0, 255, 0),      // 10
    RGB(255, 255, 0),    // 11
    RGB(0, 0, 255),      // 12
    RGB(255, 0, 255),    // 13
    RGB(0, 255, 255),    // 14
    RGB(255, 255, 255),  // 15
    RGB(192, 192, 192),  // 16
    RGB(128, 0, 0),      // 17
    RGB(0, 128, 0),      // 18
    RGB(128, 128, 0),    // 19
    RGB(0, 0, 128),      // 20
    RGB(128, 0, 128),    // 21
    RGB(0, 128, 128),    // 22
    RGB(128, 128, 128),  // 23
    RGB(64, 64, 64),     // 24
    RGB(192, 0, 0),      // 25
    RGB(0, 192, 0),      // 26
    RGB(192, 192, 0),    // 27
    RGB(0, 0, 192),      // 28
    RGB(192, 0, 192),    // 29
    RGB(0, 192, 192),    // 30
    RGB(0, 0, 0),        // 31
    RGB(0, 0, 0),        // 32
    RGB(128, 0, 0),      // 33
    RGB(0, 128, 0),      // 34
    RGB(128, 128, 0),    // 35
    RGB(0, 0, 128),      // 36
    RGB(128, 0, 128),    // 37
    RGB(0, 128, 128),    // 38
    RGB(0, 0, 0),        // 39
    RGB(21, 2, 255),     // 40
    RGB(255, 0, 0),      // 41
    RGB(0, 128, 0),      // 42
    RGB(128, 128, 0),    // 43
    RGB(0, 0, 255),      // 44
    RGB(0, 0, 128),      // 45
    RGB(0, 0, 255),      // 46
    RGB(255, 255, 255),  // 47
    RGB(192, 192, 192),  // 48
    RGB(128, 0, 0),      // 49
    RGB(0, 128, 0),      // 50
    RGB(128, 128, 0),    // 51
    RGB(0, 0, 128),      // 52
    RGB(128, 0, 128),    // 53
    RGB(0, 128, 128),    // 54
    RGB(128, 128, 128),  // 55
    RGB(64, 64, 64),     // 56
    RGB(192, 0, 0),      // 57
    RGB(0, 192, 0),      // 58
    RGB(192, 192, 0),    // 59
    RGB(0, 0, 192),      // 60
    RGB(192, 0, 192),    // 61
    RGB(0, 192, 192),    // 62
    RGB(0, 0, 0),        // 63
};

// Entry 7 repeats the solid style of entry 0, and PenStyleAt clamps to these two ends, so an index
// outside 0-7 gives a solid line.
const std::array<TPenStyle, 8> PenStyles = {
    TPenStyle::psSolid,      TPenStyle::psDash,  TPenStyle::psDot,         TPenStyle::psDashDot,
    TPenStyle::psDashDotDot, TPenStyle::psClear, TPenStyle::psInsideFrame, TPenStyle::psSolid};

// Entry 1 must stay bsClear: ApplyClassStyle passes fill 1 to draw an area as an outline only.
const std::array<TBrushStyle, 8> BrushStyles = {
    TBrushStyle::bsSolid,     TBrushStyle::bsClear,     TBrushStyle::bsHorizontal, TBrushStyle::bsVertical,
    TBrushStyle::bsFDiagonal, TBrushStyle::bsBDiagonal, TBrushStyle::bsCross,      TBrushStyle::bsDiagCross};

// Fill numbers start at 8 here, so fill 27 is entry 19, and a larger fill such as 30 is clamped to
// 27 first. An entry left out would still compile, but as zero bytes, which paint solid in the
// fill colour.
const std::array<std::array<std::uint8_t, 8>, kPatternCount> FillPatterns = {{
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // fill 8
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // fill 9
    {{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF}},  // fill 10
    {{0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F}},  // fill 11
    {{0x1F, 0x3E, 0x7C, 0xF8, 0xF1, 0xE3, 0xC7, 0x8F}},  // fill 12
    {{0x0F, 0x87, 0xC3, 0xE1, 0xF0, 0x78, 0x3C, 0x1E}},  // fill 13
    {{0x5A, 0x2D, 0x96, 0x4B, 0xA5, 0xD2, 0x69, 0xB4}},  // fill 14
    {{0x00, 0x77, 0x77, 0x77, 0x00, 0x77, 0x77, 0x77}},  // fill 15
    {{0x7E, 0xBD, 0xDB, 0xE7, 0xE7, 0xDB, 0xBD, 0x7E}},  // fill 16
    {{0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC}},  // fill 17
    {{0x7F, 0xFF, 0xF7, 0xFF, 0x7F, 0xFF, 0xF7, 0xFF}},  // fill 18
    {{0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF}},  // fill 19
    {{0xEE, 0xDD, 0xBB, 0x77, 0xFF, 0xDF, 0xBF, 0x7F}},  // fill 20
    {{0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD, 0xBB, 0x77}},  // fill 21
    {{0x77, 0xBB, 0xDD, 0xEE, 0x77, 0xBB, 0xDD, 0xEE}},  // fill 22
    {{0x77, 0xBB, 0x77, 0xBB, 0x77, 0xBB, 0xDD, 0xEE}},  // fill 23
    {{0xDD, 0xAA, 0x77, 0xAA, 0xDD, 0xAA, 0x77, 0xAA}},  // fill 24
    {{0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08}},  // fill 25
    {{0xBB, 0x88, 0xEE, 0x22, 0xBB, 0x88, 0xEE, 0x22}},  // fill 26
    {{0xDD, 0x11, 0x77, 0x44, 0xDD, 0x11, 0x77, 0x44}},  // fill 27
}};

}  // namespace qx
