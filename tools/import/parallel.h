// Work shared out over the importer's threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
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

// Lets the bodies of a ParallelFor take one step each in the order of their indices,
// while the rest of their work runs side by side: what a step does then comes out as on
// one thread, however the threads are timed. A body makes its Turn first of all; Wait
// returns once every lower index has passed, Pass lets the next one go. A turn not
// passed when the body ends (it threw) passes itself, after its own wait, so that the
// later ones do not wait for ever.
class TurnOrder {
public:
  class Turn {
  public:
    Turn(TurnOrder& order, std::size_t index) : order_(order), index_(index) {}
    ~Turn() {
      if (passed_) return;
      Wait();
      Pass();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    void Wait() {
      std::unique_lock lock(order_.mutex_);
      order_.passed_.wait(lock, [&] { return order_.next_ == index_; });
    }
    void Pass() {
      {
        std::lock_guard lock(order_.mutex_);
        order_.next_ = index_ + 1;
      }
      passed_ = true;
      order_.passed_.notify_all();
    }

  private:
    TurnOrder& order_;
    std::size_t index_;
    bool passed_ = false;
  };

private:
  std::mutex mutex_;
  std::condition_variable passed_;
  std::size_t next_ = 0;
};

}  // namespace qx::import
