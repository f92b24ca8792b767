// The shaping stage: each class takes its shapes from the projected features
// (settlement points become areas, the sea comes from the coastline, everything is cut
// to the country), and the grid the map sheets lie on is chosen from what it made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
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
  // A settlement's main piece: the one the city index names and the map captions. Its
  // other pieces keep the class and describe themselves by their own name attribute.
  bool mainPiece = true;
};

struct PrepareTally {
  long long wrongShape = 0;              // a shape the class cannot take (a point for a line class ...)
  long long unnamed = 0;                 // settlement or text features without a name
  long long pointsAsBuiltup = 0;         // place points drawn as the built-up area around them
  long long builtupMerged = 0;           // built-up areas merged into a neighbouring one of their place
  long long pointsAsBuildings = 0;       // place points drawn as the houses around them, merged
  long long pointsAsOutlines = 0;        // place points drawn as the named outline around them (quarters)
  long long outlinesOverNeighbours = 0;  // outlines not taken: they hold another place's point
  long long pointsAsCircles = 0;         // place points drawn as round areas
  long long pointsAsMarks = 0;           // place points drawn as a small mark at the point
  long long areasRankedByPoints = 0;     // settlement areas that took the rank of the place point inside
  long long foreignPlaces = 0;           // settlement shapes left out: their place lies abroad
  long long disksInMunicipalities = 0;   // of them cut to the municipality of their name
  long long pointsInAreas = 0;           // place points already drawn as their own area
  long long strayAreasJoined = 0;        // settlement areas beside a point of their name, ranked by it
  long long placesFromAreas = 0;         // places made from named areas (municipalities) lacking one
  long long placesTwice = 0;             // a place point given again at the same spot under the same name
  long long clippedAway = 0;             // shapes wholly outside the country
  long long seaFaces = 0;
  long long linesJoined = 0;  // line pieces joined to the one they continue
};

struct Prepared {
  std::vector<std::vector<Item>> byClass;      // per style class
  std::vector<std::unique_ptr<Hit>> madeHits;  // of the places made from named areas
  Box extent;                                  // of every item, metres
  std::string country;                         // where the country's outline came from
  int mainDivision = 0;                        // the administrative level of the main division, 0: none
  bool germanCountry = false;                  // its names are German by their letters (LetterVote)
  // A settlement's place node, by the hit its items carry: where its caption goes.
  std::unordered_map<const Hit*, XY> placeNodes;
  PrepareTally tally;
};

// Turns the features into items, their shapes moved there (the features keep their
// hits); features must be projected already. Throws
// InputError when nothing is left to map.
Prepared PrepareItems(const Style& style, const ClassifierPlan& plan, std::vector<Feature>& features,
                      Progress& progress);

}  // namespace qx::import
