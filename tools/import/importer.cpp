#include "tools/import/importer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "tools/import/auto_style.h"
#include "tools/import/errors.h"
#include "tools/import/generalise.h"
#include "tools/import/output.h"
#include "tools/import/projection.h"
#include "tools/import/shape.h"
#include "tools/import/source_reader.h"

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
  s.prepare = prepared.tally;
  s.country = prepared.country;
  s.grid = ChooseGrid(prepared.extent);
  s.times.push_back({"shaping", Since(t)});

  // The main map is seen from the whole country in a window of about 1000 pixels down
  // to the finest view; the overview shows the whole country in about 150 pixels.
  t = Clock::now();
  AttributeEncoder encoder(style, plan);
  const double across = std::max(prepared.extent.Width(), prepared.extent.Height());
  SheetParams params;
  params.viewDenominator = across / PixelMetres(1.0) / 1000.0;
  params.finestDenominator = FinestDenominator(style);
  s.dataLimit = o.maxDataBytes;
  const BuiltSheet main = FitSheet(style, plan, prepared, s.grid, encoder, params, o.maxDataBytes,
                                   o.maxObjects, progress, &s.fitting);
  s.factor = params.factor;
  s.times.push_back({"generalising", Since(t)});

  t = Clock::now();
  SheetParams ov;
  ov.overview = true;
  ov.overviewPixel = across / 150.0;
  const BuiltSheet overview = FitSheet(style, plan, prepared, s.grid, encoder, ov, kMaxDataFileBytes,
                                       o.maxObjects, progress, nullptr);
  s.times.push_back({"overview", Since(t)});

  t = Clock::now();
  // The viewer goes as close as the detail was kept for: coarser when the tolerances
  // had to be raised to fit.
  DataSetNotes notes;
  notes.closestScale = std::uint32_t(std::lround(params.finestDenominator * params.factor));
  notes.credits = SourceCredits(style, o.sources);
  s.closestScale = notes.closestScale;
  s.credits = notes.credits;
  s.cityNames = WriteDataSet(out, o.name, s.grid, plan, main, overview, notes, progress);
  out.Commit();
  s.times.push_back({"writing", Since(t)});

  SummariseSheets(s, style, main, overview, encoder);
  s.seconds = Since(start);
  return s;
}

}  // namespace qx::import
