#include "os/Time.h"

#include <time.h>

#include <chrono>

#include "os/Threads.h"

namespace os {
namespace {

class SystemClock final : public Clock {
 public:
  std::uint64_t NowMs() override {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  }

  void WaitFor(DWORD milliseconds, std::unique_lock<std::mutex>& lock,
               std::condition_variable& changed, const std::function<bool()>& woken) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    changed.wait_until(lock, deadline, woken);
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
