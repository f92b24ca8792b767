// Putting the new data set on the disk before it takes OUTDIR's place: without it a
// power cut soon after the import may leave the swapped-in set with empty files.
#pragma once

#include <filesystem>

namespace qx::import {

class Syncer {
public:
  virtual ~Syncer() = default;
  // Puts a file's data, or a folder's entries, on the disk; throws FileError naming
  // the path when that fails.
  virtual void Sync(const std::filesystem::path& path, bool folder) = 0;
};

// fsync(2) of each path.
class DiskSyncer final : public Syncer {
public:
  void Sync(const std::filesystem::path& path, bool folder) override;
};

// Syncs every regular file and folder of the tree at dir, each folder after what it
// holds. Links and special files are left out: their entries go with their folder's,
// and a named pipe or a device is never opened.
void SyncTree(const std::filesystem::path& dir, Syncer& syncer);

}  // namespace qx::import
