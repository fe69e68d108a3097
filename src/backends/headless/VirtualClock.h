// A clock for tests: time stands still until a Sleep or the test moves it.
#pragma once

#include <atomic>
#include <cstdint>

#include "os/Time.h"

namespace headless {

// Sleep(n) lets n ms pass at once. Sleep(0) lets 1 ms pass, the smallest step of the tick
// count, so that a thread polling with Sleep(0) still sees time go on.
class VirtualClock final : public os::Clock {
 public:
  explicit VirtualClock(std::uint64_t startMs = 1'000'000) : now_(startMs) {}

  std::uint64_t NowMs() override { return now_; }
  void WaitFor(DWORD milliseconds, std::unique_lock<std::mutex>& lock,
               std::condition_variable& changed, const std::function<bool()>& woken) override;

  void Advance(std::uint64_t milliseconds) { now_ += milliseconds; }
  void Set(std::uint64_t nowMs) { now_ = nowMs; }

 private:
  std::atomic<std::uint64_t> now_;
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
