#include "platform/lru_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace qx {
namespace {

// What a cache of three keeps after each step: the keys from the most recently used on.
TEST(LruCache, KeepsTheMostRecentlyUsedAndPutsOutTheLeastRecentlyUsed) {
  TLruCache<std::string, int> cache(3);
  const auto kept = [&cache] {
    std::string s;
    for (const char* k : {"a", "b", "c", "d", "e"})
      if (const int* v = cache.Find(k)) s += std::string(k) + std::to_string(*v);
    return s;
  };
  cache.Put("a", 1);
  cache.Put("b", 2);
  cache.Put("c", 3);
  const int* a = cache.Find("a");  // now the most recently used
  ASSERT_NE(a, nullptr);
  cache.Put("d", 4);  // b, the least recently used, goes
  EXPECT_EQ(cache.Size(), 3u);
  EXPECT_EQ(cache.Find("b"), nullptr);
  EXPECT_EQ(a, cache.Find("a"));  // a value stays where it is while kept
  EXPECT_EQ(*a, 1);
  // A key put again is replaced in place, and nothing goes.
  cache.Put("c", 30);
  EXPECT_EQ(cache.Size(), 3u);
  EXPECT_EQ(*cache.Find("c"), 30);
  EXPECT_NE(cache.Find("a"), nullptr);
  EXPECT_NE(cache.Find("d"), nullptr);
  // Order now d, a, c (the last Find first): e puts out c.
  cache.Find("d");
  cache.Find("a");
  cache.Put("e", 5);
  EXPECT_EQ(cache.Find("c"), nullptr);
  // kept() itself looks them up, so the check reads the keys and their values.
  EXPECT_EQ(kept(), "a1d4e5");
  cache.Clear();
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_EQ(kept(), "");
}

TEST(LruCache, ACapacityOfNoneKeepsTheLatestEntry) {
  TLruCache<int, int> cache(0);
  EXPECT_EQ(cache.Capacity(), 1u);
  cache.Put(1, 10);
  cache.Put(2, 20);
  EXPECT_EQ(cache.Size(), 1u);
  EXPECT_EQ(cache.Find(1), nullptr);
  ASSERT_NE(cache.Find(2), nullptr);
  EXPECT_EQ(*cache.Find(2), 20);
}

}  // namespace
}  // namespace qx
