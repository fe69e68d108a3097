// SPDX-License-Identifier: GPL-3.0-or-later
// The clock behind GetTickCount and Sleep, and the one a backend may put in its place: the
// headless backend's virtual clock, on which a Sleep(n) lets n ms pass at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "os/Vocabulary.h"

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

// The clock behind GetTickCount and Sleep: the system's boot-time clock unless a backend put
// another in its place.
Clock& CurrentClock();

// Puts `clock` behind GetTickCount and Sleep; nullptr brings the system's clock back.
// Only while no other thread is using the clock.
void UseClock(Clock* clock);

// As os/Waiting.h declares it: a clock that holds a sleeping thread calls it, so that a thread
// waiting for that moment (a Suspend, say) looks again.
void WakeWaitingThreads();

}  // namespace os
