// The output stage: the data set is written into a work folder beside OUTDIR and swapped
// with OUTDIR in one rename at the end, so that a failed, interrupted or killed import
// leaves OUTDIR as it was, and a finished one leaves the new set whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classifier/draw_rules.h"
#include "mapdata/crs_file.h"
#include "mapdata/map_header.h"
#include "tools/import/classifier_plan.h"
#include "tools/import/durable.h"
#include "tools/import/generalise.h"
#include "tools/import/progress.h"
#include "tools/import/shape.h"
#include "tools/import/source_ids.h"

namespace qx::import {

class OutputDir {
public:
  // Refuses an OUTDIR it may not replace (see CheckOutdir), before anything is
  // written; then makes the missing folders above it and the work folder
  // (.NAME.qximport-PID beside OUTDIR), first removing those that killed runs on the
  // same OUTDIR left behind. syncer puts the new set on the disk before the swap.
  explicit OutputDir(const std::string& out);
  OutputDir(const std::string& out, std::unique_ptr<Syncer> syncer);
  // Removes the work folder (or, after the swap, the old set in it), and on failure
  // the folders made above OUTDIR.
  ~OutputDir();
  OutputDir(const OutputDir&) = delete;
  OutputDir& operator=(const OutputDir&) = delete;

  std::string Temp() const { return temp_.string(); }

  // Puts the new data set in place: the files of an old set's OUTDIR that are no part
  // of the set are kept in the new one (hard links; see KeepEntries); every file and
  // folder of the new set is synced; then a new OUTDIR is the work folder renamed, an
  // existing one is exchanged with it in one step, and the folder above is synced.
  // Throws Interrupted when the work folder was abandoned.
  void Commit();

  std::string Out() const { return out_.string(); }
  // After Commit: the old set that could not be removed, or empty.
  std::string LeftOver() const { return leftOver_; }

private:
  std::filesystem::path out_, temp_;
  std::vector<std::filesystem::path> made_;  // folders made above OUTDIR, outermost first
  std::unique_ptr<Syncer> syncer_;
  bool committed_ = false;
  std::string leftOver_;
};

// For Ctrl+C while the import runs on another thread (it may sit inside GDAL for
// seconds): removes the running import's work folder and keeps it from committing.
// Returns false when the new set is in place already, and the import should finish.
bool AbandonWorkFolder();

// Writes both sheets, their city index and the classifier into the work folder.
// What the data set says of itself beside its maps.
struct DataSetNotes {
  std::uint32_t closestScale = 0;       // 1 : N, in the main map's header
  std::vector<std::string> credits;     // of the sources (UTF-8), data/qx.crd when any
  TCrsDefinition system;                // of the map's metres, data/qx.crs when known
  std::optional<TDrawRules> drawRules;  // the style's, class/qx.drw when any
  const SourceIds* ids = nullptr;       // when given, each sheet's data/qx.I file
};

// The credits the style gives its sources; OpenStreetMap data without one carry the
// credit their licence asks for.
std::vector<std::string> SourceCredits(const Style& style, const std::vector<std::string>& sources);

// A detail sheet of a country cut into sheets, drawn at the scales of range; it can be
// written from any thread. RemoveSheet takes one away again.
// Returns each built object's index in the written file.
std::vector<int> WriteDetailSheet(const OutputDir& out, const std::string& name, const std::string& code,
                                  const Grid& grid, const ClassifierPlan& plan, const BuiltSheet& sheet,
                                  std::uint32_t closestScale, TSheetScaleRange range,
                                  const SourceIds* ids = nullptr);
void RemoveSheet(const OutputDir& out, const std::string& code);

// Returns the number of names in the city index; mainIndexes, when given, receives each
// built object's index in the written main map.
int WriteDataSet(const OutputDir& out, const std::string& name, const Grid& grid, const ClassifierPlan& plan,
                 const BuiltSheet& main, const BuiltSheet& overview, const DataSetNotes& notes,
                 Progress& progress, std::vector<int>* mainIndexes = nullptr);

}  // namespace qx::import
