// SPDX-License-Identifier: GPL-3.0-or-later
// A clock for tests: time stands still until a Sleep or the test moves it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>

#include "os/Clock.h"

namespace headless {

// Sleep(n) lets n ms pass at once. Sleep(0) lets 1 ms pass, the smallest step of the tick
// count, so that a thread polling with Sleep(0) still sees time go on.
//
// A test can hold the world at a moment: HoldAt(t) stops the first Sleep that begins at or
// after t until ReleaseHold, so the sleeping thread stands still at a known point of its loop.
class VirtualClock final : public os::Clock {
 public:
  explicit VirtualClock(std::uint64_t startMs = 1'000'000) : now_(startMs) {}

  std::uint64_t NowMs() override { return now_; }
  void WaitFor(os::DWORD milliseconds, std::unique_lock<std::mutex>& lock,
               std::condition_variable& changed, const std::function<bool()>& woken) override;

  void Advance(std::uint64_t milliseconds) { now_ += milliseconds; }
  void Set(std::uint64_t nowMs) { now_ = nowMs; }

  void HoldAt(std::uint64_t momentMs);
  // Lets the held thread go on and clears the hold.
  void ReleaseHold();
  // A thread stands held (tests/support/VirtualTime.h waits for it, with a deadline).
  bool Holding() const { return holding_; }

 private:
  static constexpr std::uint64_t kNoHold = std::numeric_limits<std::uint64_t>::max();

  std::atomic<std::uint64_t> now_;
  std::mutex holdMutex_;
  std::condition_variable holdReleased_;
  std::uint64_t holdAt_ = kNoHold;
  std::uint64_t releases_ = 0;  // a held thread goes on once this has moved
  std::atomic<bool> holding_{false};
};

// Puts a virtual clock behind GetTickCount and Sleep for its own lifetime.
class ScopedVirtualClock {
 public:
  explicit ScopedVirtualClock(std::uint64_t startMs = 1'000'000) : clock_(startMs) {
    os::UseClock(&clock_);
  }
  ~ScopedVirtualClock() { os::UseClock(nullptr); }
  VirtualClock& operator*() { return clock_; }
  VirtualClock* operator->() { return &clock_; }

 private:
  VirtualClock clock_;
};

}  // namespace headless
