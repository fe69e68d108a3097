// SPDX-License-Identifier: GPL-3.0-or-later
// Apart from the rest of the backend: the X11 headers that SDL_syswm.h brings in define names
// (Display, None, Bool, ...) that would clash with ours.
#include "backends/sdl/x11/WindowSystemPlace.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace sdl_backend {

#if defined(SDL_VIDEO_DRIVER_X11)

std::optional<os::POINT> WindowPlaceNow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  ::Display* display = info.info.x11.display;
  int x = 0;
  int y = 0;
  ::Window child;
  // A round trip: the answer follows every move that the server made before it, also one a
  // window manager made of a frame around the window.
  if (!XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
    return std::nullopt;
  return os::POINT{x, y};
}

#else

std::optional<os::POINT> WindowPlaceNow(SDL_Window*) { return std::nullopt; }

#endif

}  // namespace sdl_backend
