// The program's icon: a small map sheet (land, forest, sea, a river, a road and a
// town). One description of its shapes gives both the SVG of the desktop theme and
// the pictures the window and the PNG sizes use, so the two never drift apart.
#pragma once

#include <string>

#include <QIcon>
#include <QImage>

namespace qx {

// The icon's side in the units its shapes are given in.
inline constexpr int kIconDesignSize = 64;

// The icon drawn into a square picture of `size` pixels (antialiased, transparent corners).
QImage AppIconImage(int size);
// The icon as an SVG document of kIconDesignSize units.
std::string AppIconSvg();
// The icon at the usual window and task-bar sizes.
QIcon AppIcon();

}  // namespace qx
