// The tiling stage: a country whose detail does not fit one sheet is cut into map sheets.
// The country sheet keeps what the views coarser than a threshold scale show, generalised
// for them, and what exists once (settlements, borders) at every scale; detail sheets,
// rectangles of a 1 m grid, hold every other class in full and are drawn only closer than
// the threshold. A class drawn on both sides of the threshold becomes two classes whose
// scale ranges meet there, one per kind of sheet.
//
// Lines and areas are cut where they cross a tile's edge; each cut vertex is worked out
// once from the segment it lies on, and tile edges lie on whole metres, so neighbouring
// sheets put it on the same world position. An area class with a drawn outline is written
// fill-only in the detail sheets, and its outline (the feature's own, never the cut) as
// lines of a companion line class with the area's pen, colour and width.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "classifier/class_bases.h"
#include "tools/import/classifier_plan.h"
#include "tools/import/generalise.h"
#include "tools/import/progress.h"
#include "tools/import/shape.h"
#include "tools/import/style.h"

namespace qx::import {

// Detail sheets are drawn closer than 1 : 100,000, the country sheet's copies from there;
// a country sheet that cannot hold its share doubles it, up to 1 : 800,000.
inline constexpr double kSheetThreshold = 100000;
inline constexpr double kMaxSheetThreshold = 800000;
// The longest side of a detail sheet: its 1 m grid has at most 65535 steps.
inline constexpr double kMaxTileMetres = 60000;
// Two characters each of [0-9A-Z]: the codes a detail sheet may have.
inline constexpr int kMaxDetailSheets = 36 * 36;
std::string DetailSheetCode(int index);

enum class ClassRole : std::uint8_t {
  Country,  // the country sheet only: shown from the threshold on, or a copy for those scales
  Once,     // the country sheet at every scale (settlements, borders)
  Detail,   // the detail sheets: shown closer than the threshold, or a copy for those scales
  Outline,  // the detail sheets: the outline of a fill-only detail area class
};

// The classes of every sheet of a cut country, in drawing order (the one classifier).
struct SheetClasses {
  Style style;
  std::vector<int> source;  // per class: the class of the source style its items come from
  std::vector<ClassRole> role;
  std::vector<int> outline;          // per detail area class: its outline class, else -1
  std::uint16_t thresholdScale = 0;  // detail classes show up to this scale number
  std::uint32_t detailHi = 0;        // the coarsest denominator of that scale number

  std::vector<char> Takes(bool detail) const;
  // Per class, the source class whose attributes its objects carry (-1: none).
  std::vector<int> AttrClasses() const;
  // Each class's items: those of its source class.
  ClassItems Items(const Prepared& prepared) const;
  // Every class under another code or kind than its source class, linked to it: the
  // viewer shows both as the source's one class.
  std::vector<TClassBaseLink> Bases(const Style& source) const;
};
SheetClasses SplitClasses(const Style& style, const ClassifierPlan& sourcePlan, double threshold);

struct Tile {
  Box box;  // world metres, on whole metres
};

// Rectangles that cover the data, each small enough for its load: cells of a fine grid
// carry an estimate of the objects and bytes in them, and a rectangle is halved along
// its longer side, where the load balances, until each part is within the limits.
class TileLayout {
public:
  struct Load {
    double objects = 0, bytes = 0;
  };
  // cols x rows cells of `cell` metres from origin (whole metres), load per cell row by row.
  TileLayout(XY origin, double cell, int cols, int rows, const std::vector<Load>& load, Load limit,
             double maxSide = kMaxTileMetres);

  const std::vector<Tile>& Tiles() const { return tiles_; }
  // The tile a point lies in (points beyond the cells: the nearest).
  int TileAt(XY p) const;
  std::vector<int> TilesOver(const Box& b) const;
  // The world lines on which some tile has an edge, ascending.
  const std::vector<double>& EdgesX() const { return edgesX_; }
  const std::vector<double>& EdgesY() const { return edgesY_; }

private:
  int Column(double x) const;
  int Row(double y) const;

  XY origin_;
  double cell_;
  int cols_, rows_;
  std::vector<int> cellTile_;
  std::vector<Tile> tiles_;
  std::vector<double> edgesX_, edgesY_;
};

// The line with a vertex added wherever it crosses a tile edge (the closing segment
// too when closed). Each added vertex follows from its segment alone, whichever way
// the segment runs.
Path AddEdgeCrossings(const Path& line, const TileLayout& tiles, bool closed);
// The pieces of a line in each tile it crosses, with the tile: neighbouring pieces
// share their cut vertex exactly.
std::vector<std::pair<int, Path>> CutLine(const Path& line, const TileLayout& tiles);

// One detail sheet: its code, grid and figures (the objects are written as soon as built).
struct DetailSheet {
  std::string code;
  Grid grid;
  long long objects = 0, vertices = 0;
  std::uint64_t dataBytes = 0;
  std::vector<ClassResult> perClass;
};

// A 1 m grid over a tile.
Grid TileGrid(const Box& box);

using SheetWriter = std::function<void(const std::string& code, const Grid& grid, const BuiltSheet& sheet)>;
using SheetRemover = std::function<void(const std::string& code)>;

struct DetailResult {
  std::vector<DetailSheet> sheets;  // those with objects, in code order
  // Per class: items dropped as smaller than a pixel at the finest scale, and the
  // vertices of the items before simplification.
  std::vector<long long> small, sourceVertices;
};

// Simplifies the detail classes, lays out the tiles, cuts the items (each tile's pieces
// kept in a file of its own under workDir until the tile is built) and builds each tile
// (on several threads), handing each to write. A tile over the limits (the estimate was
// short) makes the layout start again with smaller tiles; remove takes away what the
// earlier layout wrote. Throws InputError when the data need more sheets than there
// are codes.
DetailResult BuildDetailSheets(const SheetClasses& classes, const ClassifierPlan& plan,
                               const Prepared& prepared, AttributeEncoder& encoder, double finestDenominator,
                               std::size_t maxObjects, std::uint64_t maxBytes, const std::string& workDir,
                               Progress& progress, const SheetWriter& write, const SheetRemover& remove);

}  // namespace qx::import
