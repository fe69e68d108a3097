// SPDX-License-Identifier: GPL-3.0-or-later
// The window table across threads, on the real clock: the message loop keeps serving
// messages that other threads send and paint requests they make while it waits for a timer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "os/Windows.h"
#include "support/Deadline.h"

namespace {

using namespace std::chrono_literals;

constexpr UINT WM_SQUARE = WM_APP + 10;

TEST(WindowsThreadsTest, TheLoopServesSentMessagesAndPaintsWhileTimersRun) {
  const auto loopThread = std::this_thread::get_id();
  std::atomic<int> ticks{0};
  int paints = 0;
  bool allOnLoopThread = true;
  const HWND window = CreateWindow(HWND{}, 0, 0, 20, 20, WS_VISIBLE, [&](HWND w, UINT m, WPARAM wp, LPARAM) {
    allOnLoopThread = allOnLoopThread && std::this_thread::get_id() == loopThread;
    switch (m) {
      case WM_SQUARE:
        return static_cast<LRESULT>(wp * wp);
      case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(w, &paint);
        ++paints;
        return LRESULT{0};
      }
      case WM_CLOSE:
        PostQuitMessage(0);
        return LRESULT{0};
      default:
        return LRESULT{0};
    }
  });
  SetTimer(window, 1, 10, [&](HWND, UINT, UINT_PTR, DWORD) { ++ticks; });

  std::atomic<int> wrongAnswers{0};
  std::thread sender([&] {
    for (WPARAM i = 0; i < 200; ++i) {
      if (SendMessage(window, WM_SQUARE, i, 0) != static_cast<LRESULT>(i * i)) ++wrongAnswers;
      if (i % 50 == 0) InvalidateRect(window, nullptr, FALSE);
    }
    // Give the timer time to fire while the loop waits.
    pendulix_tests::WaitUntil([&] { return ticks >= 3; }, 30s, "the timer to fire three times");
    PostMessage(window, WM_CLOSE, 0, 0);
  });

  {
    pendulix_tests::Watchdog guard(60s, "the sender's WM_CLOSE to end the loop");
    MSG message;
    while (GetMessage(&message, HWND{}, 0, 0)) DispatchMessage(&message);
  }
  {
    pendulix_tests::Watchdog guard(60s, "the sender to end");
    sender.join();
  }

  EXPECT_EQ(wrongAnswers, 0);
  EXPECT_GE(ticks, 3);
  EXPECT_GE(paints, 1);
  EXPECT_TRUE(allOnLoopThread);
  DestroyWindow(window);
}

TEST(WindowsThreadsTest, ASenderIsAnsweredWhenTheWindowsThreadEnds) {
  std::atomic<HWND> window{HWND{}};
  std::atomic<bool> sent{false};
  std::thread owner([&] {
    window = CreateWindow(HWND{}, 0, 0, 1, 1, 0, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{7}; });
    pendulix_tests::WaitUntil([&] { return sent.load(); }, 60s, "the sender to start");
  });
  ASSERT_TRUE(pendulix_tests::WaitUntil([&] { return bool(window.load()); }, 60s, "the owner to make its window"));
  // The owner never runs a loop; its end answers the sender with 0.
  std::thread sender([&] {
    sent = true;
    EXPECT_EQ(SendMessage(window.load(), WM_USER, 0, 0), 0);
  });
  {
    pendulix_tests::Watchdog guard(60s, "the owner to end and the sender to be answered");
    owner.join();
    sender.join();
  }
  DestroyWindow(window.load());
}

}  // namespace
