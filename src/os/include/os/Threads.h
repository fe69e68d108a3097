// SPDX-License-Identifier: GPL-3.0-or-later
// Threads with a suspend count and a cooperative suspend.
//
// A suspend takes effect at the thread's next safe point, which is its Sleep: Suspend returns
// only once the thread stands there (or has ended), so afterwards the thread sends nothing and
// changes nothing until it is resumed. Halting a thread anywhere else could leave it holding
// a lock that the rest of the program needs, for instance one inside a MIDI send.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "os/ThreadPriority.h"
#include "os/Types.h"

namespace os {

class Thread {
 public:
  // The thread is created suspended (suspend count 1); the first Resume that brings the
  // count to 0 starts `body` on a new system thread.
  explicit Thread(std::function<void()> body);
  // Ends the thread as Release does when it is suspended, otherwise waits for its end.
  ~Thread();

  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Asks the system for a priority; a refused raise is ignored. Before the start it is
  // applied when the thread starts, before `body` runs.
  void SetPriority(ThreadPriority priority);
  ThreadPriority Priority() const;

  // Takes one off the suspend count; returns the count as it was. When the system cannot make
  // the thread, throws std::system_error, and the thread counts as ended without running.
  DWORD Resume();
  // Adds one to the suspend count and, from another thread, waits until the thread stands
  // at its safe point, serving messages sent to the caller's windows meanwhile. Returns the
  // count as it was.
  DWORD Suspend();
  bool IsSuspended() const;

  bool HasStarted() const;
  bool HasFinished() const;

  // Waits until the thread has ended, serving messages sent to the caller's windows meanwhile.
  void WaitForEnd();

  // Ends a suspended thread without letting it run on: it leaves its safe point by unwinding
  // out of `body`. A thread that never started just never starts.
  void Release();

  // Thrown out of Sleep on a released thread; the thread's runner catches it.
  struct Released {};

 struct Control;  // shared between the object and the thread it runs

 private:
  static void Run(std::shared_ptr<Control> control);
  // How Sleep sleeps on a thread run here: at the safe point.
  static void SleepAtSafePoint(DWORD milliseconds);

  std::shared_ptr<Control> control_;
  std::thread thread_;
};

}  // namespace os
