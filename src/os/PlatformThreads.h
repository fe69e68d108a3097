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

}  // namespace os::platform
