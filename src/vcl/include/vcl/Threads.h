// SPDX-License-Identifier: GPL-3.0-or-later
// TThread: a thread object whose Execute runs on a thread of its own.
//
// Suspend takes effect at the thread's next Sleep (see os/Threads.h). Freeing a thread that
// runs asks it to terminate and waits for it, answering the messages it sends meanwhile;
// freeing a suspended one ends it where it stands, without letting it run on.
#pragma once

#include <exception>
#include <memory>

#include "os/Threads.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

// The system could not make the thread.
class EThread : public Exception {
 public:
  using Exception::Exception;
};

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread : public TObject {
 public:
  // A thread created suspended starts with the Resume that brings its suspend count to 0;
  // one not created suspended starts once it is constructed (create it with New).
  explicit TThread(bool CreateSuspended);
  ~TThread() override;

  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Raises EThread when the system cannot make the thread; the thread then counts as ended,
  // so that Suspend, WaitFor and Free return at once.
  void Resume();
  void Suspend();
  void Terminate() { terminated_ = true; }
  // Waits for the end of the thread, answering messages sent to the caller's windows.
  int WaitFor();

  TThreadPriority Priority() const;
  void SetPriority(TThreadPriority priority);
  bool Suspended() const { return thread_.IsSuspended(); }
  bool Finished() const { return thread_.HasFinished(); }
  // The exception that ended Execute, if one did.
  std::exception_ptr FatalException() const { return fatalException_; }
  int ReturnValue = 0;

 protected:
  virtual void Execute() = 0;
  // Called by every Resume, the first start included, before the thread may go on: a
  // descendant that must know it was halted counts here.
  virtual void Resuming() {}
  bool Terminated() const { return terminated_; }

 private:
  // Ends the thread, as Free does, before any part of the object is destroyed.
  void Stop();

  std::atomic<bool> terminated_{false};
  bool createSuspended_;
  std::exception_ptr fatalException_;
  os::Thread thread_;
};
