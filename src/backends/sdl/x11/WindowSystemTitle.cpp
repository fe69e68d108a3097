// SPDX-License-Identifier: GPL-3.0-or-later
// Apart from the rest of the backend: the X11 headers that SDL_syswm.h brings in define names
// (Display, None, Bool, ...) that would clash with ours.
#include "backends/sdl/x11/WindowSystemTitle.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace sdl_backend {

#if defined(SDL_VIDEO_DRIVER_X11)

bool WriteWindowTitle(SDL_Window* window, const std::string& utf8) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  ::Display* display = info.info.x11.display;
  const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const int length = static_cast<int>(utf8.size());
  for (const Atom property : {XInternAtom(display, "_NET_WM_NAME", False), static_cast<Atom>(XA_WM_NAME)})
    XChangeProperty(display, info.info.x11.window, property, utf8String, 8, PropModeReplace, bytes, length);
  XFlush(display);
  return true;
}

#else

bool WriteWindowTitle(SDL_Window*, const std::string&) { return false; }

#endif

}  // namespace sdl_backend
