// SPDX-License-Identifier: GPL-3.0-or-later
// The waker that backends' event loops wait on: a wake from another thread ends a wait at once,
// and once cleared the next wait waits again.
#include "backends/common/Waker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/Deadline.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(Waker, AWakeFromAnotherThreadEndsTheWait) {
  backends::Waker waker;
  ASSERT_TRUE(waker.Usable());
  const pendulix_tests::Watchdog watchdog(30s, "a wait that the other thread's wake should end");
  std::thread waking([&waker] {
    std::this_thread::sleep_for(50ms);
    waker.Wake();
  });
  waker.WaitAndClear(-1);
  waking.join();
}

TEST(Waker, WakesGivenBeforeTheWaitCountOnceAndClearingTakesThem) {
  backends::Waker waker;
  waker.Wake();
  waker.Wake();
  const auto began = Clock::now();
  waker.WaitAndClear(20'000);
  EXPECT_LT(Clock::now() - began, 10s) << "a pending wake did not end the wait";

  // Both were taken by that one clearing: this wait lasts its whole timeout.
  const auto second = Clock::now();
  waker.WaitAndClear(100);
  EXPECT_GE(Clock::now() - second, 90ms) << "a wake that was cleared still ended a wait";

  waker.Wake();
  waker.Clear();
  const auto third = Clock::now();
  waker.WaitAndClear(100);
  EXPECT_GE(Clock::now() - third, 90ms) << "Clear left the wake pending";
}

}  // namespace
