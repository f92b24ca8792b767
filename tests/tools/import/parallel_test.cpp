// Work shared out over the importer's threads: steps taken in turn come out in index
// order however the threads are timed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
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

}  // namespace
}  // namespace qx::import
