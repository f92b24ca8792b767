#include "tools/import/layout.h"

#include <algorithm>
#include <cmath>

namespace qx::import {

SheetLayout::SheetLayout(const Style& style, ClassifierPlan& plan, const Prepared& prepared, const Grid& grid,
                         const SheetLimits& limits, Progress& progress, std::vector<std::string>& fitting)
    : style_(style), prepared_(prepared), grid_(grid), limits_(limits), plan_(&plan) {
  // The main map is seen from the whole country in a window of about 1000 pixels down
  // to the finest view; the overview shows the whole country in about 150 pixels.
  const double across = std::max(prepared.extent.Width(), prepared.extent.Height());
  params_.viewDenominator = across / PixelMetres(1.0) / 1000.0;
  params_.finestDenominator = FinestDenominator(style);
  overview_.overview = true;
  overview_.overviewPixel = across / 150.0;
  if (!FitOneSheet(progress, fitting)) CutIntoSheets(progress, fitting);
}

SheetLayout::~SheetLayout() = default;

// One sheet when the detail fits it at its own tolerances (a much larger country is not
// tried); it is then kept within the limits of its map.
bool SheetLayout::FitOneSheet(Progress& progress, std::vector<std::string>& fitting) {
  encoder_ = std::make_unique<AttributeEncoder>(style_, *plan_, prepared_.germanCountry);
  items_ = ItemsOf(prepared_);
  std::size_t itemCount = 0;
  for (const std::vector<Item>& items : prepared_.byClass) itemCount += items.size();
  if (itemCount > 4 * limits_.sheetObjects) return false;
  main_ = BuildSheet(style_, *plan_, items_, grid_, *encoder_, params_, progress);
  if (main_.objects.size() > limits_.sheetObjects || main_.dataBytes > kMaxDataFileBytes) return false;
  KeepWithinObjectLimit(style_, *plan_, main_, limits_.maxObjects);
  if (main_.dataBytes > limits_.maxDataBytes)
    main_ = FitSheet(style_, *plan_, items_, grid_, *encoder_, params_, limits_.maxDataBytes,
                     limits_.maxObjects, progress, &fitting);
  return true;
}

// The country sheet for the coarser views and settlements and borders at every scale,
// the detail in sheets of a 1 m grid; the classes of both in one classifier, their
// attributes as the source style maps them. A country sheet that cannot hold all it
// should at one threshold moves the threshold out (the detail sheets take more classes)
// before its objects give way.
void SheetLayout::CutIntoSheets(Progress& progress, std::vector<std::string>& fitting) {
  const std::size_t countryObjects = std::min(limits_.maxObjects, limits_.sheetObjects);
  for (double threshold = kSheetThreshold;; threshold *= 2) {
    encoder_.reset();
    sheets_ = std::make_unique<SheetClasses>(SplitClasses(style_, *plan_, threshold));
    sheetPlan_ = std::make_unique<ClassifierPlan>(sheets_->style);
    sheetPlan_->Data().bases = sheets_->Bases(style_);
    encoder_ = std::make_unique<AttributeEncoder>(style_, *sheetPlan_, prepared_.germanCountry);
    params_.classes = overview_.classes = sheets_->Takes(false);
    params_.attrClass = overview_.attrClass = sheets_->AttrClasses();
    params_.factor = 1;
    items_ = sheets_->Items(prepared_);
    fitting.clear();
    main_ = FitSheet(sheets_->style, *sheetPlan_, items_, grid_, *encoder_, params_, limits_.maxDataBytes,
                     countryObjects, progress, &fitting);
    long long over = 0;
    for (const ClassResult& r : main_.perClass) over += r.overLimit;
    if ((over == 0 && params_.factor == 1) || threshold >= kMaxSheetThreshold) break;
  }
  plan_ = sheetPlan_.get();
}

std::uint32_t SheetLayout::ClosestScale() const {
  return std::uint32_t(std::lround(params_.finestDenominator * (Cut() ? 1.0 : params_.factor)));
}

BuiltSheet SheetLayout::Overview(Progress& progress) const {
  SheetParams params = overview_;
  return FitSheet(Classes(), *plan_, items_, grid_, *encoder_, params, kMaxDataFileBytes, limits_.maxObjects,
                  progress, nullptr);
}

DetailResult SheetLayout::DetailSheets(const std::string& workDir, Progress& progress,
                                       const SheetWriter& write, const SheetRemover& remove) const {
  if (!Cut()) return {};
  return BuildDetailSheets(*sheets_, *sheetPlan_, prepared_, *encoder_, params_.finestDenominator,
                           std::min(limits_.sheetObjects, std::size_t(kMaxObjects)), limits_.maxDataBytes,
                           workDir, progress, write, remove);
}

}  // namespace qx::import
