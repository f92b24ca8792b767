// Work shared out over the importer's threads: steps taken in turn come out in index
// order however the threads are timed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "tools/import/parallel.h"

namespace qx::import {
namespace {

// The lower indices take longer, so that without their turns they would step last. A
// body that throws before its turn lets the later ones through (they would wait for
// ever), and its error comes back.
TEST(TurnOrderTest, StepsComeInIndexOrderAndAFailedBodyPassesItsTurn) {
  for (const bool fail : {false, true}) {
    TurnOrder order;
    std::vector<std::size_t> steps;
    std::atomic<std::size_t> started{0};
    auto run = [&] {
      ParallelFor(16, [&](std::size_t k) {
        TurnOrder::Turn turn(order, k);
        ++started;
        std::this_thread::sleep_for(std::chrono::milliseconds(16 - k));
        if (fail && k == 3) throw std::runtime_error("body 3");
        turn.Wait();
        steps.push_back(k);
        turn.Pass();
      });
    };
    if (fail)
      EXPECT_THROW(run(), std::runtime_error);
    else
      EXPECT_NO_THROW(run());
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end())) << "fail " << fail;
    // Every body started but the failed one took its step.
    EXPECT_EQ(steps.size(), fail ? started - 1 : 16u) << "fail " << fail;
  }
}

// The system starts only so many of the threads asked for (std::thread throws for the
// next one): every item is still done once, each by a worker that did start, and a
// body's error still comes back.
TEST(ParallelForTest, ThreadsThatCannotStartLeaveTheirItemsToTheOthers) {
  for (unsigned starts : {0u, 1u, 3u, 15u}) {
    unsigned started = 0;
    const ThreadStart start = [&](std::function<void()> work) {
      if (started == starts)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      ++started;
      return std::thread(std::move(work));
    };
    std::vector<std::atomic<int>> done(100);
    std::vector<std::atomic<unsigned>> by(100);
    ParallelForWorkers(
        done.size(), 16,
        [&](std::size_t k, unsigned worker) {
          done[k].fetch_add(1);
          by[k] = worker;
        },
        start);
    for (std::size_t k = 0; k < done.size(); ++k) {
      EXPECT_EQ(done[k].load(), 1) << starts << " threads, item " << k;
      EXPECT_LE(by[k].load(), starts) << starts << " threads, item " << k;
    }
    started = 0;
    EXPECT_THROW(ParallelFor(
                     50,
                     [](std::size_t k) {
                       if (k == 20) throw std::runtime_error("item 20");
                     },
                     2, start),
                 std::runtime_error);
  }
}

}  // namespace
}  // namespace qx::import
