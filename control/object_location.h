// Object location: the objects lying at or near a point of the map view, nearest
// first. The map control keeps the list and steps through it (SelectFound); the
// search itself is TMapControl::LocateObjects.
#pragma once

#include <cstdint>
#include <vector>

namespace qx {

class TMap;

// One found object.
struct TLocatedObject {
  std::int16_t MapIndex = 0;     // sheet in the view's container
  std::int16_t ObjectIndex = 0;  // object in that sheet
  double Distance = 0;           // in grid units of that sheet; smaller is nearer
  // The distance in world metres (0 when not known): finds on sheets of different grid
  // units are ordered by it.
  double Metres = 0;
  // The object it is a piece of, in every sheet of the set: the number its pieces share
  // (0: an object of its own) and the class the user knows it by.
  std::uint32_t Source = 0;
  std::int16_t BaseClass = -1;
};

// Found-object commands (SelectFound); a code n >= 0 selects entry n.
inline constexpr int kFoundFirst = 0;
inline constexpr int kFoundClear = -1;
inline constexpr int kFoundNext = -3;
inline constexpr int kFoundPrevious = -4;
inline constexpr int kFoundLast = -5;
inline constexpr int kFoundShow = -6;
inline constexpr int kFoundReselect = -7;

// Search radius in world units: 3 mm of the map at the view's scale.
inline constexpr double kLocateToleranceFactor = 0.003;
// A point object counts as nearer than a line at the same distance.
inline constexpr double kPointDistanceWeight = 0.7;

// Inserts e before the first entry that is farther (after equal ones) and drops
// the farthest entry when the list then holds more than maxFound. Farther is by Metres
// where they differ, else by Distance.
void InsertLocated(std::vector<TLocatedObject>& list, const TLocatedObject& e, std::size_t maxFound);
// The same for one piece of a cut object: a piece of the same object (same Source, not
// 0, and BaseClass) already listed keeps its place when it is as near, else gives it up
// to e; the object is listed once.
void InsertLocatedOnce(std::vector<TLocatedObject>& list, const TLocatedObject& e, std::size_t maxFound);

// The point and tolerances of one sheet's search, all in its integer grid.
struct TGridProbe {
  std::int32_t X = 0, Y = 0;        // the located point
  std::int64_t TolX = 0, TolY = 0;  // truncated toward zero; may exceed 16 bits
  // A detail sheet of a cut data set: its areas are cut along its grid's edges, and an
  // area's side lying on one of them is the cut, not the area's own edge, which no
  // click may find (the country territory along every seam).
  bool CutEdges = false;
  std::int32_t EdgeXMin = 0, EdgeYMin = 0, EdgeXMax = 0, EdgeYMax = 0;
};

// The distance of the current object of `map` to the probe, when it is strictly
// nearer than the tolerance radius; false when the object is out of reach.
// The object must have been made current (SelectObject) before.
bool MeasureObject(TMap& map, const TGridProbe& probe, double& distance);

}  // namespace qx
