// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace pendulix_tests {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// Bounds waits in two ways. WaitUntil polls on the calling thread and fails only the current test,
// while a Watchdog ends the whole program from its own thread unless its destructor sets done_
// under the mutex first. Seconds words the time in both messages.
std::string Seconds(std::chrono::milliseconds duration) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::chrono::duration<double>(duration).count());
  return text;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout, const std::string& what) {
  const auto end = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() >= end) {
      ADD_FAILURE() << "waited " << Seconds(timeout) << " s for " << what;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

Watchdog::Watchdog(std::chrono::milliseconds timeout, std::string what)
    : thread_([this, timeout, what = std::move(what)] {
        std::unique_lock lock(mutex_);
        // The predicate ignores stray wake-ups and sees a done_ set before the wait began.
        if (disarmed_.wait_for(lock, timeout, [this] { return done_; })) return;
        std::fprintf(stderr, "gave up after %s s waiting for %s\n", Seconds(timeout).c_str(), what.c_str());
        std::fflush(nullptr);
        std::_Exit(1);
      }) {}

Watchdog::~Watchdog() {
  {
    // The lock is let go before the join: the thread needs it to wake and leave.
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  disarmed_.notify_all();
  thread_.join();
}

}  // namespace pendulix_tests
