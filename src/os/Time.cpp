// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Time.h"

#include "PlatformClock.h"
#include "PlatformThreads.h"
#include "ThreadSleep.h"
#include "os/Clock.h"

namespace os {
namespace {

constexpr std::uint64_t kNsPerMs = 1'000'000u;

class SystemClock final : public Clock {
 public:
  std::uint64_t NowMs() override { return NowNs() / kNsPerMs; }
  std::uint64_t NowUs() override { return NowNs() / 1000u; }

  // A sleep ends when the tick count has moved `milliseconds` past the tick at which it
  // began (Sleep(0): to the next tick), not `milliseconds` after the call: a loop that sleeps
  // and reads the tick count then wakes on tick boundaries, and its passes keep to the tick
  // grid instead of drifting by each wake-up's overshoot.
  void WaitFor(DWORD milliseconds, std::unique_lock<std::mutex>& lock,
               std::condition_variable& changed, const std::function<bool()>& woken) override {
    const std::uint64_t now = NowNs();
    const std::uint64_t ticks = milliseconds > 0 ? milliseconds : 1;
    platform::WaitUntil((now / kNsPerMs + ticks) * kNsPerMs, lock, changed, woken);
  }

 private:
  static std::uint64_t NowNs() { return platform::ClockNanoseconds(); }
};

SystemClock systemClock;
Clock* currentClock = &systemClock;
thread_local ThreadSleep threadSleep = nullptr;

}  // namespace

Clock& CurrentClock() { return *currentClock; }

void UseClock(Clock* clock) { currentClock = clock ? clock : &systemClock; }

void SetThreadSleep(ThreadSleep sleep) { threadSleep = sleep; }

}  // namespace os

DWORD GetTickCount() { return static_cast<DWORD>(os::CurrentClock().NowMs()); }

ULONGLONG GetTickCount64() { return os::CurrentClock().NowMs(); }

void Sleep(DWORD milliseconds) {
  if (os::threadSleep) {
    os::threadSleep(milliseconds);
    return;
  }
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock lock(mutex);
  os::CurrentClock().WaitFor(milliseconds, lock, never, [] { return false; });
}
