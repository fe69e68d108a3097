// SPDX-License-Identifier: GPL-3.0-or-later
// The window system's start and its requests to end: a close request for one window, a request
// to quit for the main windows, and the termination signals.
#include "os/Screen.h"

#include <atomic>
#include <cstdlib>
#include <vector>

#include "os/ScreenBackend.h"
#include "os/ScreenInput.h"
#include "os/Windows.h"
#include "TerminationSignals.h"
#include "WindowTable.h"

using namespace os::window_table;

namespace {

std::atomic<int> terminationRequests{0};
std::atomic<int> terminationExitStatus{0};

// WM_CLOSE to each top-level window of the main windows' thread, or to the first it makes.
void CloseMainWindows() {
  std::vector<HWND> windows;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto mainThread = registry.mainWindowThread.lock();
    if (!mainThread) return;
    for (auto& [handle, record] : registry.windows)
      if (!record.parent && record.owner == mainThread) windows.push_back(HWND{handle});
    if (windows.empty()) registry.quitPendingForFirstWindow = true;
  }
  for (HWND window : windows) PostMessage(window, WM_CLOSE, 0, 0);
}

void BecomeMainWindowThread() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.mainWindowThread = CurrentQueueShared();
}

}  // namespace

namespace os {

std::string StartScreen() {
  if (auto problem = screen_backend::Start()) return *problem;
  ThreadQueue& queue = CurrentQueue();
  {
    std::lock_guard lock(queue.mutex);
    queue.waitsOnScreen = true;
  }
  BecomeMainWindowThread();
  return {};
}

void ForwardTerminationSignals() {
  static std::atomic<bool> forwarding{false};
  if (forwarding.exchange(true)) return;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (registry.mainWindowThread.expired()) registry.mainWindowThread = CurrentQueueShared();
  }
  TakeTerminationSignals(&input::QuitRequested);
}

bool TerminationRequested() { return terminationRequests.load() > 0; }

int TerminationExitStatus() { return terminationExitStatus.load(); }

}  // namespace os

namespace os::input {

void CloseRequested(HWND window) { PostMessage(window, WM_CLOSE, 0, 0); }

void QuitRequested(int statusIfSecond) {
  // A program that does not end when asked once, such as one stuck in its shut-down, is not
  // asked again.
  if (terminationRequests.fetch_add(1) > 0) std::_Exit(statusIfSecond);
  CloseMainWindows();
}

void DisplayLost() {
  terminationExitStatus = 1;
  if (terminationRequests.fetch_add(1) == 0) CloseMainWindows();
}

}  // namespace os::input
