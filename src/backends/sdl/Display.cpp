// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/sdl/Display.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "backends/sdl/x11/BorderlessHint.h"
#include "backends/sdl/x11/DisplayLoss.h"
#include "backends/sdl/x11/OnlyTheNamedScreen.h"
#include "os/ApplicationIdentity.h"
#include "os/ScreenBackend.h"
#include "os/ScreenInput.h"

namespace sdl_backend {
namespace {

bool HasEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// SDL's stand-ins for a display draw nowhere: without a display it falls back to one of them
// quietly, which is only right when asked for on purpose.
bool DrawsNowhere(std::string_view driver) { return driver == "offscreen" || driver == "dummy"; }

std::string NoDisplayFound() {
  std::string reason = HasEnvironment("DISPLAY")
                           ? "no display found: no X server answers at DISPLAY=" + std::string(std::getenv("DISPLAY"))
                           : std::string("no display found: DISPLAY is not set");
  return reason + "; start it from a desktop session, or set DISPLAY to a running X server";
}

}  // namespace

Display& Display::Instance() {
  // Never destroyed: SDL stays up until the process ends.
  static Display* display = new Display;
  return *display;
}

std::string Display::Start() {
  if (started_) return {};
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the os layer takes the signals
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // SDL captures the pointer for a held button as it takes the press in, so that it keeps the
  // moves beyond the window that come right behind.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A desktop program: no hold on the screen saver or the compositor.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The window's picture goes to the window system as it is. A window surface that SDL puts
  // on OpenGL brings in a whole GL driver (on a machine without a GPU, Mesa's with LLVM):
  // some 80 MB more memory and a slower start, for nothing a framebuffer copy needs.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  const bool chosenOnPurpose = chosen && *chosen;
  if (!chosenOnPurpose) {
    // Only the window systems that the environment names: X11 first, where windows can be
    // placed (also through XWayland), then Wayland. SDL's stand-ins that draw nowhere are
    // never tried, nor is a window system that would complain on stderr that it is absent.
    std::string drivers;
    if (HasEnvironment("DISPLAY")) drivers = "x11";
    if (HasEnvironment("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty()) return NoDisplayFound();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  const bool triesX11 = chosenOnPurpose ? std::string_view(chosen).find("x11") != std::string_view::npos
                                         : HasEnvironment("DISPLAY");
  if (triesX11) KeepSdlToTheNamedScreen();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return chosenOnPurpose ? std::string("no display found: SDL_VIDEODRIVER=") + chosen + " cannot start (" +
                                 SDL_GetError() + ")"
                           : NoDisplayFound();
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!chosenOnPurpose && (!driver || DrawsNowhere(driver))) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return NoDisplayFound();
  }
  if (driver && std::string_view(driver) == "x11") MakeBorderlessHintKnown();
  wakeEvent_ = SDL_RegisterEvents(1);
  SDL_StartTextInput();
  screenThread_ = SDL_ThreadID();
  started_ = true;
  return {};
}

void Display::WaitForInput(std::optional<os::DWORD> timeoutMs) {
  if (!started_) return;
  int timeout = timeoutMs ? static_cast<int>(std::min<os::DWORD>(*timeoutMs, INT_MAX)) : -1;
  if (lost_) {
    WaitForWake(timeout);
    return;
  }
  // While the left button is held, the wait is short, so that moves and a release that went
  // elsewhere are noticed.
  constexpr int kHeldButtonWaitMs = 50;
  translator_.FollowHeldButton();
  SDL_Event event;
  if (translator_.LeftHeld()) timeout = timeout < 0 ? kHeldButtonWaitMs : std::min(timeout, kHeldButtonWaitMs);
  if (!NextEvent(event, timeout)) return;
  translator_.KeepPointerGrab(event);
  // One piece of input at a time: the window table sends mouse input to a window by the
  // windows' places and the capture as they stand when the input comes in, so the loop must
  // have handled the input before (which may have moved a window or taken the capture).
  while (!Translate(event)) {
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) return;
  }
}

bool Display::NextEvent(SDL_Event& event, int timeout) {
  if (SDL_PollEvent(&event)) return true;
  if (!connectionAttached_ && waker_.Usable() && connection_.Attach(windows_.AnyWindow())) {
    connectionAttached_ = true;
    WatchForDisplayLoss(windows_.AnyWindow(), &Display::ConnectionLost);
  }
  if (!connectionAttached_) return SDL_WaitEventTimeout(&event, timeout) != 0;
  const bool input = connection_.Wait(waker_, timeout);
  waker_.Clear();
  // Woken for a message alone: SDL is asked again before the next wait.
  return input && !lost_ && SDL_PollEvent(&event) != 0;
}

void Display::WaitForWake(int timeout) { waker_.WaitAndClear(timeout); }

void Display::ConnectionLost(const char* displayName) {
  Instance().lost_ = true;
  std::fprintf(stderr, "%s: the connection to the display %s was lost; ending with the settings saved.\n",
               os::ApplicationName().c_str(), displayName ? displayName : "");
  std::fflush(stderr);
  os::input::DisplayLost();
}

bool Display::Translate(const SDL_Event& event) {
  if (event.type == wakeEvent_) {
    wakePending_ = false;
    return false;
  }
  return translator_.Translate(event);
}

void Display::Wake() {
  // The screen's own thread is not waiting while it adds to its queue.
  if (!started_ || SDL_ThreadID() == screenThread_) return;
  waker_.Wake();
  if (connectionAttached_ || wakePending_.exchange(true)) return;
  SDL_Event event{};
  event.type = wakeEvent_;
  if (SDL_PushEvent(&event) != 1) wakePending_ = false;
}

os::RECT Display::VirtualScreen() const {
  os::RECT all;
  bool any = false;
  for (const os::RECT& display : Monitors()) {
    if (!any) {
      all = display;
      any = true;
    } else {
      all = os::RECT{std::min(all.left, display.left), std::min(all.top, display.top),
                     std::max(all.right, display.right), std::max(all.bottom, display.bottom)};
    }
  }
  return all;
}

std::vector<os::RECT> Display::Monitors() const {
  std::vector<os::RECT> monitors;
  if (!started_) return monitors;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0)
      monitors.push_back(os::RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h});
  }
  return monitors;
}

}  // namespace sdl_backend
