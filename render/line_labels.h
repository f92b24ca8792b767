// Where a name goes along a line on the screen: on stretches straight enough to carry
// the letters, never past the line's ends, read left to right (never upside down), and
// again every so many pixels along a long line.
#pragma once

#include <vector>

namespace qx {

struct TLinePoint {
  double X = 0, Y = 0;  // pixels, rows running down
};

// One name along the line: the middle of its baseline stretch and its turn, in tenths
// of a degree anticlockwise on the screen (0-3599, never between 900 and 2700 exclusive:
// the text reads left to right).
struct TLineLabelPlace {
  double X = 0, Y = 0;
  int Escapement = 0;
  // A name bent with its line: the middle of each letter's baseline stretch and its
  // turn, in the order of the text (then X, Y are the middle of the name on the line,
  // Escapement the first letter's).
  std::vector<TLineLabelPlace> Letters;
};

struct TLineLabelRequest {
  double TextWidth = 0;   // pixels the name takes along the line
  double TextHeight = 0;  // its height: the bend a stretch may have grows with it
  // One name per this many pixels of line; 0: once, at the middle of the line's part in
  // Window.
  double Spacing = 0;
  // The part of the picture the names are wanted in (left, top, right, bottom): a name
  // whose middle falls outside is left out.
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  // The width of each letter of the name, in order (summing to TextWidth): given, a
  // slot with no stretch straight enough takes the name bent letter by letter along a
  // line that bends gently enough; empty, such a slot stays unnamed.
  std::vector<double> Advances;
};

// The pieces of one named line joined end to end where one ends at a point where another
// starts or ends (a street mapped as many short ways): each chain once, in the order of
// its first piece; a branch goes on from whichever piece is found first.
std::vector<std::vector<TLinePoint>> JoinPieces(std::vector<std::vector<TLinePoint>> pieces);

// The places of the name on the line through points (in order). Slots along the line
// lie at fixed distances from its first point, so a pan keeps the names where they were.
std::vector<TLineLabelPlace> PlaceAlongLine(const std::vector<TLinePoint>& points,
                                            const TLineLabelRequest& request);

}  // namespace qx
