// The program-wide registry of loaded classifiers: one TClassify per base path,
// shared by every map that names that path and freed when its last user lets go.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "classifier/classify.h"

namespace qx {

struct TClassifyInfo {
  std::unique_ptr<TClassify> Classify;
  std::string FileName;  // the base path as first requested
  int RefCount = 0;
};

class TClassifyContainer {
public:
  TClassifyContainer() = default;
  TClassifyContainer(const TClassifyContainer&) = delete;
  TClassifyContainer& operator=(const TClassifyContainer&) = delete;

  // The classifier for path (compared without letter case, Latin and Cyrillic), loading it on
  // first use; nullptr for an empty path. A load error propagates and leaves no entry.
  TClassify* AcquireClassify(const std::string& path);
  // Drops one use; the last frees the classifier. A classifier not held here is ignored.
  void ReleaseClassify(TClassify* classify);

  int Count() const;
  int RefCount(const TClassify* classify) const;  // 0 when not held

private:
  // The viewer loads its data set on a thread of its own while the window is built.
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<TClassifyInfo>> entries_;
};

TClassifyContainer& ClassifyRegistry();

}  // namespace qx
