/*
 * Shares loaded classifiers by counting their uses. Each AcquireClassify that returns a classifier
 * must be paired with one ReleaseClassify; the last release destroys the object and leaves other
 * copies of the pointer dangling. One mutex guards the list and the counts, not the contents of a
 * TClassify.
 */
#include "classifier/classify_registry.h"

#include <algorithm>

#include "classifier/cp1251.h"

namespace qx {

TClassify* TClassifyContainer::AcquireClassify(const std::string& path) {
  if (path.empty()) return nullptr;
  // Held through the load, so two threads asking for the same new path cannot both load it; the
  // second waits and then finds the entry.
  const std::lock_guard<std::mutex> hold(mutex_);
  for (auto& e : entries_) {
    if (EqualNoCaseCp1251(e->FileName, path)) {
      ++e->RefCount;
      return e->Classify.get();
    }
  }
  auto entry = std::make_unique<TClassifyInfo>();
  entry->FileName = path;
  entry->Classify = std::make_unique<TClassify>();
  entry->Classify->LoadClassify(path);  // a failure leaves no entry behind
  entry->RefCount = 1;
  // Taken before the move below empties entry.
  TClassify* result = entry->Classify.get();
  entries_.push_back(std::move(entry));
  return result;
}

void TClassifyContainer::ReleaseClassify(TClassify* classify) {
  if (!classify) return;
  const std::lock_guard<std::mutex> hold(mutex_);
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const auto& e) { return e->Classify.get() == classify; });
  if (it == entries_.end()) return;
  if (--(*it)->RefCount <= 0) entries_.erase(it);
}

int TClassifyContainer::Count() const {
  const std::lock_guard<std::mutex> hold(mutex_);
  return int(entries_.size());
}

int TClassifyContainer::RefCount(const TClassify* classify) const {
  const std::lock_guard<std::mutex> hold(mutex_);
  for (const auto& e : entries_)
    if (e->Classify.get() == classify) return e->RefCount;
  return 0;
}

TClassifyContainer& ClassifyRegistry() {
  static TClassifyContainer registry;
  return registry;
}

}  // namespace qx
