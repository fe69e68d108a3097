// Turns SDL's events into the raw input of the window manager: mouse buttons and moves at
// screen coordinates, keys with their virtual-key codes, typed text, the loss of the mouse,
// and the window system's requests to close.
#pragma once

#include <SDL.h>

#include "backends/sdl/WindowTable.h"

namespace sdl_backend {

class EventTranslator {
 public:
  explicit EventTranslator(WindowTable& windows) : windows_(windows) {}

  // True when the event became input for the window manager.
  bool Translate(const SDL_Event& event);

 private:
  bool MouseMotion(const SDL_MouseMotionEvent& event);
  bool MouseButton(const SDL_MouseButtonEvent& event, bool down);
  // Another move waits right behind this one.
  static bool MoreMotionWaits();
  void WindowEvent(const SDL_WindowEvent& event);
  void Capture(SDL_Window* window);
  void ReleaseCapture();

  WindowTable& windows_;
  // The pointer is captured while the left button is held on a window, so that moves and the
  // release outside it still arrive.
  bool captured_ = false;
  bool leftHeld_ = false;
};

}  // namespace sdl_backend
