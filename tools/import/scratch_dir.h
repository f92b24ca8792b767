// A folder for what the import writes for itself and no part of the data set: the OSM
// driver's configuration, the node locations of a large source.
#pragma once

#include <string>

namespace qx::import {

class ScratchDir {
public:
  // Makes WORKFOLDER-scratch beside the work folder, on the same disk as the set (its
  // name keeps the work folder's process id, so that a killed run's is removed with
  // its work folder). Throws FileError when it cannot.
  explicit ScratchDir(const std::string& workFolder);
  // Removes the folder and everything in it.
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

}  // namespace qx::import
