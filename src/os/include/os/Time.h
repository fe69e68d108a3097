// The millisecond tick count and Sleep, over a clock that tests may replace by a virtual one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "os/Types.h"

// Milliseconds since the system started, wrapping every 2^32 ms (about 49.7 days).
DWORD GetTickCount();
// The same count, 64 bits wide, so that it never wraps.
ULONGLONG GetTickCount64();

// Lets the calling thread sleep until the tick count has moved `milliseconds` past the tick
// at which the call began; Sleep(0) lasts until it moves on. On a thread run by os::Thread this
// is also the point where a pending suspend takes effect.
void Sleep(DWORD milliseconds);

namespace os {

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds since the system started, 64 bits wide so that it never wraps.
  virtual std::uint64_t NowMs() = 0;
  // The same moment in microseconds, for what must be placed finer than a tick.
  virtual std::uint64_t NowUs() { return NowMs() * 1000u; }

  // Lets `milliseconds` pass for the calling thread, or less once `woken()` holds.
  // `lock` holds the mutex that guards what `woken` reads, and `changed` is notified when it
  // may have become true; the clock releases the lock while it waits.
  virtual void WaitFor(DWORD milliseconds, std::unique_lock<std::mutex>& lock,
                       std::condition_variable& changed, const std::function<bool()>& woken) = 0;
};

// The clock behind GetTickCount and Sleep: the system's boot-time clock unless a test put
// another in its place.
Clock& CurrentClock();

// Puts `clock` behind GetTickCount and Sleep; nullptr brings the system's clock back.
// Only while no other thread is using the clock.
void UseClock(Clock* clock);

}  // namespace os
