// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ServingWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "os/Waiting.h"
#include "support/Deadline.h"

namespace pendulix_tests {

using Clock = std::chrono::steady_clock;

// A helper thread wakes the calling one about every 10 ms, so that `done` is asked again, and the
// deadline noticed, even when no message comes in.
bool WaitServing(const std::function<bool()>& done, std::chrono::milliseconds timeout, const std::string& what) {
  const auto end = Clock::now() + timeout;
  std::atomic<bool> over{false};
  // WaitServingSentMessages looks at its condition when woken: the deadline needs a knock.
  std::mutex mutex;
  std::condition_variable stop;
  bool stopped = false;
  std::thread knocker([&] {
    std::unique_lock lock(mutex);
    while (!stop.wait_for(lock, std::chrono::milliseconds(10), [&] { return stopped; })) {
      if (Clock::now() >= end) over = true;
      os::WakeWaitingThreads();
    }
  });
  bool met = false;
  // `done` is asked before the deadline flag, so a condition that holds at the last look still
  // counts as met.
  os::WaitServingSentMessages([&] { return (met = done()) || over.load(); });
  {
    // Set under the mutex, so that the knocker cannot miss it between its check and its sleep.
    std::lock_guard lock(mutex);
    stopped = true;
  }
  stop.notify_all();
  // The knocker uses this function's locals by reference and must end before they do.
  knocker.join();
  if (!met) ADD_FAILURE() << "waited " << Seconds(timeout) << " s for " << what;
  return met;
}

}  // namespace pendulix_tests
