// SPDX-License-Identifier: GPL-3.0-or-later
// The sdl backend: the real screen on SDL2 (and Xlib where SDL says too little): windows,
// input, clipboard, icon, zoom, the loss of the display.
//
// Implements (os/ScreenBackend.h): Start, WaitForInput and Wake, Present, Forget, SetTitle and
// Raise, the virtual screen and its monitors, the clipboard. Calls os for: the raw input and the
// requests to close or end (os/ScreenInput.h), the application's name and icon
// (os/ApplicationIdentity.h), the zoom (os/WindowZoom.h).
//
// Carries, for the systems below it:
// - SDL's lost grab: on X11 SDL lets go of the pointer grab whenever the pointer enters a
//   window, even with a button held, and a release beyond the window never reaches it; the grab
//   is taken again and the held button followed through X (EventTranslator, WindowSystemPointer);
// - SDL's stale places: its record of a window's place and of the pointer lags behind moves on
//   their way, so both are asked of X (WindowSystemPlace, WindowSystemPointer);
// - SDL's titles beyond ASCII in the C locale, which it leaves unwritten or mangled and whose
//   conversion it leaks: written through X as UTF-8 instead (WindowSystemTitle);
// - Xlib's exit on a broken connection: replaced, so that the program ends in order with its
//   settings written (DisplayLoss);
// - SDL's displays on an X server of several screens, which put every window on screen 0 and
//   span the other screens: SDL is kept to the screen that DISPLAY names (OnlyTheNamedScreen);
// - SDL's silent offscreen driver without a DISPLAY: refused unless SDL_VIDEODRIVER names it
//   (Display);
// - wake-ups through the X server, which wait for it to be scheduled: another thread wakes the
//   loop through a descriptor of our own waited on beside the X connection (ConnectionWait);
// - window managers that place a window anew when it is mapped: it is placed again (ShownWindows).
//
// Before the display is started nothing is shown, and the clipboard lives inside the program.
#include <mutex>

#include "backends/sdl/Display.h"
#include "os/ScreenBackend.h"

namespace {

using sdl_backend::Display;

std::mutex clipboardMutex;
std::string clipboardWithoutDisplay;

}  // namespace

namespace os::screen_backend {

std::optional<std::string> Start() {
  std::string problem = Display::Instance().Start();
  if (problem.empty()) return std::nullopt;
  return problem;
}

void WaitForInput(std::optional<DWORD> timeoutMs) { Display::Instance().WaitForInput(timeoutMs); }

void Wake() { Display::Instance().Wake(); }

void Present(HWND window, const RECT& screenBounds, bool visible, const Framebuffer& picture) {
  if (Display::Instance().Connected()) Display::Instance().Windows().Present(window, screenBounds, visible, picture);
}

void Forget(os::HWND window) {
  if (!Display::Instance().Lost()) Display::Instance().Windows().Forget(window);
}

void SetTitle(os::HWND window, const std::string& title) {
  if (!Display::Instance().Lost()) Display::Instance().Windows().SetTitle(window, title);
}

void Raise(os::HWND window) {
  if (Display::Instance().Connected()) Display::Instance().Windows().Raise(window);
}

os::RECT VirtualScreen() { return Display::Instance().VirtualScreen(); }

std::vector<os::RECT> Monitors() { return Display::Instance().Monitors(); }

std::string GetClipboardText() {
  if (Display::Instance().Connected()) {
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
  }
  std::lock_guard lock(clipboardMutex);
  return clipboardWithoutDisplay;
}

void SetClipboardText(const std::string& text) {
  if (Display::Instance().Connected()) {
    SDL_SetClipboardText(text.c_str());
    return;
  }
  std::lock_guard lock(clipboardMutex);
  clipboardWithoutDisplay = text;
}

}  // namespace os::screen_backend
