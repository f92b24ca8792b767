// From projected features to map objects: each class takes its shapes (settlement
// points become areas, the sea comes from the coastline, everything is cut to the
// country), then each map sheet generalises them for the scales its classes show at,
// splits what passes the limits of one object and lays them on the 16-bit grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/map_writer.h"
#include "tools/import/classifier_plan.h"
#include "tools/import/features.h"
#include "tools/import/progress.h"
#include "tools/import/style.h"

namespace qx::import {

// The sheet's grid: one unit is `unit` whole metres on both axes.
struct Grid {
  double eastMin = 0, northMin = 0, unit = 1;
  std::int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  double EastMax() const { return eastMin + (double(xMax) - xMin) * unit; }
  double NorthMax() const { return northMin + (double(yMax) - yMin) * unit; }
  TGridPoint ToGrid(XY p) const;
};

// The smallest whole-metre unit at which the box fits a grid of at most 65000 steps a side.
Grid ChooseGrid(const Box& world);

// One class's shape of one feature, in metres.
struct Item {
  int cls = 0;
  const Hit* hit = nullptr;
  std::vector<XY> points;  // point classes one, text classes one or two (the baseline)
  Path line;
  Polygon poly;
};

struct PrepareTally {
  long long wrongShape = 0;       // a shape the class cannot take (a point for a line class ...)
  long long unnamed = 0;          // settlement or text features without a name
  long long pointsAsBuiltup = 0;  // place points drawn as the built-up area around them
  long long pointsAsCircles = 0;  // place points drawn as round areas
  long long pointsInAreas = 0;    // place points already drawn as their own area
  long long clippedAway = 0;      // shapes wholly outside the country
  long long seaFaces = 0;
  long long linesJoined = 0;  // line pieces joined to the one they continue
};

struct Prepared {
  std::vector<std::vector<Item>> byClass;  // per style class
  Box extent;                              // of every item, metres
  PrepareTally tally;
};

// Turns the features into items; features must be projected already. Throws
// InputError when nothing is left to map.
Prepared PrepareItems(const Style& style, const ClassifierPlan& plan, const std::vector<Feature>& features,
                      Progress& progress);

struct SheetParams {
  double factor = 1;                 // raises every tolerance and size threshold
  bool overview = false;             // the coarse whole-country sheet
  double viewDenominator = 0;        // scale of the whole country in a window of about 1000 pixels
  double overviewPixel = 0;          // metres of one pixel of the overview (a view of about 150 pixels)
  double finestDenominator = 15000;  // the closest scale the main map's detail is kept for
};

struct ClassResult {
  long long objects = 0, vertices = 0;
  long long sourceVertices = 0;  // before simplification
  long long split = 0;           // source shapes cut into several objects
  long long small = 0;           // dropped as smaller than a pixel where the class shows
  long long collapsed = 0;       // dropped because simplification or the grid left nothing
  long long overLimit = 0;       // dropped, smallest first, to keep within the objects a map holds
  double tolerance = 0;          // metres
};

struct BuiltSheet {
  std::vector<MapObject> objects;
  std::vector<std::string> settlementName;  // per object: CP1251 name for the city index, empty none
  std::vector<int> styleClass;              // per object
  std::vector<ClassResult> perClass;        // per style class
  std::uint64_t dataBytes = 0;
  long long vertices = 0;
};

// Keeps a sheet within maxObjects: the objects of the most detailed classes (the
// smallest scale at which they still show) give way first, the smallest of them first.
// Settlements are kept. Returns the number dropped.
long long KeepWithinObjectLimit(const Style& style, const ClassifierPlan& plan, BuiltSheet& sheet,
                                std::size_t maxObjects);

BuiltSheet BuildSheet(const Style& style, const ClassifierPlan& plan, const Prepared& prepared,
                      const Grid& grid, AttributeEncoder& encoder, const SheetParams& params,
                      Progress& progress);

// Pixels of the viewer's screen: metres of ground per pixel at a scale denominator.
inline double PixelMetres(double denominator) { return denominator * 0.0254 / 96.0; }
// The most detailed view a main map is generalised for: 1 : 15,000 (7.5 km across a wide
// window), or 1 : 500 when the style keeps street-level classes (buildings, paths:
// classes shown only closer than 1 : 15,000). The viewer lets a view shrink to half the
// denominator in metres in either direction, so 250 m: a view 500 m across fits in a
// window of any shape.
inline constexpr double kFinestDenominator = 15000;
inline constexpr double kStreetDenominator = 500;
double FinestDenominator(const Style& style);

}  // namespace qx::import
