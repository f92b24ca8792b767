#include "tools/import/importer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "tools/import/auto_style.h"
#include "tools/import/errors.h"
#include "tools/import/generalise.h"
#include "tools/import/output.h"
#include "tools/import/projection.h"
#include "tools/import/shape.h"
#include "tools/import/source_reader.h"
#include "tools/import/tiles.h"

namespace fs = std::filesystem;

namespace qx::import {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

}  // namespace

std::string FindDefaultStyle(const std::string& programPath) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(programPath, ec);
  const fs::path dir = exe.parent_path();
  for (const fs::path& p : {dir / kDefaultStyleName, dir / ".." / "share" / "qxview" / kDefaultStyleName})
    if (fs::exists(p, ec)) return p.lexically_normal().string();
  return {};
}

ImportSummary RunImport(const ImportOptions& o) {
  const auto start = Clock::now();
  ImportSummary s;
  if (o.sources.empty()) throw InputError("no source given");
  const Style style = o.stylePath.empty() ? AutoStyle(o.sources) : LoadStyle(o.stylePath);
  s.styleFile = style.file;
  ClassifierPlan plan(style);
  Progress progress(o.progress);
  OutputDir out(o.outDir);

  auto t = Clock::now();
  SourceReader reader(style, out.Temp());
  std::vector<Feature> features;
  for (const std::string& src : o.sources) reader.Read(src, features, progress);
  s.read = reader.Stats();
  s.times.push_back({"reading", Since(t)});

  t = Clock::now();
  const Projected projected = ProjectStage(o.crs, reader, features, progress);
  s.projection = projected.description;
  s.unprojected = projected.dropped;
  s.times.push_back({"projecting", Since(t)});

  t = Clock::now();
  const Prepared prepared = PrepareItems(style, plan, features, progress);
  // The items hold their own shapes; the features stay for their names and values only.
  for (Feature& f : features) f.shape = Shape{};
  s.prepare = prepared.tally;
  s.country = prepared.country;
  s.grid = ChooseGrid(prepared.extent);
  s.times.push_back({"shaping", Since(t)});

  // The main map is seen from the whole country in a window of about 1000 pixels down
  // to the finest view; the overview shows the whole country in about 150 pixels.
  t = Clock::now();
  const double across = std::max(prepared.extent.Width(), prepared.extent.Height());
  SheetParams params;
  params.viewDenominator = across / PixelMetres(1.0) / 1000.0;
  params.finestDenominator = FinestDenominator(style);
  SheetParams ov;
  ov.overview = true;
  ov.overviewPixel = across / 150.0;
  s.dataLimit = o.maxDataBytes;
  DataSetNotes notes;
  notes.credits = SourceCredits(style, o.sources);

  // One sheet when the detail fits it at its own tolerances (a much larger country is
  // not tried).
  std::size_t itemCount = 0;
  for (const std::vector<Item>& items : prepared.byClass) itemCount += items.size();
  AttributeEncoder encoder(style, plan);
  BuiltSheet main;
  bool cut = itemCount > 4 * o.sheetObjects;
  if (!cut) {
    main = BuildSheet(style, plan, prepared, s.grid, encoder, params, progress);
    cut = main.objects.size() > o.sheetObjects || main.dataBytes > kMaxDataFileBytes;
  }
  if (!cut) {
    KeepWithinObjectLimit(style, plan, main, o.maxObjects);
    if (main.dataBytes > o.maxDataBytes)
      main = FitSheet(style, plan, prepared, s.grid, encoder, params, o.maxDataBytes, o.maxObjects, progress,
                      &s.fitting);
    s.factor = params.factor;
    s.times.push_back({"generalising", Since(t)});

    t = Clock::now();
    const BuiltSheet overview = FitSheet(style, plan, prepared, s.grid, encoder, ov, kMaxDataFileBytes,
                                         o.maxObjects, progress, nullptr);
    s.times.push_back({"overview", Since(t)});

    t = Clock::now();
    // The viewer goes as close as the detail was kept for: coarser when the tolerances
    // had to be raised to fit.
    notes.closestScale = std::uint32_t(std::lround(params.finestDenominator * params.factor));
    s.closestScale = notes.closestScale;
    s.credits = notes.credits;
    s.cityNames = WriteDataSet(out, o.name, s.grid, plan, main, overview, notes, progress);
    out.Commit();
    s.times.push_back({"writing", Since(t)});
    SummariseSheets(s, style, main, overview, encoder);
    s.seconds = Since(start);
    return s;
  }
  main = {};

  // The country sheet for the coarser views and settlements and borders at every scale,
  // the detail in sheets of a 1 m grid; the classes of both in one classifier, their
  // attributes as the source style maps them.
  // A country sheet that cannot hold all it should at one threshold moves the threshold
  // out (the detail sheets take more classes) before its objects give way.
  std::unique_ptr<SheetClasses> split;
  std::unique_ptr<ClassifierPlan> splitPlan;
  std::unique_ptr<AttributeEncoder> splitEncoder;
  const std::size_t countryObjects = std::min(o.maxObjects, o.sheetObjects);
  for (double threshold = kSheetThreshold;; threshold *= 2) {
    split = std::make_unique<SheetClasses>(SplitClasses(style, plan, threshold));
    splitPlan = std::make_unique<ClassifierPlan>(split->style);
    splitEncoder = std::make_unique<AttributeEncoder>(style, *splitPlan);
    params.classes = ov.classes = split->Takes(false);
    params.attrClass = ov.attrClass = split->AttrClasses();
    params.factor = 1;
    s.fitting.clear();
    main = FitSheet(split->style, *splitPlan, split->Items(prepared), s.grid, *splitEncoder, params,
                    o.maxDataBytes, countryObjects, progress, &s.fitting);
    long long over = 0;
    for (const ClassResult& r : main.perClass) over += r.overLimit;
    if ((over == 0 && params.factor == 1) || threshold >= kMaxSheetThreshold) break;
  }
  const SheetClasses& sheets = *split;
  ClassifierPlan& sheetPlan = *splitPlan;
  AttributeEncoder& sheetEncoder = *splitEncoder;
  const ClassItems items = sheets.Items(prepared);
  s.factor = params.factor;
  s.times.push_back({"generalising", Since(t)});

  t = Clock::now();
  const BuiltSheet overview = FitSheet(sheets.style, sheetPlan, items, s.grid, sheetEncoder, ov,
                                       kMaxDataFileBytes, o.maxObjects, progress, nullptr);
  s.times.push_back({"overview", Since(t)});

  t = Clock::now();
  // The viewer goes as close as the detail sheets were kept for.
  notes.closestScale = std::uint32_t(std::lround(params.finestDenominator));
  const TSheetScaleRange range{1, sheets.detailHi};
  const DetailResult details = BuildDetailSheets(
      sheets, sheetPlan, prepared, sheetEncoder, params.finestDenominator,
      std::min(o.sheetObjects, std::size_t(kMaxObjects)), o.maxDataBytes, out.Temp(), progress,
      [&](const std::string& code, const Grid& grid, const BuiltSheet& sheet) {
        WriteDetailSheet(out, o.name, code, grid, sheetPlan, sheet, notes.closestScale, range);
      },
      [&](const std::string& code) { RemoveSheet(out, code); });
  s.times.push_back({"detail sheets", Since(t)});

  t = Clock::now();
  s.closestScale = notes.closestScale;
  s.credits = notes.credits;
  s.cityNames = WriteDataSet(out, o.name, s.grid, sheetPlan, main, overview, notes, progress);
  out.Commit();
  s.times.push_back({"writing", Since(t)});
  SummariseSheets(s, sheets.style, main, overview, sheetEncoder);
  SummariseDetail(s, details, sheets.detailHi);
  s.seconds = Since(start);
  return s;
}

}  // namespace qx::import
