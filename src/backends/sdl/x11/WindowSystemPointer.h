// SPDX-License-Identifier: GPL-3.0-or-later
// Where the pointer is on the screen now, asked of the window system itself, and the pointer
// grab that a held button needs. SDL's mouse events carry only a position relative to where the
// window stood when they happened, which lags behind while the window is being dragged; SDL's
// own record of the pointer's screen position is not kept current on X11; and SDL on X11 lets
// go of the pointer grab whenever the pointer enters a window, even while a button is held, so
// that a release beyond the window then goes to another window and never reaches SDL.
#pragma once

#include <SDL_video.h>

#include <optional>

#include "os/ScreenBackend.h"

namespace sdl_backend {

// nullopt on a window system that is not asked here.
std::optional<os::POINT> PointerOnScreenNow(SDL_Window* window);

// Where the pointer is and whether the left button is down, asked of the window system now;
// nullopt where it is not asked. Every event that came before the answer has been received by
// then.
struct PointerState {
  os::POINT screen;
  bool leftDown;
};
std::optional<PointerState> PointerStateNow(SDL_Window* window);

// Takes the pointer for the window again: moves and the release go to it wherever the pointer
// is, until the grab is let go (as SDL does when its capture ends).
void GrabPointer(SDL_Window* window);

// Hands SDL the left-button release that the window system delivered elsewhere, as an event of
// the window's own, at the pointer's place, and lets go of the pointer.
void DeliverLostLeftRelease(SDL_Window* window);

}  // namespace sdl_backend
