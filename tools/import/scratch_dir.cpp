#include "tools/import/scratch_dir.h"

#include <filesystem>
#include <system_error>

#include "classifier/data_error.h"
#include "tools/import/outdir_rules.h"

namespace fs = std::filesystem;

namespace qx::import {

ScratchDir::ScratchDir(const std::string& workFolder) : path_(workFolder + "-scratch") {
  std::error_code ec;
  RemoveTree(path_);
  if (!fs::create_directory(path_, ec))
    throw FileError(path_,
                    "cannot create the scratch folder: " + (ec ? ec.message() : "it is there already"));
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

}  // namespace qx::import
