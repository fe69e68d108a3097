// SPDX-License-Identifier: GPL-3.0-or-later
// Thread priorities on Windows: THREAD_PRIORITY_HIGHEST and _TIME_CRITICAL for the real-time
// grants, within the process's normal class; a timer resolution of 1 ms for punctual wake-ups.
#include "PlatformThreads.h"

#include <windows.h>
#include <timeapi.h>

#include <atomic>

#include "os/RealTimePriorities.h"

namespace os::platform {
namespace {

int WindowsPriorityOf(ThreadPriority priority) {
  switch (priority) {
    case ThreadPriority::Idle: return THREAD_PRIORITY_IDLE;
    case ThreadPriority::Lowest: return THREAD_PRIORITY_LOWEST;
    case ThreadPriority::Lower: return THREAD_PRIORITY_BELOW_NORMAL;
    case ThreadPriority::Normal: return THREAD_PRIORITY_NORMAL;
    case ThreadPriority::Higher: return THREAD_PRIORITY_ABOVE_NORMAL;
    case ThreadPriority::Highest: return THREAD_PRIORITY_HIGHEST;
    case ThreadPriority::TimeCritical: return THREAD_PRIORITY_TIME_CRITICAL;
  }
  return THREAD_PRIORITY_NORMAL;
}

}  // namespace

ThreadId CallingThreadId() { return static_cast<ThreadId>(GetCurrentThreadId()); }

void SetThreadPriority(ThreadId thread, ThreadPriority priority) {
  HANDLE handle = OpenThread(THREAD_SET_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(thread));
  if (!handle) return;
  ::SetThreadPriority(handle, WindowsPriorityOf(priority));
  CloseHandle(handle);
}

// Timed waits end on the system's timer interrupt, every 15.6 ms unless a process asks for
// more: 1 ms, asked once and kept until the process ends (Windows 10 keeps it per process).
void PreferPunctualWakeUps() {
  static std::atomic<bool> asked{false};
  if (!asked.exchange(true)) timeBeginPeriod(1);
}

}  // namespace os::platform

namespace os {

// The audio thread ranks above the beat thread's THREAD_PRIORITY_HIGHEST.
void RaiseCallingThreadToRealTime(int realTimePriority) {
  ::SetThreadPriority(GetCurrentThread(), realTimePriority > kHighestRealTimePriority
                                              ? THREAD_PRIORITY_TIME_CRITICAL
                                              : THREAD_PRIORITY_HIGHEST);
}

}  // namespace os
