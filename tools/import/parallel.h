// Work shared out over the importer's threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qx::import {

inline unsigned ImportThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 16u); }

// Starts `work` on a thread of its own, or throws std::system_error, as std::thread does
// when the system has no thread to give (a limit on processes or on memory).
using ThreadStart = std::function<std::thread(std::function<void()> work)>;
inline std::thread StartThread(std::function<void()> work) { return std::thread(std::move(work)); }

// Runs body(k, worker) for every k in [0, n) on up to `workers` threads, this one among
// them, each taking the next k as it finishes one, so that a few large items do not hold
// the rest up. `worker` (below `workers`) tells the thread, for state of its own. The
// threads the system will not start leave their items to those that did, this one at
// least. The first exception a body throws stops the others taking more and is thrown
// again here.
template <class Body>
void ParallelForWorkers(std::size_t n, unsigned workers, Body body, const ThreadStart& start = StartThread) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr error;
  std::mutex errorMutex;
  auto run = [&](unsigned worker) {
    for (std::size_t k; (k = next.fetch_add(1)) < n;) {
      try {
        body(k, worker);
      } catch (...) {
        std::lock_guard lock(errorMutex);
        if (!error) error = std::current_exception();
        next = n;
      }
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(workers);
  try {
    for (unsigned t = 1; t < workers && t < n; ++t) pool.push_back(start([&run, t] { run(t); }));
  } catch (const std::system_error&) {
  }
  run(0);
  for (std::thread& t : pool)
    if (t.joinable()) t.join();
  if (error) std::rethrow_exception(error);
}

// Runs body(k) for every k in [0, n) as ParallelForWorkers does, on the importer's
// threads; on this thread alone when n is below serialBelow.
template <class Body>
void ParallelFor(std::size_t n, Body body, std::size_t serialBelow = 2,
                 const ThreadStart& start = StartThread) {
  ParallelForWorkers(
      n, n >= serialBelow ? ImportThreads() : 1u, [&body](std::size_t k, unsigned) { body(k); }, start);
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
