// SPDX-License-Identifier: GPL-3.0-or-later
// SDL's X11 video on the one X screen that DISPLAY names (":0.1" names screen 1 of server 0).
#pragma once

namespace sdl_backend {

// On an X server of several screens SDL's X11 driver, through RandR, makes a display of every
// output of every screen, screen 0's first. Each screen has coordinates of its own from (0, 0),
// so every place lies on screen 0's displays: SDL makes each window there, whichever screen
// DISPLAY names, and its displays (the desktop's size, the monitors) span other screens too.
// Without RandR, SDL knows the screen that DISPLAY names and no other, as one display of its
// size: told so here when the server has more than one screen. Call before SDL's video starts.
void KeepSdlToTheNamedScreen();

}  // namespace sdl_backend
