// SPDX-License-Identifier: GPL-3.0-or-later
// The connection to the desktop: started on the thread that makes the windows, whose message
// queue Windows gives their input, and which alone takes it in. Other threads wake it through an
// event of our own that it waits on beside its message queue.
#pragma once

#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "backends/win32/MessageTranslator.h"
#include "backends/win32/SessionEnd.h"
#include "backends/win32/ShownWindows.h"
#include "os/ScreenBackend.h"

namespace win32_backend {

class Display {
 public:
  static Display& Instance();

  std::string Start();
  bool Started() const { return started_; }

  // On the started thread: takes in Windows' messages until one gave os something to do, or
  // waits for one.
  void WaitForInput(std::optional<os::DWORD> timeoutMs);
  // From any thread; on the started thread itself, while it takes in messages, it tells that
  // os was given something to do.
  void Wake();

  os::RECT VirtualScreen() const;
  std::vector<os::RECT> Monitors() const;
  ShownWindows& Windows() { return windows_; }
  // The hidden window that the clipboard's contents are owned by.
  HWND ClipboardOwner() const { return clipboardOwner_; }

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Dispatches what waits in the message queue; true once a message gave os something to do.
  bool DispatchWaiting();

  std::atomic<bool> started_{false};
  std::atomic<DWORD> screenThread_{0};
  HANDLE wakeEvent_ = nullptr;
  bool wokenWithin_ = false;  // on the started thread only
  HWND clipboardOwner_ = nullptr;
  ShownWindows windows_;
  MessageTranslator translator_{windows_};
  SessionEnd sessionEnd_;
};

}  // namespace win32_backend
