// SPDX-License-Identifier: GPL-3.0-or-later
// Waits with a deadline for tests and their support: a wait that would hang fails at its
// deadline and says what it waited for, rather than leaving the run to a time-out that says
// nothing. (A wait that serves sent messages meanwhile: support/ServingWait.h.)
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace pendulix_tests {

// Polls `done` every few milliseconds until it holds; after `timeout` fails the test with
// "waited N s for <what>" and returns false.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout, const std::string& what);

// For a wait that cannot be given a deadline itself (a join, a blocking waitpid): unless it is
// destroyed within `timeout`, it prints "gave up after N s waiting for <what>" and ends the
// test program with a failure status, since the wait it guards would never return.
// "12.5": a duration in seconds, for the messages of a wait that gave up.
std::string Seconds(std::chrono::milliseconds duration);

class Watchdog {
 public:
  Watchdog(std::chrono::milliseconds timeout, std::string what);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable disarmed_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace pendulix_tests
