// The connection to the display through SDL's video: started on the thread that makes the
// windows, which alone pumps SDL's events; other threads wake it with an event of our own.
#pragma once

#include <SDL.h>

#include <atomic>
#include <optional>
#include <string>

#include "backends/sdl/EventTranslator.h"
#include "backends/sdl/WindowTable.h"
#include "os/Types.h"

namespace sdl_backend {

class Display {
 public:
  static Display& Instance();

  std::string Start();
  bool Started() const { return started_; }

  // On the started thread: waits for SDL's events and translates every one that has come.
  void WaitForInput(std::optional<DWORD> timeoutMs);
  // From any thread.
  void Wake();

  RECT VirtualScreen() const;
  WindowTable& Windows() { return windows_; }

 private:
  // True when the event became input for the window manager.
  bool Translate(const SDL_Event& event);

  std::atomic<bool> started_{false};
  std::atomic<SDL_threadID> screenThread_{0};
  Uint32 wakeEvent_ = 0;
  // A wake event is on its way: more wakes need no more events.
  std::atomic<bool> wakePending_{false};
  WindowTable windows_;
  EventTranslator translator_{windows_};
};

}  // namespace sdl_backend
