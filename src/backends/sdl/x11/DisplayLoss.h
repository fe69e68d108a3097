// SPDX-License-Identifier: GPL-3.0-or-later
// When the connection to the X server breaks (a logout, a crashed or killed server), Xlib's
// default prints a few lines and calls exit(1) from inside whichever call noticed it, so that
// nothing the program would still do on its way out, such as saving its settings, happens.
// Xlib lets a program replace that exit: here the call that noticed the loss returns as a
// failed one instead, and the program is told.
#pragma once

#include <SDL.h>

namespace sdl_backend {

// From now on a broken connection of the window's display calls `lost` once, with the
// display's name, on the thread whose Xlib call noticed it; Xlib prints nothing. Every later
// Xlib call on that connection fails at once. False where SDL does not draw through X.
bool WatchForDisplayLoss(SDL_Window* window, void (*lost)(const char* displayName));

}  // namespace sdl_backend
