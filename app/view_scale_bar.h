// The scale bar in the main view's bottom-left corner: over the map and not part of it,
// as the credit line in the other corner, so the map's own drawing is the same with or
// without it. The saved pictures carry the same bar.
#pragma once

#include <functional>

#include <QRect>
#include <QWidget>

class QImage;
class QPainter;

namespace qx {

// The longest bar the view shows, in the view's (logical) pixels.
inline constexpr int kViewScaleBarPixels = 150;

// The pixels the bar takes in area (pixels of the canvas, ratio of them to a logical
// pixel) for metresPerPixel ground metres per canvas pixel, with a little room around
// it; empty when no bar fits.
QRect CornerScaleBarBox(const QRect& area, double metresPerPixel, double ratio = 1);
// Draws the bar in the bottom-left corner of area (the painter's units, ratio of them
// to a logical pixel).
void PaintCornerScaleBar(QPainter& painter, const QRect& area, double metresPerPixel, double ratio = 1);
// The same bar drawn into a picture of the view, whose pixels are the canvas's.
void PaintCornerScaleBar(QImage& picture, double metresPerPixel, double ratio = 1);

class TScaleBarLine : public QWidget {
  Q_OBJECT
public:
  // Lies in view's bottom-left corner (a child of it, passing the mouse through) and
  // stays there as view changes size; draws the bar for metresPerPixel (ground metres
  // per pixel of the view's canvas, 0 when the view has no scale) whenever it paints,
  // which it does with the map under it.
  TScaleBarLine(QWidget* view, std::function<double()> metresPerPixel);

protected:
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void Place();

  std::function<double()> metresPerPixel_;
};

}  // namespace qx
