// SPDX-License-Identifier: GPL-3.0-or-later
// Thread priorities and punctual wake-ups, from the platform (posix/, win32/).
#pragma once

#include <cstdint>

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

// Calls `callback(data)` on the calling thread as it ends, after its own code; the latest
// registered first. What a thread keeps for itself and must give back at its end goes through
// here, not through the destructor of a thread_local object: the Windows build's thread_local
// storage (emulated by GCC there) is freed before such destructors run.
void RunAtThreadExit(void (*callback)(void* data), void* data);

}  // namespace os::platform
