#include "app/window_place.h"

#include <algorithm>
#include <cmath>

namespace qx {

QRect FirstStartGeometry(const QRect& available) {
  QRect r(0, 0, std::max(1, available.width() * 2 / 3), std::max(1, available.height() * 2 / 3));
  r.moveCenter(available.center());
  return r;
}

bool SaneWindowGeometry(const QRect& geometry, const std::vector<QRect>& screens) {
  if (geometry.width() < kSmallestUsableWindow.width() || geometry.height() < kSmallestUsableWindow.height())
    return false;
  // The window frame and title bar lie outside the client area; a little slack lets a
  // window that filled its screen come back as it was.
  constexpr int kFrameSlack = 64;
  for (const QRect& screen : screens) {
    if (screen.isEmpty()) continue;
    if (geometry.width() > screen.width() + kFrameSlack || geometry.height() > screen.height() + kFrameSlack)
      continue;
    // The title bar stands just above the client area's top edge.
    const int top = geometry.top();
    if (top < screen.top() || top > screen.bottom() - kFrameSlack) continue;
    const int left = std::max(geometry.left(), screen.left());
    const int right = std::min(geometry.right(), screen.right());
    if (right - left + 1 >= std::min(geometry.width(), kSmallestUsableWindow.width()) / 2) return true;
  }
  return false;
}

TWorldArea AreaAtSize(const TWorldArea& saved, QSize savedPixels, QSize nowPixels) {
  if (savedPixels.width() <= 0 || savedPixels.height() <= 0 || nowPixels.width() <= 0 ||
      nowPixels.height() <= 0)
    return saved;
  const double northExtent = std::abs(saved.North2 - saved.North1);
  const double eastExtent = std::abs(saved.East2 - saved.East1);
  // The view fits the area the narrower way and shows more the other: the scale is the
  // one it fitted.
  const double perPixel = std::max(northExtent / savedPixels.height(), eastExtent / savedPixels.width());
  if (!std::isfinite(perPixel) || !(perPixel > 0)) return saved;
  const double north = (saved.North1 + saved.North2) / 2, east = (saved.East1 + saved.East2) / 2;
  const double halfN = perPixel * nowPixels.height() / 2, halfE = perPixel * nowPixels.width() / 2;
  return TWorldArea{north - halfN, east - halfE, north + halfN, east + halfE};
}

}  // namespace qx
