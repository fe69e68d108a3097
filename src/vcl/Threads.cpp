// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcl/Threads.h"

#include <system_error>

// Ties an os::Thread to an object's life: it runs Execute, starts once construction is complete
// unless created suspended, and is ended by Stop before the object goes away.
TThread::TThread(bool CreateSuspended)
    : createSuspended_(CreateSuspended), thread_([this] {
        try {
          Execute();
        } catch (const os::Thread::Released&) {
          // Let through so that a released thread is not recorded as a failure.
          throw;
        } catch (...) {
          fatalException_ = std::current_exception();
        }
      }) {}

TThread::~TThread() { Stop(); }

void TThread::AfterConstruction() {
  if (!createSuspended_) Resume();
}

// Stops the thread while the derived object, which Execute may be using, still exists; the
// destructor's own Stop then finds it finished.
void TThread::BeforeDestruction() { Stop(); }

void TThread::Stop() {
  if (!thread_.HasStarted() || thread_.HasFinished()) return;
  // A suspended thread could not notice Terminate, and waiting for it would never end.
  if (thread_.IsSuspended()) {
    thread_.Release();
  } else {
    Terminate();
    // Waits for the thread's end, serving the messages it sends meanwhile.
    WaitFor();
  }
}

void TThread::Resume() {
  Resuming();
  try {
    thread_.Resume();
  } catch (const std::system_error& error) {
    throw EThread("Thread creation error: " + error.code().message());
  }
}

void TThread::Suspend() { thread_.Suspend(); }

int TThread::WaitFor() {
  thread_.WaitForEnd();
  return ReturnValue;
}

TThreadPriority TThread::Priority() const {
  return static_cast<TThreadPriority>(thread_.Priority());
}

void TThread::SetPriority(TThreadPriority priority) {
  thread_.SetPriority(static_cast<os::ThreadPriority>(priority));
}
