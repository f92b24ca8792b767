// The layout stage, between shaping and the overview: a country whose detail fits one
// sheet at its own tolerances becomes one main map, generalised until its data file
// holds it; any other is cut into a country sheet for the coarser views (with
// settlements and borders at every scale) and detail sheets of a 1 m grid, all drawn
// with one classifier that holds the classes of both. The stages after it see the same
// either way: the classifier (its style, plan and attribute encoder), the main sheet,
// the overview built from the classifier's items and the closest scale; a cut adds the
// detail sheets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/map_header.h"
#include "tools/import/classifier_plan.h"
#include "tools/import/generalise.h"
#include "tools/import/progress.h"
#include "tools/import/shape.h"
#include "tools/import/style.h"
#include "tools/import/tiles.h"

namespace qx::import {

struct SheetLimits {
  std::uint64_t maxDataBytes = kMaxDataFileBytes;     // the main map's data file
  std::size_t maxObjects = std::size_t(kMaxObjects);  // objects per map
  // Objects a sheet holds before the country is cut into sheets (also when the data
  // pass 16 MB).
  std::size_t sheetObjects = std::size_t(kMaxObjects);
};

class SheetLayout {
public:
  // Chooses one sheet or a cut and builds the main sheet (the generalising stage); each
  // raise of its tolerances adds a line to fitting. The style, plan, items and grid must
  // outlive the layout.
  SheetLayout(const Style& style, ClassifierPlan& plan, const Prepared& prepared, const Grid& grid,
              const SheetLimits& limits, Progress& progress, std::vector<std::string>& fitting);
  ~SheetLayout();
  SheetLayout(const SheetLayout&) = delete;
  SheetLayout& operator=(const SheetLayout&) = delete;

  bool Cut() const { return sheets_ != nullptr; }
  // The classifier every sheet is drawn with: the source style's for one sheet, the
  // classes of both kinds of sheet for a cut.
  const Style& Classes() const { return sheets_ ? sheets_->style : style_; }
  ClassifierPlan& Plan() const { return *plan_; }
  AttributeEncoder& Encoder() const { return *encoder_; }
  const BuiltSheet& Main() const { return main_; }
  // How far the main sheet's tolerances were raised to fit.
  double Factor() const { return params_.factor; }
  // The closest view the viewer goes to: as close as the detail was kept for (coarser
  // when one sheet's tolerances had to be raised; a cut's detail sheets keep it all).
  std::uint32_t ClosestScale() const;
  // The coarsest denominator the detail sheets are drawn at, 0 for one sheet.
  std::uint32_t DetailScale() const { return sheets_ ? sheets_->detailHi : 0; }

  // The overview, generalised for a view of the whole country about 150 pixels across.
  BuiltSheet Overview(Progress& progress) const;
  // A cut country's detail sheets, each handed to write as it is built (see
  // BuildDetailSheets); none for one sheet.
  DetailResult DetailSheets(const std::string& workDir, Progress& progress, const SheetWriter& write,
                            const SheetRemover& remove) const;

private:
  bool FitOneSheet(Progress& progress, std::vector<std::string>& fitting);
  void CutIntoSheets(Progress& progress, std::vector<std::string>& fitting);

  const Style& style_;
  const Prepared& prepared_;
  const Grid& grid_;
  const SheetLimits limits_;
  SheetParams params_, overview_;
  std::unique_ptr<SheetClasses> sheets_;  // a cut country's classes
  std::unique_ptr<ClassifierPlan> sheetPlan_;
  ClassifierPlan* plan_;  // the source plan, or sheetPlan_
  std::unique_ptr<AttributeEncoder> encoder_;
  ClassItems items_;  // per class of the classifier
  BuiltSheet main_;
};

}  // namespace qx::import
