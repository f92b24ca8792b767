// The overview map beside the main view: drawn from its files once, then kept as a
// picture; every later paint restores the picture and draws a frame (and a circle at
// its centre) around the area the main view shows.
#pragma once

#include <functional>
#include <memory>

#include <QImage>

#include "render/drawing_map.h"

namespace qx {

class TBMPMap : public TDrawingMap {
public:
  void DrawMap() override;

  // Stores the main view's area (world units) and asks the overview to repaint.
  void SetViewFrame(double northMin, double eastMin, double northMax, double eastMax);

  // The overview view's own conversions and its repaint; the application connects
  // them to the view that shows this layer.
  std::function<int(double north)> NorthToRow;
  std::function<int(double east)> EastToColumn;
  std::function<void()> Redraw;

  const QImage* Picture() const { return picture_.get(); }
  double FrameNorthMin = 0, FrameNorthMax = 0, FrameEastMin = 0, FrameEastMax = 0;

private:
  std::unique_ptr<QImage> picture_;
};

}  // namespace qx
