// SPDX-License-Identifier: GPL-3.0-or-later
// Apart from the rest of the backend: Xlib's headers define names (Display, None, Bool, ...)
// that would clash with ours.
#include "backends/sdl/x11/OnlyTheNamedScreen.h"

#include <SDL_hints.h>
#include <X11/Xlib.h>

namespace sdl_backend {

void KeepSdlToTheNamedScreen() {
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return;  // SDL finds no display either, and says so
  const bool otherScreens = ScreenCount(display) > 1;
  XCloseDisplay(display);
  // Above SDL_VIDEO_X11_XRANDR in the environment too: with RandR the window would go to
  // another screen.
  if (otherScreens) SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_XRANDR, "0", SDL_HINT_OVERRIDE);
}

}  // namespace sdl_backend
