// SPDX-License-Identifier: GPL-3.0-or-later
// Thread priorities on Windows: THREAD_PRIORITY_HIGHEST and _TIME_CRITICAL for the real-time
// grants, within the process's normal class; a high-resolution waitable timer for punctual
// wake-ups (a plain one and a timer resolution of 1 ms where the system has none).
#include "PlatformThreads.h"

#include <windows.h>
#include <timeapi.h>

#include <atomic>
#include <chrono>
#include <utility>
#include <vector>

#include "PlatformClock.h"
#include "os/RealTimePriorities.h"

// Windows 10 1803 and later; older headers do not name it.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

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
  HANDLE handle = OpenThread(THREAD_SET_INFORMATION, FALSE, static_cast<DWORD>(thread));
  if (!handle) handle = OpenThread(THREAD_SET_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(thread));
  if (!handle) return;
  ::SetThreadPriority(handle, WindowsPriorityOf(priority));
  CloseHandle(handle);
}

namespace {

// Timed waits end on the system's timer interrupt, every 15.6 ms unless a process asks for
// more: 1 ms, asked once and kept until the process ends (Windows 10 keeps it per process).
void AskForTheFinestTimerResolution() {
  static std::atomic<bool> asked{false};
  if (!asked.exchange(true)) timeBeginPeriod(1);
}

// The timer that the thread's timed waits end on, once it asked for punctual wake-ups. A handle
// needs no destructor, which this toolchain's thread_local storage would run on freed memory.
thread_local HANDLE punctualTimer = nullptr;

void ClosePunctualTimer(void* timer) { CloseHandle(static_cast<HANDLE>(timer)); }

// A high-resolution timer expires at its moment without raising the timer interrupt's rate for
// the whole system. Where it is refused (Windows before 10 1803, wine), a plain timer ends on the
// interrupt, made 1 ms.
HANDLE CreatePunctualTimer() {
  if (HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS))
    return timer;
  AskForTheFinestTimerResolution();
  return CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

// What the timer's expiry tells the waiting thread, through the condition variable that it
// waits on, so that a notification from elsewhere still ends the wait at once.
struct Expiry {
  std::mutex* mutex;
  std::condition_variable* changed;
  bool expired = false;  // guarded by *mutex
};

VOID CALLBACK OnExpiry(PVOID context, BOOLEAN) {
  auto* expiry = static_cast<Expiry*>(context);
  {
    std::lock_guard hold(*expiry->mutex);
    expiry->expired = true;
  }
  expiry->changed->notify_all();
}

void WaitOnTheConditionVariable(std::uint64_t endNanoseconds, std::unique_lock<std::mutex>& lock,
                                std::condition_variable& changed, const std::function<bool()>& woken) {
  const std::uint64_t now = ClockNanoseconds();
  const std::uint64_t left = endNanoseconds > now ? endNanoseconds - now : 0;
  changed.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::nanoseconds(left), woken);
}

}  // namespace

void PreferPunctualWakeUps() {
  if (punctualTimer) return;
  punctualTimer = CreatePunctualTimer();
  if (punctualTimer) {
    RunAtThreadExit(&ClosePunctualTimer, punctualTimer);
  } else {
    AskForTheFinestTimerResolution();
  }
}

// The timer's expiry is watched by a wait of the system's thread pool, which notifies `changed`
// as any other waker would: the thread itself can wait on one thing only, the condition
// variable. The pool's thread runs at the normal priority; under a load of normal threads its
// notification may come a time slice late, which the beat's stamped moments absorb.
void WaitUntil(std::uint64_t endNanoseconds, std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
               const std::function<bool()>& woken) {
  if (!punctualTimer) return WaitOnTheConditionVariable(endNanoseconds, lock, changed, woken);
  for (;;) {
    if (woken()) return;
    const std::uint64_t now = ClockNanoseconds();
    if (now >= endNanoseconds) return;
    // In 100 ns units, negative for a time relative to now, rounded up so as never to end early.
    LARGE_INTEGER due{};
    due.QuadPart = -static_cast<LONGLONG>((endNanoseconds - now + 99) / 100);
    Expiry expiry{lock.mutex(), &changed};
    HANDLE watch = nullptr;
    if (!SetWaitableTimer(punctualTimer, &due, 0, nullptr, nullptr, FALSE)) {
      return WaitOnTheConditionVariable(endNanoseconds, lock, changed, woken);
    }
    if (!RegisterWaitForSingleObject(&watch, punctualTimer, &OnExpiry, &expiry, INFINITE,
                                     WT_EXECUTEINWAITTHREAD | WT_EXECUTEONLYONCE)) {
      CancelWaitableTimer(punctualTimer);
      return WaitOnTheConditionVariable(endNanoseconds, lock, changed, woken);
    }
    changed.wait(lock, [&] { return expiry.expired || woken(); });
    // The watch's callback takes the mutex: it is let go while the watch ends, which waits for
    // a callback under way.
    lock.unlock();
    UnregisterWaitEx(watch, INVALID_HANDLE_VALUE);
    CancelWaitableTimer(punctualTimer);
    lock.lock();
  }
}

namespace {

using ExitCalls = std::vector<std::pair<void (*)(void*), void*>>;

void RunExitCalls(void* value) {
  auto* calls = static_cast<ExitCalls*>(value);
  for (auto call = calls->rbegin(); call != calls->rend(); ++call) call->first(call->second);
  delete calls;
}

}  // namespace

// Fiber-local storage's callback runs as the thread ends, and its value is kept by the system,
// not in the thread_local storage that is gone by then.
void RunAtThreadExit(void (*callback)(void* data), void* data) {
  static const DWORD index = FlsAlloc(&RunExitCalls);
  auto* calls = static_cast<ExitCalls*>(FlsGetValue(index));
  if (!calls) {
    calls = new ExitCalls;
    FlsSetValue(index, calls);
  }
  calls->emplace_back(callback, data);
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
