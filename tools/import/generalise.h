// The generalising stage: each map sheet simplifies the shaped items for the scales its
// classes show at, splits what passes the limits of one object and lays them on the
// 16-bit grid; FitSheet raises the tolerances until the sheet fits its data file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/map_writer.h"
#include "tools/import/classifier_plan.h"
#include "tools/import/progress.h"
#include "tools/import/shape.h"
#include "tools/import/style.h"

namespace qx::import {

struct SheetParams {
  double factor = 1;                 // raises every tolerance and size threshold
  bool overview = false;             // the coarse whole-country sheet
  double viewDenominator = 0;        // scale of the whole country in a window of about 1000 pixels
  double overviewPixel = 0;          // metres of one pixel of the overview (a view of about 150 pixels)
  double finestDenominator = 15000;  // the closest scale the main map's detail is kept for
  // A detail sheet of a country cut into sheets: objects down to a pixel at the finest
  // scale are kept, whatever the coarsest scale their class shows at.
  bool detail = false;
  // The items come cut and simplified already (a detail sheet's tile): nothing is
  // simplified again or dropped as small.
  bool pieces = false;
  std::vector<char> classes;  // per style class: the sheet takes it; empty: every class
  // Per style class, the class of the source style whose attribute mapping its objects
  // follow (-1: no attributes); empty: each class its own.
  std::vector<int> attrClass;
  bool Takes(std::size_t cls) const { return classes.empty() || classes[cls]; }
};

// The items of each style class; several classes may share one list.
using ClassItems = std::vector<const std::vector<Item>*>;
ClassItems ItemsOf(const Prepared& prepared);

struct ClassResult {
  long long objects = 0, vertices = 0;
  long long sourceVertices = 0;  // before simplification
  long long split = 0;           // source shapes cut into several objects
  long long small = 0;           // dropped as smaller than a pixel where the class shows
  long long collapsed = 0;       // dropped because simplification or the grid left nothing
  long long overLimit = 0;       // dropped, smallest first, to keep within the objects a map holds
  double tolerance = 0;          // metres
};

// The attribute block of an object of a sheet built with its attributes left for later:
// what AttributeEncoder::Encode is given for it.
struct LaterAttributes {
  std::size_t object;  // in BuiltSheet::objects
  int attrClass;
  const Hit* hit;
  bool withName;
};

struct BuiltSheet {
  std::vector<MapObject> objects;
  std::vector<std::string> settlementName;  // per object: CP1251 name for the city index, empty none
  std::vector<int> styleClass;              // per object
  std::vector<const Hit*> hit;  // per object: the source feature's, shared by its pieces (its name, its id)
  std::vector<ClassResult> perClass;  // per style class
  std::uint64_t dataBytes = 0;
  long long vertices = 0;
  // The blocks still to encode, in the order the objects were made (BuildPieces).
  std::vector<LaterAttributes> laterAttributes;
};

// Keeps a sheet within maxObjects: the objects of the most detailed classes (the
// smallest scale at which they still show) give way first, the smallest of them first.
// Settlements are kept. Returns the number dropped.
long long KeepWithinObjectLimit(const Style& style, const ClassifierPlan& plan, BuiltSheet& sheet,
                                std::size_t maxObjects);

BuiltSheet BuildSheet(const Style& style, const ClassifierPlan& plan, const Prepared& prepared,
                      const Grid& grid, AttributeEncoder& encoder, const SheetParams& params,
                      Progress& progress);
BuiltSheet BuildSheet(const Style& style, const ClassifierPlan& plan, const ClassItems& items,
                      const Grid& grid, AttributeEncoder& encoder, const SheetParams& params,
                      Progress& progress);

// The simplified shape of one item.
struct Simplified {
  Path line;
  std::vector<Polygon> parts;
};
// The items of the classes the sheet takes simplified for it (on several threads), those
// smaller than the sheet keeps left empty (flagged in small).
std::vector<std::vector<Simplified>> SimplifyClasses(const Style& style, const ClassifierPlan& plan,
                                                     const ClassItems& items, const Grid& grid,
                                                     const SheetParams& params,
                                                     std::vector<std::vector<char>>* small = nullptr);

// A sheet of items that are cut and simplified already (params.pieces is implied). The
// objects' attribute blocks are left for EncodeAttributes: the encoder pools coded
// values in the order it meets them, so sheets built on several threads must be
// encoded in an order of their own (dataBytes leaves the blocks out until then).
BuiltSheet BuildPieces(const Style& style, const ClassifierPlan& plan,
                       const std::vector<std::vector<Item>>& items, const Grid& grid,
                       AttributeEncoder& encoder, const SheetParams& params);
// Encodes the blocks BuildPieces left, in the order the objects were made (as building
// the sheet with its attributes would have), and adds them to dataBytes.
void EncodeAttributes(BuiltSheet& sheet, AttributeEncoder& encoder);

// The one loop that fits a sheet (the main map and the overview alike): the sheet is
// built, kept within maxObjects, and built again with every tolerance raised twofold
// while its data pass dataLimit. Each raise adds a line to raises (when given). Throws
// InputError when even kMaxRaise-fold tolerances leave too much data. params.factor
// ends at the factor that fitted.
inline constexpr double kMaxRaise = 256;
BuiltSheet FitSheet(const Style& style, const ClassifierPlan& plan, const Prepared& prepared,
                    const Grid& grid, AttributeEncoder& encoder, SheetParams& params, std::uint64_t dataLimit,
                    std::size_t maxObjects, Progress& progress, std::vector<std::string>* raises);
BuiltSheet FitSheet(const Style& style, const ClassifierPlan& plan, const ClassItems& items, const Grid& grid,
                    AttributeEncoder& encoder, SheetParams& params, std::uint64_t dataLimit,
                    std::size_t maxObjects, Progress& progress, std::vector<std::string>* raises);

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
