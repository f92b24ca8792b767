// Geometry operations on the importer's plain paths, most of them carried out by
// GEOS through OGR: simplification, clipping, splitting, the sea from a coastline.
#pragma once

#include <memory>
#include <vector>

#include "tools/import/features.h"

namespace qx::import {

// Douglas-Peucker; the ends stay.
Path SimplifyLine(const Path& line, double tolerance);
// Topology-preserving simplification: the result is valid when the input was, and a
// polygon may fall apart into several or vanish.
std::vector<Polygon> SimplifyPolygon(const Polygon& poly, double tolerance);

// A region to cut features to (the country): prepared once, asked many times.
class ClipRegion {
public:
  explicit ClipRegion(const std::vector<Polygon>& polygons);
  ~ClipRegion();
  ClipRegion(const ClipRegion&) = delete;
  ClipRegion& operator=(const ClipRegion&) = delete;

  bool Empty() const { return !geom_; }
  // A point on the edge, or at most `edge` metres outside it, is inside.
  bool Contains(XY p, double edge = 0) const;
  // The parts of a line or a polygon inside the region.
  std::vector<Path> ClipLine(const Path& line) const;
  std::vector<Polygon> ClipPolygon(const Polygon& poly) const;
  Box Bounds() const { return box_; }

private:
  struct Impl;
  std::unique_ptr<Impl> geom_;
  Box box_;
};

// The lines joined end to end into rings; a chain left open (a border the extract's
// box cuts) is closed along the box's edge on the side that holds more of the box.
std::vector<Polygon> CloseAlongBox(const std::vector<Path>& lines, const Box& box);

// The pieces merged where they touch or overlap, or lie less than `gap` metres apart
// (houses along a street, blocks of flats on both sides of it): the outlines of the
// union, largest first. Invalid pieces are mended first; a gap of 0 merges only what
// touches.
std::vector<Polygon> MergeAreas(const std::vector<Polygon>& pieces, double gap);

// The parts of a polygon inside a box.
std::vector<Polygon> ClipPolygonToBox(const Polygon& poly, const Box& box);

// The water side of a coastline (land lies on the left of its direction, as in
// OpenStreetMap) within box: the coast's loose ends are carried to the box's edge, the
// lines and the box cut the plane into faces, and the faces that the water side of
// the coast points into are the sea.
std::vector<Polygon> SeaFromCoastline(const std::vector<Path>& coast, const Box& box);

// A point inside the polygon (not on a hole), for labels and point classes.
XY PointOnSurface(const Polygon& poly);
double Area(const Polygon& poly);  // outer minus holes, m2
double SignedArea(const Path& ring);
bool InsidePolygon(const Polygon& poly, XY p);
bool IsValidPolygon(const Polygon& poly);
double Length(const Path& line);

// A round area of 24 points.
Polygon Circle(XY centre, double radius);

}  // namespace qx::import
