// SPDX-License-Identifier: GPL-3.0-or-later
// The message loop of the thread that started the screen: it waits in the screen backend,
// other threads wake it at once, a due timer ends its wait, the backend's input reaches the
// windows, and termination signals close the thread's top-level windows, also the first one
// made after the signal, and a second signal ends the process. Each case runs the
// loop on a thread of its own, as a started screen stays with its thread.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "os/Screen.h"
#include "os/ScreenBackend.h"
#include "os/ScreenInput.h"
#include "os/Windows.h"
#include "support/FakeScreenBackend.h"
#include "support/Deadline.h"

namespace {

using namespace std::chrono_literals;

constexpr UINT WM_PING = WM_APP + 7;
constexpr UINT WM_SQUARE = WM_APP + 8;

class ScreenLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { fake_screen::Reset(); }
};

// A window on the calling thread that ends the loop on WM_PING and answers WM_SQUARE.
HWND PingWindow(std::vector<UINT>* seen = nullptr) {
  return CreateWindow(HWND{}, 0, 0, 10, 10, WS_VISIBLE, [seen](HWND, UINT message, WPARAM wParam, LPARAM) {
    if (seen && message != WM_PAINT && message != WM_DESTROY) seen->push_back(message);
    if (message == WM_PING) PostQuitMessage(0);
    return message == WM_SQUARE ? static_cast<LRESULT>(wParam * wParam) : LRESULT{0};
  });
}

void RunLoop() {
  MSG message;
  while (GetMessage(&message, HWND{}, 0, 0)) DispatchMessage(&message);
}

// Waits until the loop stands in the backend's wait (as often as `waits` says).
void WaitUntilWaiting(int waits = 1) {
  pendulix_tests::WaitUntil([waits] { return fake_screen::Waits() >= waits; }, 60s, "the loop to wait on the screen");
}

// The window that the loop's thread makes, or the test program ends saying what it waited for.
HWND WaitForWindow(std::promise<HWND>& made) {
  pendulix_tests::Watchdog guard(60s, "the loop's thread to make its window");
  return made.get_future().get();
}

TEST_F(ScreenLoopTest, OtherThreadsWakeTheLoopThatWaitsOnTheScreen) {
  std::promise<HWND> made;
  std::thread loop([&made] {
    ASSERT_EQ(os::StartScreen(), "");
    const HWND window = PingWindow();
    made.set_value(window);
    RunLoop();
    DestroyWindow(window);
  });
  const HWND window = WaitForWindow(made);
  WaitUntilWaiting();
  std::this_thread::sleep_for(50ms);
  EXPECT_LE(fake_screen::Waits(), 2) << "an idle loop waits, it does not poll";
  const auto timeouts = fake_screen::Timeouts();
  if (!timeouts.empty()) {
    EXPECT_EQ(timeouts.back(), std::nullopt) << "no timer, no limit";
  }

  // A sent message is served while the loop waits, and a posted one ends it.
  EXPECT_EQ(SendMessage(window, WM_SQUARE, 12, 0), 144);
  const auto posted = std::chrono::steady_clock::now();
  PostMessage(window, WM_PING, 0, 0);
  {
    pendulix_tests::Watchdog guard(60s, "the loop's thread to end");
    loop.join();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - posted, 2s);
  EXPECT_GE(fake_screen::Wakes(), 1) << "the sent message woke the waiting loop";
}

TEST_F(ScreenLoopTest, TheWaitEndsWhenTheNextTimerIsDue) {
  std::thread loop([] {
    ASSERT_EQ(os::StartScreen(), "");
    const HWND window = PingWindow();
    SetTimer(window, 1, 40, [](HWND w, UINT, UINT_PTR, DWORD) { PostMessage(w, WM_PING, 0, 0); });
    RunLoop();
    DestroyWindow(window);
  });
  {
    pendulix_tests::Watchdog guard(60s, "the loop's thread to end");
    loop.join();
  }
  const auto timeouts = fake_screen::Timeouts();
  ASSERT_FALSE(timeouts.empty());
  ASSERT_TRUE(timeouts.front().has_value());
  EXPECT_LE(*timeouts.front(), 40u);
  EXPECT_GT(*timeouts.front(), 0u);
}

TEST_F(ScreenLoopTest, InputTheBackendTakesInReachesTheFocusedWindow) {
  std::vector<UINT> seen;
  std::thread loop([&seen] {
    ASSERT_EQ(os::StartScreen(), "");
    const HWND window = PingWindow(&seen);
    SetFocus(window);
    fake_screen::FeedOnNextWait([window] {
      os::input::KeyDown('A');
      os::input::KeyUp('A');
      PostMessage(window, WM_PING, 0, 0);
    });
    RunLoop();
    DestroyWindow(window);
  });
  {
    pendulix_tests::Watchdog guard(60s, "the loop's thread to end");
    loop.join();
  }
  const std::vector<UINT> keys(std::find(seen.begin(), seen.end(), WM_KEYDOWN), seen.end());
  EXPECT_EQ(keys, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_PING}));
}

TEST_F(ScreenLoopTest, WithoutAScreenTheLoopWaitsOnItsOwnQueue) {
  fake_screen::FailStartWith("no display found: test");
  std::promise<HWND> made;
  std::thread loop([&made] {
    EXPECT_EQ(os::StartScreen(), "no display found: test");
    const HWND window = PingWindow();
    made.set_value(window);
    RunLoop();
    DestroyWindow(window);
  });
  const HWND window = WaitForWindow(made);
  std::this_thread::sleep_for(20ms);
  PostMessage(window, WM_PING, 0, 0);
  {
    pendulix_tests::Watchdog guard(60s, "the loop's thread to end");
    loop.join();
  }
  EXPECT_EQ(fake_screen::Waits(), 0);
  EXPECT_EQ(fake_screen::Wakes(), 0);
}

TEST_F(ScreenLoopTest, TerminationSignalsCloseTheTopLevelWindowsOfTheScreensThread) {
  // Every thread of the test program leaves the two signals to the thread that waits for them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::atomic<int> closes{0};
  std::promise<void> ready;
  std::thread loop([&] {
    ASSERT_EQ(os::StartScreen(), "");
    const auto closing = [&closes](HWND, UINT message, WPARAM, LPARAM) {
      if (message == WM_CLOSE && ++closes == 2) PostQuitMessage(0);
      return LRESULT{0};
    };
    const HWND first = CreateWindow(HWND{}, 0, 0, 10, 10, WS_VISIBLE, closing);
    const HWND second = CreateWindow(HWND{}, 20, 0, 10, 10, 0, closing);
    const HWND child = CreateWindow(first, 1, 1, 5, 5, WS_VISIBLE, closing);
    ready.set_value();
    RunLoop();
    DestroyWindow(child);
    DestroyWindow(second);
    DestroyWindow(first);
  });
  {
    pendulix_tests::Watchdog guard(60s, "the loop's thread to make its windows");
    ready.get_future().get();
  }
  os::ForwardTerminationSignals();
  kill(getpid(), SIGTERM);
  {
    pendulix_tests::Watchdog guard(60s, "the loop's thread to end");
    loop.join();
  }
  EXPECT_EQ(closes, 2) << "one WM_CLOSE for each top-level window, none for the child";
}

// In a process of its own, as the requests to end are counted for the whole process. Each
// signal that asks the program to end: SIGTERM, SIGINT and SIGHUP.
class ScreenLoopDeathTest : public ::testing::TestWithParam<int> {};

TEST_P(ScreenLoopDeathTest, ARequestBeforeTheFirstWindowClosesItAndASecondEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int signal = GetParam();
  EXPECT_EXIT(
      {
        fake_screen::Reset();
        if (!os::StartScreen().empty()) _exit(10);
        os::ForwardTerminationSignals();
        kill(getpid(), signal);
        for (int i = 0; i < 500 && !os::TerminationRequested(); ++i) std::this_thread::sleep_for(10ms);
        bool closed = false;
        const auto closing = [&closed](HWND, UINT message, WPARAM, LPARAM) {
          if (message == WM_CLOSE) {
            closed = true;
            PostQuitMessage(0);
          }
          return LRESULT{0};
        };
        const HWND window = CreateWindow(HWND{}, 0, 0, 10, 10, WS_VISIBLE, closing);
        SetTimer(window, 1, 5000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
        RunLoop();
        if (!closed) _exit(11);
        // The program does not end when asked; asked again, it ends at once.
        kill(getpid(), signal);
        std::this_thread::sleep_for(10s);
        _exit(12);
      },
      ::testing::ExitedWithCode(128 + signal), "");
}

INSTANTIATE_TEST_SUITE_P(EachTerminationSignal, ScreenLoopDeathTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                           return info.param == SIGTERM ? "Sigterm" : info.param == SIGINT ? "Sigint" : "Sighup";
                         });

}  // namespace
