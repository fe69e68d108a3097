// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Threads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "ThreadSleep.h"
#include "os/Clock.h"
#include "os/RealTimePriorities.h"
#include "os/Waiting.h"

namespace os {

struct Thread::Control {
  std::function<void()> body;
  std::mutex mutex;
  std::condition_variable changed;
  DWORD suspendCount = 1;
  bool started = false;
  bool released = false;
  // Read by other threads' wait conditions, which test them without this mutex.
  std::atomic<bool> atSafePoint{false};
  std::atomic<bool> finished{false};
  std::atomic<ThreadPriority> priority{ThreadPriority::Normal};
  std::atomic<pid_t> tid{0};
};

namespace {

thread_local Thread::Control* currentControl = nullptr;

// The highest priorities ask for real-time scheduling, which gives the most punctual
// wake-ups; where the system refuses it, the lowest nice value it grants is taken instead.
void ApplyPriority(pthread_t thread, pid_t tid, ThreadPriority priority) {
  if (priority >= ThreadPriority::Highest) {
    sched_param param{};
    param.sched_priority =
        priority == ThreadPriority::TimeCritical ? kTimeCriticalRealTimePriority : kHighestRealTimePriority;
    if (pthread_setschedparam(thread, SCHED_FIFO, &param) == 0) return;
  } else {
    sched_param param{};
    pthread_setschedparam(thread, SCHED_OTHER, &param);
  }
  static constexpr int niceFor[] = {19, 10, 5, 0, -5, -10, -15};
  for (int nice = niceFor[static_cast<int>(priority)];; ++nice) {
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0 || nice >= 0) return;
  }
}

}  // namespace

Thread::Thread(std::function<void()> body) : control_(std::make_shared<Control>()) {
  control_->body = std::move(body);
}

Thread::~Thread() {
  if (control_->started && !control_->finished) {
    if (IsSuspended()) {
      Release();
    } else {
      WaitForEnd();
    }
  }
  if (thread_.joinable()) thread_.join();
}

void Thread::SetPriority(ThreadPriority priority) {
  control_->priority = priority;
  // Before the start, Run applies it; a thread that has ended has no priority to change.
  const pid_t tid = control_->tid;
  if (tid != 0 && !control_->finished) ApplyPriority(thread_.native_handle(), tid, priority);
}

ThreadPriority Thread::Priority() const { return control_->priority; }

DWORD Thread::Resume() {
  DWORD before;
  bool start = false;
  {
    std::lock_guard lock(control_->mutex);
    before = control_->suspendCount;
    if (before > 0) --control_->suspendCount;
    if (control_->suspendCount == 0 && !control_->started && !control_->released) {
      control_->started = true;
      start = true;
    }
  }
  control_->changed.notify_all();
  if (start) {
    try {
      thread_ = std::thread(Run, control_);
    } catch (const std::system_error&) {
      // No thread could be made (a limit on processes or threads): it counts as one that has
      // ended without running, so that Suspend and the wait for its end return at once.
      control_->finished = true;
      throw;
    }
  }
  return before;
}

DWORD Thread::Suspend() {
  DWORD before;
  bool mustWait;
  {
    std::lock_guard lock(control_->mutex);
    before = control_->suspendCount++;
    mustWait = control_->started && currentControl != control_.get();
  }
  if (mustWait) {
    Control& control = *control_;
    WaitServingSentMessages([&control] { return control.atSafePoint || control.finished; });
  }
  return before;
}

bool Thread::IsSuspended() const {
  std::lock_guard lock(control_->mutex);
  return control_->suspendCount > 0;
}

bool Thread::HasStarted() const {
  std::lock_guard lock(control_->mutex);
  return control_->started;
}

bool Thread::HasFinished() const { return control_->finished; }

void Thread::WaitForEnd() {
  {
    std::lock_guard lock(control_->mutex);
    if (!control_->started) return;
  }
  Control& control = *control_;
  WaitServingSentMessages([&control] { return control.finished.load(); });
}

void Thread::Release() {
  {
    std::lock_guard lock(control_->mutex);
    control_->released = true;
  }
  control_->changed.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Thread::Run(std::shared_ptr<Control> control) {
  currentControl = control.get();
  SetThreadSleep(&SleepAtSafePoint);
  control->tid = static_cast<pid_t>(syscall(SYS_gettid));
  // Punctual wake-ups matter to a thread that asks for a high priority.
  if (control->priority >= ThreadPriority::Highest) prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  ApplyPriority(pthread_self(), control->tid, control->priority);
  try {
    control->body();
  } catch (const Released&) {
    // Left from its safe point on purpose: nothing more runs.
  }
  SetThreadSleep(nullptr);
  currentControl = nullptr;
  control->finished = true;
  WakeWaitingThreads();
}

void Thread::SleepAtSafePoint(DWORD milliseconds) {
  Control* self = currentControl;
  std::unique_lock lock(self->mutex);
  self->atSafePoint = true;
  if (self->suspendCount > 0) {
    // A Suspend waits for this moment; nobody else needs waking at every sleep.
    lock.unlock();
    WakeWaitingThreads();
    lock.lock();
  }
  CurrentClock().WaitFor(milliseconds, lock, self->changed, [self] { return self->released; });
  self->changed.wait(lock, [self] { return self->suspendCount == 0 || self->released; });
  self->atSafePoint = false;
  if (self->released) throw Released{};
}

}  // namespace os
