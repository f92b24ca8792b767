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

// The point and tolerances of one sheet's search, all in its integer grid.
struct TGridProbe {
  std::int32_t X = 0, Y = 0;        // the located point
  std::int64_t TolX = 0, TolY = 0;  // truncated toward zero; may exceed 16 bits
};

// The distance of the current object of `map` to the probe, when it is strictly
// nearer than the tolerance radius; false when the object is out of reach.
// The object must have been made current (SelectObject) before.
bool MeasureObject(TMap& map, const TGridProbe& probe, double& distance);

}  // namespace qx
