// Where the main window opens: at its remembered place when that place is still one a
// user can see and use, else at two thirds of the screen, centred.
#pragma once

#include <vector>

#include <QRect>
#include <QSize>

#include "app/command_line.h"

namespace qx {

// The smallest window that still shows a usable map beside the side panel.
inline constexpr QSize kSmallestUsableWindow{400, 300};

// Two thirds of the screen's available area each way, centred in it.
QRect FirstStartGeometry(const QRect& available);

// True when a window of this geometry (its client area in screen coordinates) can be
// used on these screens (their available areas): at least kSmallestUsableWindow, no
// larger than the screen it stands on, and its top edge (where the title bar is) on that
// screen for a good part of its width, so that it can be grabbed and moved.
bool SaneWindowGeometry(const QRect& geometry, const std::vector<QRect>& screens);

// The area a view of nowPixels shows for an area saved on a view of savedPixels: the
// same centre and the same pixels per metre, so that the map comes back at the scale it
// was left at whatever size the window has when it is shown. Without a saved size (or
// with an unusable one) the saved area itself.
TWorldArea AreaAtSize(const TWorldArea& saved, QSize savedPixels, QSize nowPixels);

}  // namespace qx
