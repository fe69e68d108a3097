// SPDX-License-Identifier: GPL-3.0-or-later
// Thread priorities on Linux: SCHED_FIFO where it is granted, else nice values; the timer slack
// for punctual wake-ups; a backend's own thread raised to real time.
#include "PlatformThreads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <utility>
#include <vector>

#include "PlatformClock.h"
#include "os/RealTimePriorities.h"

namespace os::platform {

ThreadId CallingThreadId() { return static_cast<ThreadId>(syscall(SYS_gettid)); }

// The highest priorities ask for real-time scheduling, which gives the most punctual
// wake-ups; where the system refuses it, the lowest nice value it grants is taken instead.
void SetThreadPriority(ThreadId thread, ThreadPriority priority) {
  const auto tid = static_cast<pid_t>(thread);
  if (priority >= ThreadPriority::Highest) {
    sched_param param{};
    param.sched_priority =
        priority == ThreadPriority::TimeCritical ? kTimeCriticalRealTimePriority : kHighestRealTimePriority;
    if (sched_setscheduler(tid, SCHED_FIFO, &param) == 0) return;
  } else {
    sched_param param{};
    sched_setscheduler(tid, SCHED_OTHER, &param);
  }
  static constexpr int niceFor[] = {19, 10, 5, 0, -5, -10, -15};
  for (int nice = niceFor[static_cast<int>(priority)];; ++nice) {
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0 || nice >= 0) return;
  }
}

void PreferPunctualWakeUps() { prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0); }

// The condition variable waits on the steady clock, which runs beside the platform's; the timer
// slack makes its wake-ups punctual.
void WaitUntil(std::uint64_t endNanoseconds, std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
               const std::function<bool()>& woken) {
  const std::uint64_t now = ClockNanoseconds();
  const std::uint64_t left = endNanoseconds > now ? endNanoseconds - now : 0;
  changed.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::nanoseconds(left), woken);
}

// glibc runs a thread's thread_local destructors while its storage still stands, the main
// thread's at exit().
void RunAtThreadExit(void (*callback)(void* data), void* data) {
  struct Exits {
    std::vector<std::pair<void (*)(void*), void*>> calls;
    ~Exits() {
      for (auto call = calls.rbegin(); call != calls.rend(); ++call) call->first(call->second);
    }
  };
  thread_local Exits exits;
  exits.calls.emplace_back(callback, data);
}

}  // namespace os::platform

namespace os {

void RaiseCallingThreadToRealTime(int realTimePriority) {
  sched_param param{};
  param.sched_priority = realTimePriority;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

}  // namespace os
