// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the Windows session (log-off, shut-down, restart): Windows ends the process soon
// after its windows have answered WM_ENDSESSION, so the program is asked to end in order and
// the answer waits until it has, its settings written. That wait cannot be on the thread that
// carries out the end, so a hidden window of a thread of its own takes the session's messages.
#pragma once

#include <windows.h>

namespace win32_backend {

class SessionEnd {
 public:
  // Starts the thread and its window; without them the session's end goes unanswered.
  void Start();

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static DWORD WINAPI Run(void*);
};

}  // namespace win32_backend
