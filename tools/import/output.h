// The output stage: the data set is written into a work folder beside OUTDIR and moved
// into place at the end, so that a failed or interrupted import leaves OUTDIR as it was.
#pragma once

#include <filesystem>
#include <string>

#include "tools/import/classifier_plan.h"
#include "tools/import/generalise.h"
#include "tools/import/progress.h"
#include "tools/import/shape.h"

namespace qx::import {

class OutputDir {
public:
  // Creates the work folder; throws InputError when OUTDIR is a file.
  explicit OutputDir(const std::string& out);
  ~OutputDir();
  OutputDir(const OutputDir&) = delete;
  OutputDir& operator=(const OutputDir&) = delete;

  std::string Temp() const { return temp_.string(); }

  // Moves the new data set into OUTDIR: a new OUTDIR is the work folder renamed; in an
  // existing one the class and data folders are swapped and other files stay.
  void Commit();

private:
  std::filesystem::path out_, temp_;
};

// Writes both sheets, their city index and the classifier into the work folder.
// Returns the number of names in the city index.
int WriteDataSet(const OutputDir& out, const std::string& name, const Grid& grid, const ClassifierPlan& plan,
                 const BuiltSheet& main, const BuiltSheet& overview, Progress& progress);

}  // namespace qx::import
