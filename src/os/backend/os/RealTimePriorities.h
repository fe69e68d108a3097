// SPDX-License-Identifier: GPL-3.0-or-later
// The real-time priorities that the program's threads ask for, side by side since they rank
// against each other, and the request for one that a backend's own thread makes.
#pragma once

namespace os {

// What a thread of priority Highest asks for: the beat thread's.
inline constexpr int kHighestRealTimePriority = 10;
inline constexpr int kTimeCriticalRealTimePriority = 20;

// The audio device's thread, where the built-in synthesizer renders: above the beat thread, so
// that the beat thread never keeps it waiting.
inline constexpr int kAudioRealTimePriority = kHighestRealTimePriority + 2;

// Real-time scheduling (SCHED_FIFO on Linux) for the calling thread at `realTimePriority`, where
// the system grants it; a refusal is ignored.
void RaiseCallingThreadToRealTime(int realTimePriority);

}  // namespace os
