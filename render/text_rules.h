// The rules by which a text object gets its size and its direction on the screen.
#pragma once

#include <cstdint>
#include <optional>

namespace qx {

// Text escapement in tenths of a degree for a baseline whose second point lies dx columns
// right of and dy rows below the first (a negative dy points up). Right gives 3600, up 900,
// left 1800, down 2700; a zero-length baseline also gives 2700.
std::int16_t BaselineAngle(int dy, int dx);

// Texts whose size follows the scale stop growing at this scale number (that of 1 : 15,000,
// the closest view data sets had before they could say how close they may be viewed).
inline constexpr std::uint16_t kLargestTextScaleNumber = 122;

// The point size of a text object of a class with the given FontSize at the view's
// ScaleNumber: FontSize itself, or 800 / ScaleNumber (rounded half to even) when it is 0,
// a ScaleNumber below kLargestTextScaleNumber counting as that. No value when the text is
// too small to be worth drawing (under 6 points), and none for a ScaleNumber of 0, where
// the derived size has no meaning.
std::optional<int> TextPointSize(std::uint8_t fontSize, std::uint16_t scaleNumber);

inline constexpr int kMinTextPointSize = 6;

}  // namespace qx
