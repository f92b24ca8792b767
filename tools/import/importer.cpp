#include "tools/import/importer.h"

#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "mapdata/data_set.h"
#include "tools/import/auto_style.h"
#include "tools/import/errors.h"
#include "tools/import/generalise.h"
#include "tools/import/layout.h"
#include "tools/import/name_stage.h"
#include "tools/import/output.h"
#include "tools/import/projection.h"
#include "tools/import/scratch_dir.h"
#include "tools/import/shape.h"
#include "tools/import/source_ids.h"
#include "tools/import/source_reader.h"

namespace fs = std::filesystem;

namespace qx::import {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Hands the memory the last stage freed back to the system. The reading threads'
// heaps keep what the shaping freed of theirs, and the generalising threads would not
// use it: a 50 M-node country peaked 15 % higher for it.
void ReturnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// The writing stage: a cut country's detail sheets first, each written as it is built
// (a stage of its own in the times), then the main map, the overview, the classifier
// and the city index, then the name index of every sheet (a stage of its own); then the
// new set takes OUTDIR's place.
DetailResult WriteSheets(const SheetLayout& layout, const BuiltSheet& overview, const DataSetNotes& notes,
                         const std::string& name, OutputDir& out, Progress& progress, ImportSummary& s,
                         const Style& style, const Prepared& prepared) {
  DetailResult details;
  NameStage names(layout.Classes(), &prepared.placeNodes);
  if (layout.Cut()) {
    const auto t = Clock::now();
    const TSheetScaleRange range{1, layout.DetailScale()};
    details = layout.DetailSheets(
        out.Temp(), progress,
        [&](const std::string& code, const Grid& grid, const BuiltSheet& sheet) {
          names.AddSheet(code, grid, sheet,
                         WriteDetailSheet(out, name, code, grid, layout.Plan(), sheet, notes.closestScale,
                                          range, notes.ids));
        },
        [&](const std::string& code) {
          RemoveSheet(out, code);
          names.RemoveSheet(code);
        });
    s.times.push_back({"detail sheets", Since(t)});
  }
  auto t = Clock::now();
  std::vector<int> mainIndexes;
  s.cityNames =
      WriteDataSet(out, name, s.grid, layout.Plan(), layout.Main(), overview, notes, progress, &mainIndexes);
  const double writing = Since(t);
  names.AddSheet(kMainMapCode, s.grid, layout.Main(), mainIndexes);
  names.AddUnmapped(style, prepared);
  names.Write(out.Temp() + "/" + kDataBase);
  s.times.push_back({"name index", names.Seconds()});
  t = Clock::now();
  out.Commit();
  if (!out.LeftOver().empty())
    s.read.notes.push_back(out.LeftOver() +
                           ": the old data set could not be removed from here; remove it by hand");
  s.times.push_back({"writing", writing + Since(t)});
  return details;
}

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
  Progress progress(o.progress, o.progressLines);
  OutputDir out(o.outDir);

  auto t = Clock::now();
  const ScratchDir scratch(out.Temp());
  SourceReader reader(style, scratch.Path());
  std::vector<Feature> features;
  for (const std::string& src : o.sources) reader.Read(src, features, progress);
  s.read = reader.Stats();
  s.times.push_back({"reading", Since(t)});

  t = Clock::now();
  const Projected projected = ProjectStage(o.crs, reader, features, progress);
  s.projection = projected.description;
  s.unprojected = projected.dropped;
  s.times.push_back({"projecting", Since(t)});
  ReturnFreedMemory();

  t = Clock::now();
  // The items take the features' shapes; the features stay for their names and values only.
  const Prepared prepared = PrepareItems(style, plan, features, progress);
  s.prepare = prepared.tally;
  s.country = prepared.country;
  if (prepared.mainDivision)
    s.country += "; its main division: administrative level " + std::to_string(prepared.mainDivision);
  if (style.nameLanguage)
    s.country += prepared.germanCountry ? "; names German unless they say otherwise (ä written ae)"
                                        : "; names not German unless they say so (ä written a)";
  s.grid = ChooseGrid(prepared.extent);
  s.times.push_back({"shaping", Since(t)});
  ReturnFreedMemory();

  t = Clock::now();
  const SheetLayout layout(style, plan, prepared, s.grid, {o.maxDataBytes, o.maxObjects, o.sheetObjects},
                           progress, s.fitting);
  s.factor = layout.Factor();
  s.times.push_back({"generalising", Since(t)});

  t = Clock::now();
  const BuiltSheet overview = layout.Overview(progress);
  s.times.push_back({"overview", Since(t)});

  DataSetNotes notes;
  notes.closestScale = layout.ClosestScale();
  notes.credits = SourceCredits(style, o.sources);
  notes.system = projected.system;
  notes.drawRules = style.drawRules;
  const SourceIds ids(features, prepared);
  notes.ids = &ids;
  const DetailResult details =
      WriteSheets(layout, overview, notes, o.name, out, progress, s, style, prepared);

  s.dataLimit = o.maxDataBytes;
  s.closestScale = notes.closestScale;
  s.credits = notes.credits;
  SummariseSheets(s, layout.Classes(), layout.Main(), overview, layout.Encoder());
  SummariseDetail(s, details, layout.DetailScale());
  s.seconds = Since(start);
  return s;
}

}  // namespace qx::import
