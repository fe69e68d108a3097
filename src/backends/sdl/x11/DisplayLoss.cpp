// SPDX-License-Identifier: GPL-3.0-or-later
// Apart from the rest of the backend: the X11 headers that SDL_syswm.h brings in define names
// (Display, None, Bool, ...) that would clash with ours.
#include "backends/sdl/x11/DisplayLoss.h"

#include <SDL_syswm.h>

#include <atomic>

namespace sdl_backend {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

std::atomic<void (*)(const char*)> lostHandler{nullptr};
std::atomic<bool> told{false};

// Xlib calls this first: the default one prints and exits, which the exit handler below is
// there to replace.
int QuietIOError(::Display*) { return 0; }

// Returning is what Xlib allows of this one: the call that noticed the loss then fails.
void ConnectionLost(::Display* display, void*) {
  if (told.exchange(true)) return;
  if (auto lost = lostHandler.load()) lost(XDisplayString(display));
}

}  // namespace

bool WatchForDisplayLoss(SDL_Window* window, void (*lost)(const char* displayName)) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  lostHandler = lost;
  XSetIOErrorHandler(&QuietIOError);
  XSetIOErrorExitHandler(info.info.x11.display, &ConnectionLost, nullptr);
  return true;
}

#else

bool WatchForDisplayLoss(SDL_Window*, void (*)(const char*)) { return false; }

#endif

}  // namespace sdl_backend
