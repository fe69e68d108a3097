// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeScreenBackend.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "os/Midi.h"
#include "os/MidiBackend.h"
#include "os/ScreenBackend.h"

namespace fake_screen {
namespace {

// Stands in for the screen and MIDI backends through one mutex-guarded state, which the test's
// calls prepare and read while the message loop's calls change it. A wait counts itself and notes
// its timeout, then either runs the input left for it or sleeps until a wake or the timeout. The
// state lasts as long as the process, so a test that needs fresh counts has to reset it first.
struct State {
  std::mutex mutex;
  std::condition_variable woken;
  bool wakeRequested = false;
  std::string startProblem;
  std::function<void()> input;
  int waits = 0;
  int wakes = 0;
  std::vector<std::optional<DWORD>> timeouts;
};

State& TheState() {
  static State state;
  return state;
}

}  // namespace

void FailStartWith(std::string problem) {
  std::lock_guard lock(TheState().mutex);
  TheState().startProblem = std::move(problem);
}

void FeedOnNextWait(std::function<void()> input) {
  std::lock_guard lock(TheState().mutex);
  TheState().input = std::move(input);
}

int Waits() {
  std::lock_guard lock(TheState().mutex);
  return TheState().waits;
}

std::vector<std::optional<DWORD>> Timeouts() {
  std::lock_guard lock(TheState().mutex);
  return TheState().timeouts;
}

int Wakes() {
  std::lock_guard lock(TheState().mutex);
  return TheState().wakes;
}

void Reset() {
  std::lock_guard lock(TheState().mutex);
  State& state = TheState();
  state.wakeRequested = false;
  state.startProblem.clear();
  state.input = nullptr;
  state.waits = state.wakes = 0;
  state.timeouts.clear();
}

}  // namespace fake_screen

namespace os::screen_backend {

using fake_screen::TheState;

std::optional<std::string> Start() {
  std::lock_guard lock(TheState().mutex);
  // Taking the text out makes the failure good for one start; the next finds it empty and
  // succeeds.
  std::string problem = std::exchange(TheState().startProblem, {});
  if (problem.empty()) return std::nullopt;
  return problem;
}

void WaitForInput(std::optional<DWORD> timeoutMs) {
  auto& state = TheState();
  std::unique_lock lock(state.mutex);
  ++state.waits;
  state.timeouts.push_back(timeoutMs);
  if (auto input = std::exchange(state.input, nullptr)) {
    // The input may call back into this backend, for instance to wake the loop, and the mutex is
    // not recursive, so it has to be free by then.
    lock.unlock();
    input();
    // The wake flag stays as it is on this path: a wake made by the input ends the following wait
    // at once.
    return;
  }
  // The flag ends the wait, not the notification: a wake that came before the wait is kept, and a
  // spurious wake-up sleeps on.
  const auto woken = [&state] { return state.wakeRequested; };
  if (timeoutMs) {
    state.woken.wait_for(lock, std::chrono::milliseconds(*timeoutMs), woken);
  } else {
    state.woken.wait(lock, woken);
  }
  // Wakes that pile up before this point end one wait together, though each was counted.
  state.wakeRequested = false;
}

void Wake() {
  auto& state = TheState();
  std::lock_guard lock(state.mutex);
  ++state.wakes;
  state.wakeRequested = true;
  state.woken.notify_all();
}

void Present(HWND, const RECT&, bool, const Framebuffer&) {}
void Forget(HWND) {}
void SetTitle(HWND, const std::string&) {}
void Raise(HWND) {}
RECT VirtualScreen() { return RECT{0, 0, 800, 600}; }
std::vector<RECT> Monitors() { return {VirtualScreen()}; }
std::string GetClipboardText() { return {}; }
void SetClipboardText(const std::string&) {}

}  // namespace os::screen_backend

// The loop's program has no MIDI devices: os links its MIDI layer all the same.
namespace os::midi_backend {

MidiOpenResult OpenMapper() { return {MMSYSERR_NODRIVER, nullptr}; }
UINT CountPorts() { return 0; }
MidiOpenResult OpenPort(UINT) { return {MMSYSERR_BADDEVICEID, nullptr}; }
std::vector<std::string> PortNames() { return {}; }

}  // namespace os::midi_backend
