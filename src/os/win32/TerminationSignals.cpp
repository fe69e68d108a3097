// SPDX-License-Identifier: GPL-3.0-or-later
// The console's requests to end (Ctrl+C, Ctrl+Break, its window closed, the user logging off,
// the system shutting down), taken by the handler that SetConsoleCtrlHandler gives a thread of
// its own. A window's session end (WM_QUERYENDSESSION) is the screen backend's.
#include "TerminationSignals.h"

#include <windows.h>

#include <atomic>

namespace os {
namespace {

std::atomic<void (*)(int)> requestedCallback{nullptr};

// The statuses a process ended by the console gets.
constexpr int kInterruptedStatus = static_cast<int>(STATUS_CONTROL_C_EXIT);
constexpr int kTerminatedStatus = 128 + 15;

BOOL WINAPI TakeControlEvent(DWORD event) {
  const auto requested = requestedCallback.load();
  if (!requested) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      requested(kInterruptedStatus);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      requested(kTerminatedStatus);
      // The system ends the process once this returns: it waits here for the program's own
      // end, which takes the thread with it, until the system's patience runs out.
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Windows raises nothing for a write into a pipe whose reader has gone: the write just fails.
void TakeTerminationSignals(void (*requested)(int status)) {
  requestedCallback = requested;
  SetConsoleCtrlHandler(&TakeControlEvent, TRUE);
}

}  // namespace os
