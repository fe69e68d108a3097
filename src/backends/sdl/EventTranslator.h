// SPDX-License-Identifier: GPL-3.0-or-later
// Turns SDL's events into the raw input of the window table: mouse buttons and moves at
// screen coordinates, keys with their virtual-key codes, typed text, the loss of the mouse,
// and the window system's moves of the windows and requests to close. On a magnified window the
// pointer is handed on where the window table sees it; the zoom keys change the zoom and go no
// further.
#pragma once

#include <SDL.h>

#include "backends/common/PointerZoom.h"
#include "backends/sdl/ShownWindows.h"
#include "backends/sdl/ZoomKeys.h"

namespace sdl_backend {

class EventTranslator {
 public:
  explicit EventTranslator(ShownWindows& windows) : windows_(windows) {}

  // True when the event became input for the window table.
  bool Translate(const SDL_Event& event);

  // Right after SDL has taken in the window system's events (`taken` is the one it handed
  // out): where the pointer entered a window while SDL has the left button down, SDL has let
  // go of the pointer grab; it is taken back at once, before the pointer can leave again.
  void KeepPointerGrab(const SDL_Event& taken);

  // The left button is held on a window, as far as the events so far tell.
  bool LeftHeld() const { return leftHeld_; }
  // While the left button is held, now and then: the window system is asked where the pointer
  // is, for the moves and the release that went to another window (SDL's grab lapses) and so
  // never reached SDL. A move is handed on as input; a release is handed to SDL after all.
  void FollowHeldButton();

 private:
  bool MouseMotion(const SDL_MouseMotionEvent& event);
  bool MouseButton(const SDL_MouseButtonEvent& event, bool down);
  // Another move waits right behind this one.
  static bool MoreMotionWaits();
  void WindowEvent(const SDL_WindowEvent& event);
  void Capture(SDL_Window* window);
  void ReleaseCapture();
  // The screen point on (or, while a button is held, beyond) the SDL window where the window
  // manager sees it.
  os::POINT ForWindowTable(SDL_Window* window, os::POINT screen) const;

  ShownWindows& windows_;
  ZoomKeys zoomKeys_;
  backends::PointerZoom pointerZoom_;
  // The pointer is captured while the left button is held on a window, so that moves and the
  // release outside it still arrive.
  bool captured_ = false;
  bool leftHeld_ = false;
  Uint32 heldWindow_ = 0;  // SDL's id of the window the left button was pressed on
  Uint32 lastPointerCheck_ = 0;
  // Where the last move handed on put the pointer, as the window table sees it.
  os::POINT lastMove_{};
  bool lostReleaseDelivered_ = false;
};

}  // namespace sdl_backend
