// The screen backend on SDL2: what the window manager asks of a screen, handed to the display
// connection and its table of windows. Before the display is started nothing is shown, and
// the clipboard lives inside the program.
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

void Forget(HWND window) {
  if (!Display::Instance().Lost()) Display::Instance().Windows().Forget(window);
}

void SetTitle(HWND window, const std::string& title) {
  if (!Display::Instance().Lost()) Display::Instance().Windows().SetTitle(window, title);
}

void Raise(HWND window) {
  if (Display::Instance().Connected()) Display::Instance().Windows().Raise(window);
}

RECT VirtualScreen() { return Display::Instance().VirtualScreen(); }

std::vector<RECT> Monitors() { return Display::Instance().Monitors(); }

// The application shows its message boxes in windows of its own.
std::optional<int> AnswerMessageBox(const std::string&, const std::string&) { return std::nullopt; }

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
