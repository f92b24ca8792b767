// A map that keeps at most a given number of entries: looking an entry up makes it the
// most recently used one, and an entry added to a full map puts out the least recently
// used. For caches whose entries are cheap to make again but costly to keep all of.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

namespace qx {

template <class Key, class Value, class Hash = std::hash<Key>>
class TLruCache {
public:
  explicit TLruCache(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

  // The value kept for key, now the most recently used; nullptr when none is kept. A
  // value stays where it is until it is put out or the cache cleared.
  Value* Find(const Key& key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
  }

  // Keeps value for key (replacing the one kept) as the most recently used; when the
  // cache is full, the least recently used entry goes first.
  Value& Put(const Key& key, Value value) {
    if (Value* kept = Find(key)) {
      *kept = std::move(value);
      return *kept;
    }
    if (order_.size() >= capacity_) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    order_.emplace_front(key, std::move(value));
    index_.emplace(key, order_.begin());
    return order_.front().second;
  }

  std::size_t Size() const { return order_.size(); }
  std::size_t Capacity() const { return capacity_; }
  void Clear() {
    index_.clear();
    order_.clear();
  }

private:
  using Order = std::list<std::pair<Key, Value>>;  // the most recently used first
  std::size_t capacity_;
  Order order_;
  std::unordered_map<Key, typename Order::iterator, Hash> index_;
};

}  // namespace qx
