// SPDX-License-Identifier: GPL-3.0-or-later
// The connection to the display through SDL's video: started on the thread that makes the
// windows, which alone pumps SDL's events. Other threads wake it through a descriptor of our
// own that it waits on beside the X connection (a wake-up that goes through the window
// system waits for the X server to be scheduled); before there is a window to learn the
// connection from, and where SDL does not draw through X, with an SDL event of our own.
#pragma once

#include <SDL.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "backends/common/Waker.h"
#include "backends/sdl/EventTranslator.h"
#include "backends/sdl/ShownWindows.h"
#include "backends/sdl/x11/ConnectionWait.h"
#include "os/ScreenBackend.h"

namespace sdl_backend {

class Display {
 public:
  static Display& Instance();

  std::string Start();
  bool Started() const { return started_; }
  // The connection to the display broke after the start: nothing is shown or asked of it any
  // more, and the thread that started it only waits to be woken.
  bool Lost() const { return lost_; }
  bool Connected() const { return started_ && !lost_; }

  // On the started thread: waits for SDL's events and translates every one that has come.
  void WaitForInput(std::optional<os::DWORD> timeoutMs);
  // From any thread.
  void Wake();

  os::RECT VirtualScreen() const;
  std::vector<os::RECT> Monitors() const;
  ShownWindows& Windows() { return windows_; }

 private:
  // True when the event became input for the window table.
  bool Translate(const SDL_Event& event);
  // The next event, waiting for it up to `timeout` ms (-1: no limit); false when none came.
  bool NextEvent(SDL_Event& event, int timeout);
  // Waits for a wake-up alone, up to `timeout` ms (-1: no limit).
  void WaitForWake(int timeout);
  static void ConnectionLost(const char* displayName);

  std::atomic<bool> started_{false};
  std::atomic<SDL_threadID> screenThread_{0};
  Uint32 wakeEvent_ = 0;
  backends::Waker waker_;
  ConnectionWait connection_;
  std::atomic<bool> connectionAttached_{false};
  std::atomic<bool> lost_{false};
  // A wake event is on its way: more wakes need no more events.
  std::atomic<bool> wakePending_{false};
  ShownWindows windows_;
  EventTranslator translator_{windows_};
};

}  // namespace sdl_backend
