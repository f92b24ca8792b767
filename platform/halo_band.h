// The band drawn around a name's letters so that no line under the name shows through:
// the pixels within a few pixels' reach of the letters. Drawing the letters once and
// spreading them here costs one text draw instead of one for every offset of the band.
#pragma once

#include <QImage>
#include <QRgb>

namespace qx {

// Whether the offset (dx, dy) lies within a band of `radius` pixels: the offsets the
// letters are spread by (a round pen's reach, a corner pixel more at radius 1).
constexpr bool WithinHalo(int dx, int dy, int radius) { return dx * dx + dy * dy <= radius * radius + 1; }

// The pixels of `letters` (a pixel counts when it is not wholly transparent; the image
// is converted to Format_ARGB32_Premultiplied when it is in another format) moved by
// every offset within `radius`, on an image of the same size: `color`, made opaque,
// where one of them falls, transparent elsewhere. Radius 0 keeps the letters as they are.
QImage SpreadLetters(const QImage& letters, int radius, QRgb color);

}  // namespace qx
