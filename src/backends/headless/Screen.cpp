// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend: what tests run the program on, in memory.
//
// Implements (os/ScreenBackend.h) a screen that keeps the last picture presented for each
// top-level window, its title and how often it was raised, holds the clipboard, and tells a
// virtual screen of the test's choosing; (os/Clock.h) a virtual clock, VirtualClock.h, on which
// a Sleep(n) lets n ms pass at once; (os/MidiBackend.h) recording MIDI devices as the mapper and
// the ports, RecordingMidi.h; (os/BeatSessionBackend.h) a beat session whose peers the test
// plays, BeatSession.h. No window system feeds it input: tests inject it through
// os/ScreenInput.h. It carries no workaround: there is no system below it.
#include "backends/headless/Screen.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

#include "os/Clock.h"

namespace headless {
namespace {

struct State {
  std::mutex mutex;
  std::map<std::uintptr_t, PresentedWindow> windows;
  std::map<std::uintptr_t, std::string> titles;
  std::map<std::uintptr_t, int> raises;
  int presentCount = 0;
  std::string clipboard;
  os::RECT virtualScreen{0, 0, 1024, 768};
  std::vector<os::RECT> monitors{virtualScreen};
  // The started screen's loop waits for this.
  std::condition_variable woken;
  bool wakeRequested = false;
};

State& TheState() {
  static State state;
  return state;
}

}  // namespace

std::optional<PresentedWindow> Presented(os::HWND window) {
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

std::string Title(os::HWND window) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  auto it = state.titles.find(window.value);
  return it == state.titles.end() ? std::string() : it->second;
}

int RaiseCount(os::HWND window) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  auto it = state.raises.find(window.value);
  return it == state.raises.end() ? 0 : it->second;
}

void SetVirtualScreen(int width, int height) { SetMonitors({os::RECT{0, 0, width, height}}); }

void SetVirtualScreen(os::RECT bounds) { SetMonitors({bounds}); }

void SetMonitors(std::vector<os::RECT> monitors) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  state.monitors = std::move(monitors);
  state.virtualScreen = state.monitors.empty() ? os::RECT{} : state.monitors.front();
  for (const os::RECT& monitor : state.monitors) {
    os::RECT& bounds = state.virtualScreen;
    bounds = os::RECT{std::min(bounds.left, monitor.left), std::min(bounds.top, monitor.top),
                  std::max(bounds.right, monitor.right), std::max(bounds.bottom, monitor.bottom)};
  }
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

}  // namespace headless

namespace os::screen_backend {

void Present(HWND window, const RECT& screenBounds, bool visible, const Framebuffer& picture) {
  auto& state = headless::TheState();
  std::lock_guard lock(state.mutex);
  ++state.presentCount;
  state.windows[window.value] = headless::PresentedWindow{screenBounds, visible, picture};
}

void Forget(os::HWND window) {
  auto& state = headless::TheState();
  std::lock_guard lock(state.mutex);
  state.windows.erase(window.value);
  state.titles.erase(window.value);
  state.raises.erase(window.value);
}

void SetTitle(os::HWND window, const std::string& title) {
  auto& state = headless::TheState();
  std::lock_guard lock(state.mutex);
  state.titles[window.value] = title;
}

void Raise(os::HWND window) {
  auto& state = headless::TheState();
  std::lock_guard lock(state.mutex);
  ++state.raises[window.value];
}


// No window system feeds input here: the loop just waits to be woken, or for its timer on the
// clock that tests control.
void WaitForInput(std::optional<os::DWORD> timeoutMs) {
  auto& state = headless::TheState();
  std::unique_lock lock(state.mutex);
  const auto woken = [&state] { return state.wakeRequested; };
  if (timeoutMs == os::DWORD{0}) {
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

os::RECT VirtualScreen() {
  auto& state = headless::TheState();
  std::lock_guard lock(state.mutex);
  return state.virtualScreen;
}

std::vector<os::RECT> Monitors() {
  auto& state = headless::TheState();
  std::lock_guard lock(state.mutex);
  return state.monitors;
}

std::string GetClipboardText() { return headless::ClipboardText(); }

void SetClipboardText(const std::string& text) { headless::SetClipboardText(text); }

}  // namespace os::screen_backend
