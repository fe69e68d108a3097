// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Threads.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "PlatformThreads.h"
#include "ThreadSleep.h"
#include "os/Clock.h"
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
  std::atomic<platform::ThreadId> systemThread{0};
};

namespace {

thread_local Thread::Control* currentControl = nullptr;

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
  const platform::ThreadId systemThread = control_->systemThread;
  if (systemThread != 0 && !control_->finished) platform::SetThreadPriority(systemThread, priority);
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
  control->systemThread = platform::CallingThreadId();
  // Punctual wake-ups matter to a thread that asks for a high priority.
  if (control->priority >= ThreadPriority::Highest) platform::PreferPunctualWakeUps();
  platform::SetThreadPriority(control->systemThread, control->priority);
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
