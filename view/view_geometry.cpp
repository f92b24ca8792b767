/*
 * Fits a world rectangle into a pixel window and derives the scale, edges and offsets that the
 * coordinate conversions use. FitArea sets edges, extents, scale and base pixel together, and ends
 * by refreshing the two scale values. MoveArea and KeepScaleOnResize then change the edges but
 * leave the scale alone. SetGridTransform bakes the current edges and scale into Grid, so it has
 * to run again after any of these.
 */
#include "view/view_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace qx {

namespace {

// Saturates, since a plain cast would turn 40000 into a negative size.
std::int16_t ClampPixels(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

// Widens [lo, hi] symmetrically to at least `limit`.
void WidenTo(double limit, double& lo, double& hi, double& extent) {
  if (extent < limit) {
    const double d = (limit - extent) / 2;
    lo -= d;
    hi += d;
    extent = limit;
  }
}

}  // namespace

void TWorldExtent::Add(double northMin, double eastMin, double northMax, double eastMax) {
  // The first rectangle is copied, because a minimum against the initial zeros would stretch the
  // extent to the world origin.
  if (Empty) {
    NorthMin = northMin;
    EastMin = eastMin;
    NorthMax = northMax;
    EastMax = eastMax;
    Empty = false;
    return;
  }
  NorthMin = std::min(NorthMin, northMin);
  EastMin = std::min(EastMin, eastMin);
  NorthMax = std::max(NorthMax, northMax);
  EastMax = std::max(EastMax, eastMax);
}

bool TViewGeometry::FitArea(double north1, double east1, double north2, double east2, int fallbackWidth,
                            int fallbackHeight, double pixelsPerInch) {
  NorthMin = north1 <= north2 ? north1 : north2;
  NorthMax = north1 <= north2 ? north2 : north1;
  EastMin = east1 <= east2 ? east1 : east2;
  EastMax = east1 <= east2 ? east2 : east1;
  NorthExtent = NorthMax - NorthMin;
  EastExtent = EastMax - EastMin;
  WidenTo(ViewLimit, NorthMin, NorthMax, NorthExtent);
  WidenTo(ViewLimit, EastMin, EastMax, EastExtent);

  // A size taken from the fallback is stored, so later calls keep it.
  if (PixelWidth == 0) PixelWidth = ClampPixels(fallbackWidth);
  if (PixelHeight == 0) PixelHeight = ClampPixels(fallbackHeight);

  if (NorthExtent == 0 || EastExtent == 0) return false;
  // A non-finite corner or an empty window would give an infinite or undefined
  // area; the previous scale stays instead.
  if (!std::isfinite(NorthExtent) || !std::isfinite(EastExtent)) return false;
  if (PixelWidth <= 0 || PixelHeight <= 0) return false;

  WidthFitScale = PixelWidth / EastExtent;
  HeightFitScale = PixelHeight / NorthExtent;
  // The smaller scale wins so the whole area fits, and the other direction is widened to fill the
  // window. With 800 x 400 pixels and an area of 100 x 100 the scales are 8 and 4; 4 is used, and
  // east grows by 50 on each side to 200.
  if (WidthFitScale > HeightFitScale) {
    Scale = HeightFitScale;
    const double d = (PixelWidth / Scale - EastExtent) / 2;
    EastMin -= d;
    EastMax += d;
    EastExtent = EastMax - EastMin;
  } else {
    Scale = WidthFitScale;
    const double d = (PixelHeight / Scale - NorthExtent) / 2;
    NorthMin -= d;
    NorthMax += d;
    NorthExtent = NorthMax - NorthMin;
  }
  BaseColumn = 0;
  // Rows grow downwards, so the south edge maps to the window height.
  BaseRow = PixelHeight;
  ScaleValid = Scale > 0;
  if (!ScaleValid) return false;
  UpdateScaleValues(pixelsPerInch);
  return true;
}

TPixelShift TViewGeometry::MoveArea(double north, double east, int windowWidth, int windowHeight) {
  TPixelShift shift;
  // Needs the old edges, so it precedes their update. Moving 10 units east at scale 2 gives dx =
  // -20.
  shift.dx = RoundToInt64((EastMin - east) * Scale);
  shift.dy = RoundToInt64((north - NorthMin) * Scale);
  shift.Far = std::llabs(shift.dx) >= windowWidth || std::llabs(shift.dy) >= windowHeight;
  NorthMin = north;
  NorthMax = north + NorthExtent;
  EastMin = east;
  EastMax = east + EastExtent;
  return shift;
}

void TViewGeometry::KeepScaleOnResize() {
  // Written this way so that NaN also returns.
  if (!(Scale > 0)) return;
  NorthExtent = PixelHeight / Scale;
  EastExtent = PixelWidth / Scale;
  EastMax = EastMin + EastExtent;
  NorthMin = NorthMax - NorthExtent;
  BaseRow = PixelHeight;
}

void TViewGeometry::UpdateScaleValues(double pixelsPerInch) {
  ScaleDenominator = ScaleDenominatorFor(Scale, pixelsPerInch);
  ScaleNumber = ScaleNumberFor(ScaleDenominator);
}

void TViewGeometry::SetGridTransform(const TSheetPlacement& sheet) {
  Grid.ColumnScale = Scale * sheet.EastScale;
  Grid.RowScale = Scale * sheet.NorthScale;
  // The grid minimum lands on the column of the sheet's west edge.
  Grid.ColumnOffset = BaseColumn - sheet.GridXMin * Grid.ColumnScale + Scale * (sheet.EastMin - EastMin);
  Grid.RowOffset = BaseRow + sheet.GridYMin * Grid.RowScale - Scale * (sheet.NorthMin - NorthMin);
}

double ScaleDenominatorFor(double scale, double pixelsPerInch) {
  return pixelsPerInch / (kMetresPerInch * scale);
}

std::uint16_t ScaleNumberFor(double scaleDenominator) {
  const double root = std::nearbyint(std::sqrt(scaleDenominator));
  // Also catches NaN, from a negative denominator, before the integer cast.
  if (!std::isfinite(root) || root < 0) return 0;
  // Only the low 16 bits are kept.
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(std::fmod(root, 65536.0)));
}

double PointZoomFactor(std::uint16_t minScale, std::uint16_t maxScale) {
  const auto s = static_cast<std::uint16_t>(minScale + maxScale);
  // Multiplied unsigned because signed overflow is undefined; sums from 46341 up come out
  // negative.
  const auto square = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) * s);
  return square / 2.0;
}

}  // namespace qx
