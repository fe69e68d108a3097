// SPDX-License-Identifier: GPL-3.0-or-later
// The win32 backend: the real screen on Windows' own user32 and GDI: windows, input, clipboard,
// icon, zoom, the session's end. The sdl backend is the same on Linux, file by file where the
// two do the same: Display, ShownWindows, MessageTranslator (sdl: EventTranslator), KeyMap,
// ZoomKeys, DesktopScale; PointerZoom is theirs in common.
//
// Implements (os/ScreenBackend.h): Start, WaitForInput and Wake, Present, Forget, SetTitle and
// Raise, the virtual screen and its monitors, the clipboard. Calls os for: the raw input and the
// requests to close or end (os/ScreenInput.h), the application's icon (os/ApplicationIdentity.h),
// the zoom (os/WindowZoom.h).
//
// Has, beside the sdl backend's:
// - the session's end: Windows ends the process soon after WM_ENDSESSION, so the answer waits
//   for the orderly end on a thread of its own (SessionEnd);
// - AltGr, which Windows reports as Ctrl+Alt with a made-up Ctrl: that Ctrl is left out, so that
//   AltGr+Q types "@" and is no Ctrl+Q (MessageTranslator);
// - the zoom of each window from its own monitor's density (WM_DPICHANGED), where the sdl
//   backend takes one scale for the whole desktop.
// Lacks, beside the sdl backend's: the loss of the display (a Windows desktop does not go away
// under a running program), and every workaround of sdl/x11/ (Windows keeps the capture for a
// held button, reports places as they are, takes titles in UTF-16, and puts no window anywhere
// but where it is asked to).
//
// Before the screen is started nothing is shown, and the clipboard lives inside the program.
#include <mutex>

#include "backends/win32/Clipboard.h"
#include "backends/win32/Display.h"
#include "os/ScreenBackend.h"

namespace {

using win32_backend::Display;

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

void Present(os::HWND window, const os::RECT& screenBounds, bool visible, const Framebuffer& picture) {
  if (Display::Instance().Started()) Display::Instance().Windows().Present(window, screenBounds, visible, picture);
}

void Forget(os::HWND window) {
  if (Display::Instance().Started()) Display::Instance().Windows().Forget(window);
}

void SetTitle(os::HWND window, const std::string& title) {
  if (Display::Instance().Started()) Display::Instance().Windows().SetTitle(window, title);
}

void Raise(os::HWND window) {
  if (Display::Instance().Started()) Display::Instance().Windows().Raise(window);
}

os::RECT VirtualScreen() { return Display::Instance().VirtualScreen(); }

std::vector<os::RECT> Monitors() { return Display::Instance().Monitors(); }

std::string GetClipboardText() {
  if (Display::Instance().Started()) return win32_backend::ClipboardText(Display::Instance().ClipboardOwner());
  std::lock_guard lock(clipboardMutex);
  return clipboardWithoutDisplay;
}

void SetClipboardText(const std::string& text) {
  if (Display::Instance().Started()) {
    win32_backend::SetClipboardText(Display::Instance().ClipboardOwner(), text);
    return;
  }
  std::lock_guard lock(clipboardMutex);
  clipboardWithoutDisplay = text;
}

}  // namespace os::screen_backend
