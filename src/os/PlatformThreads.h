// SPDX-License-Identifier: GPL-3.0-or-later
// Thread priorities and punctual wake-ups, from the platform (posix/, win32/).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "os/ThreadPriority.h"

namespace os::platform {

// A thread as the system names it, taken on the thread itself; never 0.
using ThreadId = std::int64_t;

ThreadId CallingThreadId();

// Asks the system for `priority` for the thread: real-time scheduling for Highest and
// TimeCritical (os/RealTimePriorities.h), the nearest grant where it refuses. A refusal is
// ignored.
void SetThreadPriority(ThreadId thread, ThreadPriority priority);

// The calling thread's timed waits end as close to their moment as the system can make them.
void PreferPunctualWakeUps();

// Waits on `changed` until `woken()` holds or the platform clock (PlatformClock.h) reaches
// `endNanoseconds`, on the thread's punctual timer where it has one. `lock` holds the mutex that
// guards what `woken` reads; a notification of `changed` ends the wait at once, as a
// condition variable's own wait does.
void WaitUntil(std::uint64_t endNanoseconds, std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
               const std::function<bool()>& woken);

// Calls `callback(data)` on the calling thread as it ends, after its own code; the latest
// registered first. What a thread keeps for itself and must give back at its end goes through
// here, not through the destructor of a thread_local object: the Windows build's thread_local
// storage (emulated by GCC there) is freed before such destructors run.
void RunAtThreadExit(void (*callback)(void* data), void* data);

}  // namespace os::platform
