// Work shared out over the importer's threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace qx::import {

inline unsigned ImportThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 16u); }

// Runs body(k) for every k in [0, n), each thread taking the next k as it finishes one,
// so that a few large items do not hold the rest up; on this thread alone when n is
// below serialBelow. The first exception a body throws stops the others taking more and
// is thrown again here.
template <class Body>
void ParallelFor(std::size_t n, Body body, std::size_t serialBelow = 2) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr error;
  std::mutex errorMutex;
  auto run = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < n;) {
      try {
        body(k);
      } catch (...) {
        std::lock_guard lock(errorMutex);
        if (!error) error = std::current_exception();
        next = n;
      }
    }
  };
  std::vector<std::thread> pool;
  if (n >= serialBelow)
    for (unsigned t = 1; t < ImportThreads(); ++t) pool.emplace_back(run);
  run();
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace qx::import
