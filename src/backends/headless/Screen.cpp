#include "backends/headless/Screen.h"

#include <condition_variable>
#include <map>
#include <mutex>

#include "os/Time.h"
#include "os/Utf8.h"

namespace headless {
namespace {

struct State {
  std::mutex mutex;
  std::map<std::uintptr_t, PresentedWindow> windows;
  std::map<std::uintptr_t, std::string> titles;
  std::map<std::uintptr_t, int> raises;
  int presentCount = 0;
  std::string clipboard;
  RECT virtualScreen{0, 0, 1024, 768};
  std::vector<RECT> monitors{virtualScreen};
  // The started screen's loop waits for this.
  std::condition_variable woken;
  bool wakeRequested = false;
  std::vector<std::string> messageBoxes;
};

State& TheState() {
  static State state;
  return state;
}

POINT ToScreen(HWND window, int x, int y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  return point;
}

// The virtual-key code of a key that types `character`, as far as tests need one.
WORD KeyFor(char32_t character) {
  if (character >= 'a' && character <= 'z') return static_cast<WORD>(character - 'a' + 'A');
  if ((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9') || character == ' ')
    return static_cast<WORD>(character);
  return 0xBA;  // some punctuation key
}

}  // namespace

std::optional<PresentedWindow> Presented(HWND window) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  auto it = state.windows.find(window.value);
  if (it == state.windows.end()) return std::nullopt;
  return it->second;
}

int PresentCount() {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return state.presentCount;
}

std::string Title(HWND window) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  auto it = state.titles.find(window.value);
  return it == state.titles.end() ? std::string() : it->second;
}

int RaiseCount(HWND window) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  auto it = state.raises.find(window.value);
  return it == state.raises.end() ? 0 : it->second;
}

void SetVirtualScreen(int width, int height) { SetMonitors({RECT{0, 0, width, height}}); }

void SetVirtualScreen(RECT bounds) { SetMonitors({bounds}); }

void SetMonitors(std::vector<RECT> monitors) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  state.monitors = std::move(monitors);
  state.virtualScreen = state.monitors.empty() ? RECT{} : state.monitors.front();
  for (const RECT& monitor : state.monitors) UnionRect(&state.virtualScreen, &state.virtualScreen, &monitor);
}

std::vector<std::string> MessageBoxTexts() {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return state.messageBoxes;
}

void ClearMessageBoxes() {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  state.messageBoxes.clear();
}

std::string ClipboardText() {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return state.clipboard;
}

void SetClipboardText(std::string text) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  state.clipboard = std::move(text);
}

void MouseDown(HWND window, int x, int y, os::input::MouseButton button) {
  const POINT at = ToScreen(window, x, y);
  os::input::MouseButtonDown(button, at.x, at.y);
}

void MouseUp(HWND window, int x, int y, os::input::MouseButton button) {
  const POINT at = ToScreen(window, x, y);
  os::input::MouseButtonUp(button, at.x, at.y);
}

void MouseMove(HWND window, int x, int y) {
  const POINT at = ToScreen(window, x, y);
  os::input::MouseMove(at.x, at.y);
}

void PressKey(WORD virtualKey, std::string_view text) {
  os::input::KeyDown(virtualKey);
  if (!text.empty()) os::input::Text(text);
  os::input::KeyUp(virtualKey);
}

void Type(std::string_view text) {
  for (char32_t character : os::DecodeUtf8(text)) {
    PressKey(KeyFor(character), os::EncodeUtf8(std::u32string(1, character)));
  }
}

}  // namespace headless

namespace os::screen_backend {

void Present(HWND window, const RECT& screenBounds, bool visible, const Framebuffer& picture) {
  auto& state = headless::TheState();
  std::lock_guard lock(state.mutex);
  ++state.presentCount;
  state.windows[window.value] = headless::PresentedWindow{screenBounds, visible, picture};
}

void Forget(HWND window) {
  auto& state = headless::TheState();
  std::lock_guard lock(state.mutex);
  state.windows.erase(window.value);
  state.titles.erase(window.value);
  state.raises.erase(window.value);
}

void SetTitle(HWND window, const std::string& title) {
  auto& state = headless::TheState();
  std::lock_guard lock(state.mutex);
  state.titles[window.value] = title;
}

void Raise(HWND window) {
  auto& state = headless::TheState();
  std::lock_guard lock(state.mutex);
  ++state.raises[window.value];
}


// No window system feeds input here: the loop just waits to be woken, or for its timer on the
// clock that tests control.
void WaitForInput(std::optional<DWORD> timeoutMs) {
  auto& state = headless::TheState();
  std::unique_lock lock(state.mutex);
  const auto woken = [&state] { return state.wakeRequested; };
  if (timeoutMs == DWORD{0}) {
    // A look without waiting lets no time pass.
  } else if (timeoutMs) {
    os::CurrentClock().WaitFor(*timeoutMs, lock, state.woken, woken);
  } else {
    state.woken.wait(lock, woken);
  }
  state.wakeRequested = false;
}

void Wake() {
  auto& state = headless::TheState();
  std::lock_guard lock(state.mutex);
  state.wakeRequested = true;
  state.woken.notify_all();
}

std::optional<std::string> Start() { return std::nullopt; }

RECT VirtualScreen() {
  auto& state = headless::TheState();
  std::lock_guard lock(state.mutex);
  return state.virtualScreen;
}

std::vector<RECT> Monitors() {
  auto& state = headless::TheState();
  std::lock_guard lock(state.mutex);
  return state.monitors;
}

std::optional<int> AnswerMessageBox(const std::string& text, const std::string&) {
  auto& state = headless::TheState();
  std::lock_guard lock(state.mutex);
  state.messageBoxes.push_back(text);
  return 1;  // IDOK
}

std::string GetClipboardText() { return headless::ClipboardText(); }

void SetClipboardText(const std::string& text) { headless::SetClipboardText(text); }

}  // namespace os::screen_backend
