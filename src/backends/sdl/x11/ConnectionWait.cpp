// SPDX-License-Identifier: GPL-3.0-or-later
// Apart from the rest of the backend: the X11 headers that SDL_syswm.h brings in define names
// (Display, None, Bool, ...) that would clash with ours.
#include "backends/sdl/x11/ConnectionWait.h"

#include <SDL_syswm.h>
#include <poll.h>

namespace sdl_backend {

#if defined(SDL_VIDEO_DRIVER_X11)

bool ConnectionWait::Attach(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display_ = info.info.x11.display;
  connectionFd_ = ConnectionNumber(info.info.x11.display);
  return true;
}

bool ConnectionWait::Wait(const backends::Waker& waker, int timeoutMs) {
  auto* display = static_cast<::Display*>(display_);
  XFlush(display);
  // Events that Xlib has read already would not show on the descriptor.
  if (XPending(display) > 0) return true;
  pollfd waited[2] = {{connectionFd_, POLLIN, 0}, {static_cast<int>(waker.Waitable()), POLLIN, 0}};
  if (poll(waited, 2, timeoutMs) <= 0) return false;
  return (waited[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

#else

bool ConnectionWait::Attach(SDL_Window*) { return false; }
bool ConnectionWait::Wait(const backends::Waker&, int) { return false; }

#endif

}  // namespace sdl_backend
