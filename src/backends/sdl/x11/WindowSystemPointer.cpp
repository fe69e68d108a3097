// SPDX-License-Identifier: GPL-3.0-or-later
// Kept apart from the rest of the backend: the X11 headers that SDL_syswm.h brings in define
// names (Display, None, Bool, ...) that would clash with ours.
#include "backends/sdl/x11/WindowSystemPointer.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace sdl_backend {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

struct X11Window {
  ::Display* display;
  ::Window window;
};

std::optional<X11Window> X11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return X11Window{info.info.x11.display, info.info.x11.window};
}

struct XPointer {
  int rootX = 0;
  int rootY = 0;
  int windowX = 0;
  int windowY = 0;
  unsigned int buttons = 0;
  ::Window root = 0;
};

std::optional<XPointer> QueryPointer(const X11Window& x11) {
  XPointer state;
  ::Window child;
  if (!XQueryPointer(x11.display, x11.window, &state.root, &child, &state.rootX, &state.rootY, &state.windowX,
                     &state.windowY, &state.buttons))
    return std::nullopt;
  return state;
}

}  // namespace

std::optional<os::POINT> PointerOnScreenNow(SDL_Window* window) {
  const auto x11 = X11WindowOf(window);
  if (!x11) return std::nullopt;
  const auto state = QueryPointer(*x11);
  if (!state) return std::nullopt;
  return os::POINT{state->rootX, state->rootY};
}

std::optional<PointerState> PointerStateNow(SDL_Window* window) {
  const auto x11 = X11WindowOf(window);
  if (!x11) return std::nullopt;
  // A round trip: the server sends every event before its reply.
  const auto state = QueryPointer(*x11);
  if (!state) return std::nullopt;
  return PointerState{os::POINT{state->rootX, state->rootY}, (state->buttons & Button1Mask) != 0};
}

void GrabPointer(SDL_Window* window) {
  const auto x11 = X11WindowOf(window);
  if (!x11) return;
  XGrabPointer(x11->display, x11->window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
               GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
  XFlush(x11->display);
}

void DeliverLostLeftRelease(SDL_Window* window) {
  const auto x11 = X11WindowOf(window);
  if (!x11) return;
  const auto state = QueryPointer(*x11);
  if (!state) return;
  XUngrabPointer(x11->display, CurrentTime);
  XEvent event{};
  event.xbutton.type = ButtonRelease;
  event.xbutton.display = x11->display;
  event.xbutton.window = x11->window;
  event.xbutton.root = state->root;
  event.xbutton.time = CurrentTime;
  event.xbutton.x = state->windowX;
  event.xbutton.y = state->windowY;
  event.xbutton.x_root = state->rootX;
  event.xbutton.y_root = state->rootY;
  event.xbutton.state = state->buttons | Button1Mask;
  event.xbutton.button = Button1;
  event.xbutton.same_screen = True;
  // With no event mask the event goes to the client that made the window: this one.
  XSendEvent(x11->display, x11->window, False, NoEventMask, &event);
  XFlush(x11->display);
}

#else

std::optional<os::POINT> PointerOnScreenNow(SDL_Window*) { return std::nullopt; }
std::optional<PointerState> PointerStateNow(SDL_Window*) { return std::nullopt; }
void GrabPointer(SDL_Window*) {}
void DeliverLostLeftRelease(SDL_Window*) {}

#endif

}  // namespace sdl_backend
