// The arithmetic of a map view: which world rectangle it shows, at which scale,
// and how world, pixel and sheet-grid coordinates convert into each other.
// Kept free of windows and canvases so that it can be used and tested as a value.
#pragma once

#include <cmath>
#include <cstdint>

#include "render/grid_transform.h"

namespace qx {

// The same into 64 bits, for pixel shifts that may be far larger than a window.
inline std::int64_t RoundToInt64(double v) {
  constexpr double kLimit = 9.0e18;
  if (v >= kLimit) return static_cast<std::int64_t>(kLimit);
  if (v <= -kLimit) return -static_cast<std::int64_t>(kLimit);
  if (v != v) return 0;
  return std::llrint(v);
}

inline double Hypot(double a, double b) { return std::sqrt(a * a + b * b); }

// Metres per inch: the scale denominator is ground metres per metre of output.
inline constexpr double kMetresPerInch = 0.0254;
// Below this many pixels per world unit the view draws nothing.
inline constexpr double kMinDrawScale = 0.00001;

// Where a sheet's grid lies in the world: what the grid transform is made from.
struct TSheetPlacement {
  double NorthScale = 0, EastScale = 0;  // world units per grid unit
  double NorthMin = 0, EastMin = 0;      // world position of the grid minimum
  std::int16_t GridXMin = 0, GridYMin = 0;
};

// The world rectangle covering several sheets; empty until the first one is added.
struct TWorldExtent {
  double NorthMin = 0, EastMin = 0, NorthMax = 0, EastMax = 0;
  bool Empty = true;
  void Add(double northMin, double eastMin, double northMax, double eastMax);
};

struct TPixelShift {
  std::int64_t dx = 0, dy = 0;  // positive dx moves the picture right, positive dy down
  bool Far = false;             // a whole window or more: nothing of the old picture stays
};

// The fields are public state: drawing, location and the status readout read them.
class TViewGeometry {
public:
  // The area: south, west, north and east edges.
  double NorthMin = 0, EastMin = 0, NorthMax = 0, EastMax = 0;
  double ViewLimit = 10.0;  // smallest world extent in either direction
  bool ScaleValid = false;
  double ScaleDenominator = 0;
  std::uint16_t ScaleNumber = 0;
  std::int16_t PixelWidth = 0, PixelHeight = 0;
  TGridTransform Grid{0, 0, 0, 0};  // of the sheet set last
  double WidthFitScale = 0, HeightFitScale = 0;
  double Scale = 0;  // pixels per world unit
  double NorthExtent = 0, EastExtent = 0;
  std::int16_t BaseColumn = 0, BaseRow = 0;

  // Shows the rectangle spanned by two corners given in any order, widened to
  // ViewLimit and then to the aspect of the pixel size. A pixel size of 0 takes
  // the fallback (the control's size). Returns true when a new scale was set (the
  // caller then redraws and announces the change); false when the extents or the
  // window are empty, in which case the previous scale stays.
  bool FitArea(double north1, double east1, double north2, double east2, int fallbackWidth,
               int fallbackHeight, double pixelsPerInch);

  // Puts the south-west corner at (north, east) keeping extents and scale. windowWidth
  // and windowHeight decide whether the old picture can be scrolled.
  TPixelShift MoveArea(double north, double east, int windowWidth, int windowHeight);

  // After PixelWidth and PixelHeight took a new window size: keeps the scale and
  // the world point under the top-left corner. Nothing without a scale.
  void KeepScaleOnResize();

  // Recomputes the two scale values for the device's pixels per inch.
  void UpdateScaleValues(double pixelsPerInch);

  // The grid transform of one sheet: afterwards GridXToColumn of a grid x equals
  // EastToColumn of its world east without an intermediate rounding.
  void SetGridTransform(const TSheetPlacement& sheet);

  std::int16_t NorthToRow(double north) const { return RoundToInt16(BaseRow - (north - NorthMin) * Scale); }
  std::int16_t EastToColumn(double east) const { return RoundToInt16((east - EastMin) * Scale + BaseColumn); }
  double RowToNorth(double row) const { return (BaseRow - row) / Scale + NorthMin; }
  double ColumnToEast(double column) const { return (column - BaseColumn) / Scale + EastMin; }
  std::int16_t GridXToColumn(double x) const { return Grid.GridXToColumn(x); }
  std::int16_t GridYToRow(double y) const { return Grid.GridYToRow(y); }
  std::int16_t ColumnToGridX(double column) const { return Grid.ColumnToGridX(column); }
  std::int16_t RowToGridY(double row) const { return Grid.RowToGridY(row); }
};

// The two scale values: N of the scale 1 : N for the device's pixels per inch, and
// the rounded square root of N kept to 16 bits, against which class records state
// their visible ranges.
double ScaleDenominatorFor(double scale, double pixelsPerInch);
std::uint16_t ScaleNumberFor(double scaleDenominator);

// The half-size factor by which ShowObject widens the current view around a point
// object: S*S/2 with S the class's two scale bounds summed in 16 bits and S*S taken
// in signed 32 bits, as the class tables expect.
double PointZoomFactor(std::uint16_t minScale, std::uint16_t maxScale);

}  // namespace qx
