// Kept apart from the rest of the backend: the X11 headers that SDL_syswm.h brings in define
// names (Display, None, Bool, ...) that would clash with ours.
#include "backends/sdl/WindowSystemPointer.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace sdl_backend {

std::optional<POINT> PointerOnScreenNow(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  ::Window root;
  ::Window child;
  int rootX = 0;
  int rootY = 0;
  int windowX = 0;
  int windowY = 0;
  unsigned int buttons = 0;
  if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &windowX, &windowY,
                     &buttons))
    return std::nullopt;
  return POINT{rootX, rootY};
#else
  (void)window;
  return std::nullopt;
#endif
}

}  // namespace sdl_backend
