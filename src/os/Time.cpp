#include "os/Time.h"

#include <time.h>

#include <chrono>

#include "os/Threads.h"

namespace os {
namespace {

class SystemClock final : public Clock {
 public:
  std::uint64_t NowMs() override { return NowNs() / 1'000'000u; }

  // Sleep(0) gives the processor up until the tick count moves on: a loop that polls the
  // tick count with Sleep(0) then sees each tick once instead of spinning through it.
  void WaitFor(DWORD milliseconds, std::unique_lock<std::mutex>& lock,
               std::condition_variable& changed, const std::function<bool()>& woken) override {
    const auto wait = milliseconds > 0 ? std::chrono::nanoseconds(std::chrono::milliseconds(milliseconds))
                                       : std::chrono::nanoseconds(1'000'000u - NowNs() % 1'000'000u);
    changed.wait_until(lock, std::chrono::steady_clock::now() + wait, woken);
  }

 private:
  static std::uint64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
  }
};

SystemClock systemClock;
Clock* currentClock = &systemClock;

}  // namespace

Clock& CurrentClock() { return *currentClock; }

void UseClock(Clock* clock) { currentClock = clock ? clock : &systemClock; }

}  // namespace os

DWORD GetTickCount() { return static_cast<DWORD>(os::CurrentClock().NowMs()); }

void Sleep(DWORD milliseconds) {
  if (os::Thread::SleepAtSafePoint(milliseconds)) return;
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock lock(mutex);
  os::CurrentClock().WaitFor(milliseconds, lock, never, [] { return false; });
}
