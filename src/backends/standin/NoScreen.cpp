// Stands in for the screen until the SDL backend is there: it shows nothing, and the
// clipboard lives only inside the program.
#include <mutex>

#include "os/ScreenBackend.h"

namespace {
std::mutex clipboardMutex;
std::string clipboard;
}  // namespace

namespace os::screen_backend {

void Present(HWND, const RECT&, bool, const Framebuffer&) {}

void Forget(HWND) {}

std::optional<std::string> Start() { return std::nullopt; }

RECT VirtualScreen() { return RECT{0, 0, 1024, 768}; }

std::optional<int> AnswerMessageBox(const std::string&, const std::string&) { return std::nullopt; }

std::string GetClipboardText() {
  std::lock_guard lock(clipboardMutex);
  return clipboard;
}

void SetClipboardText(const std::string& text) {
  std::lock_guard lock(clipboardMutex);
  clipboard = text;
}

}  // namespace os::screen_backend
