// The window system's start and its requests to end: a close request for one window, a request
// to quit for the main windows, and the termination signals; and message boxes answered unseen.
#include "os/Screen.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "os/ScreenBackend.h"
#include "os/Windows.h"
#include "WindowSystem.h"

using namespace os::detail;

namespace {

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
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Only this thread takes the signals, outside any handler: it may post like any other.
  std::thread([signals] {
    for (;;) {
      int received = 0;
      if (sigwait(&signals, &received) == 0) input::QuitRequested();
    }
  }).detach();
}

std::optional<int> AutomaticMessageBoxAnswer(const std::string& text, const std::string& caption) {
  return screen_backend::AnswerMessageBox(text, caption);
}

}  // namespace os

namespace os::input {

void CloseRequested(HWND window) { PostMessage(window, WM_CLOSE, 0, 0); }

void QuitRequested() {
  std::shared_ptr<ThreadQueue> mainThread;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    mainThread = registry.mainWindowThread.lock();
  }
  if (!mainThread) return;
  for (HWND window : TopLevelWindowsOf(*mainThread)) PostMessage(window, WM_CLOSE, 0, 0);
}

}  // namespace os::input
