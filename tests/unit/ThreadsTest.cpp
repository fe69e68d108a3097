// SPDX-License-Identifier: GPL-3.0-or-later
// Threads and cross-thread messages: the cooperative suspend, Free in every state, and
// SendMessage answered while the receiver waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "os/Time.h"
#include "os/Waiting.h"
#include "os/Windows.h"
#include "vcl/SysUtils.h"
#include "vcl/Threads.h"
#include "support/Deadline.h"
#include "support/ServingWait.h"

namespace {

using namespace std::chrono_literals;
// Exercises window messages and TThread with a window owned by the test's thread and a worker that
// pings it once per pass. The worker blocks in SendMessage until the owning thread serves the
// window, so a test that needs passes must keep serving, which ServeUntil does. The worker keeps
// only the window's handle, so each test frees the thread before its PingWindow goes out of scope.
constexpr UINT WM_PING = WM_APP + 10;

// A window on the test's thread that counts the pings it gets.
struct PingWindow {
  std::atomic<int> pings{0};
  // Declared after pings so that the counter exists before the procedure can run. The procedure
  // captures this, so the struct must stay where it was built. A doubled wParam tells a real
  // answer from the 0 given when nobody answers.
  HWND handle = CreateWindow(HWND{}, 0, 0, 0, 0, 0, [this](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
    if (msg != WM_PING) return 0;
    ++pings;
    return static_cast<LRESULT>(wParam * 2);
  });
  ~PingWindow() { DestroyWindow(handle); }
};

// Pings the window, sleeps 1 ms, and counts its passes, until terminated.
class PingThread : public TThread {
 public:
  PingThread(HWND window, bool createSuspended) : TThread(createSuspended), window_(window) {}
  // Written by the worker and read by the test's thread, hence atomic.
  std::atomic<int> passes{0};
  std::atomic<LRESULT> lastAnswer{0};
  std::atomic<bool> throwNext{false};

 protected:
  // A pass counts only after its ping has been answered, so passes never runs ahead of the pings
  // served. Terminated and throwNext are looked at only between passes: a thread waiting for an
  // answer must get it before it can end.
  void Execute() override {
    while (!Terminated()) {
      if (throwNext) throw Exception("failed in a pass");
      lastAnswer = SendMessage(window_, WM_PING, static_cast<WPARAM>(passes.load()), 0);
      ++passes;
      Sleep(1);
    }
  }

 private:
  HWND window_;
};

// The condition may change without a message: it is checked again now and then.
void ServeUntil(const std::function<bool()>& done, const std::string& what) {
  ASSERT_TRUE(pendulix_tests::WaitServing(done, 60s, what));
}

TEST(SendMessageTest, AnotherThreadGetsTheAnswerOnceTheOwnerServes) {
  PingWindow window;
  std::atomic<LRESULT> answer{-1};
  std::thread sender([&] { answer = SendMessage(window.handle, WM_PING, 21, 0); });
  ServeUntil([&] { return window.pings == 1; }, "the ping to be served");
  {
    // A join has no time limit of its own, so the watchdog bounds it.
    pendulix_tests::Watchdog guard(60s, "the sender to be answered");
    sender.join();
  }
  EXPECT_EQ(answer, 42);
}

TEST(SendMessageTest, OnTheOwnThreadItCallsTheProcedureDirectly) {
  PingWindow window;
  // Nothing serves messages here, so the 10 can only come from a direct call.
  EXPECT_EQ(SendMessage(window.handle, WM_PING, 5, 0), 10);
  EXPECT_EQ(SendMessage(HWND{12345}, WM_PING, 5, 0), 0) << "no such window";
}

TEST(SendMessageTest, SenderIsAnsweredZeroWhenTheOwnerThreadEnds) {
  HWND window;
  std::atomic<bool> created{false};
  std::atomic<bool> finish{false};
  std::thread owner([&] {
    // The owner never serves its messages, so an answer of 7 would mean that the procedure ran
    // after all; the expected 0 comes from the thread's end.
    window = CreateWindow(HWND{}, 0, 0, 0, 0, 0, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 7; });
    // Set after the handle is stored: the atomic flag is what lets the test's thread read the
    // plain variable window.
    created = true;
    while (!finish) std::this_thread::sleep_for(1ms);
  });
  ASSERT_TRUE(pendulix_tests::WaitUntil([&] { return created.load(); }, 60s, "the owner to make its window"));
  std::thread sender([&] { EXPECT_EQ(SendMessage(window, WM_PING, 0, 0), 0); });
  // Gives the sender time to be waiting inside SendMessage before the owner is told to end.
  std::this_thread::sleep_for(20ms);
  finish = true;
  {
    pendulix_tests::Watchdog guard(60s, "the owner to end and the sender to be answered");
    owner.join();
    sender.join();
  }
  DestroyWindow(window);
}

TEST(ThreadTest, ACreatedSuspendedThreadRunsOnlyAfterResume) {
  PingWindow window;
  auto* thread = New<PingThread>(window.handle, true);
  EXPECT_TRUE(thread->Suspended());
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(thread->passes, 0);
  // Set before the first run, and checked again after three passes to show that starting keeps it.
  thread->SetPriority(tpHighest);
  thread->Resume();
  ServeUntil([&] { return thread->passes >= 3; }, "three passes of the thread");
  EXPECT_EQ(thread->Priority(), tpHighest);
  thread->Free();
}

TEST(ThreadTest, ANewThreadNotCreatedSuspendedStartsByItself) {
  PingWindow window;
  auto* thread = New<PingThread>(window.handle, false);
  ServeUntil([&] { return thread->passes >= 2; }, "two passes of the thread");
  thread->Free();
}

TEST(ThreadTest, SuspendReturnsOnceTheThreadStandsStillAndResumeGoesOn) {
  PingWindow window;
  auto* thread = New<PingThread>(window.handle, true);
  thread->Resume();
  ServeUntil([&] { return thread->passes >= 5; }, "five passes of the thread");

  // The thread is probably waiting for a ping answer right now: Suspend must serve it.
  thread->Suspend();
  const int passes = thread->passes;
  const int pings = window.pings;
  // Serving goes on for 50 ms so that a thread still running would get its answers and be caught
  // by the counts. Without it, a blocked sender would look just like a suspended one.
  auto until = std::chrono::steady_clock::now() + 50ms;
  MSG message;
  while (std::chrono::steady_clock::now() < until) PeekMessage(&message, HWND{}, 0, 0, PM_REMOVE);
  EXPECT_EQ(thread->passes, passes);
  EXPECT_EQ(window.pings, pings);

  thread->Resume();
  ServeUntil([&] { return thread->passes >= passes + 3; }, "three more passes of the thread");
  thread->Free();
}

TEST(ThreadTest, FreeWhileTheThreadWaitsForAnAnswerDoesNotHang) {
  PingWindow window;
  auto* thread = New<PingThread>(window.handle, true);
  thread->Resume();
  ServeUntil([&] { return thread->passes >= 2; }, "two passes of the thread");
  std::this_thread::sleep_for(5ms);  // it now waits in SendMessage
  const auto start = std::chrono::steady_clock::now();
  // Only this thread can answer the pending ping, so Free has to serve it while waiting for the
  // worker to end.
  thread->Free();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(ThreadTest, FreeOfASuspendedThreadEndsItWithoutAnotherPass) {
  PingWindow window;
  auto* thread = New<PingThread>(window.handle, true);
  thread->Resume();
  ServeUntil([&] { return thread->passes >= 2; }, "two passes of the thread");
  thread->Suspend();
  // Taken after Suspend, which may itself serve a last ping.
  const int pings = window.pings;
  const auto start = std::chrono::steady_clock::now();
  thread->Free();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(window.pings, pings);
}

// Sleeps a minute at the beat thread's priority, whose sleeps wait on the punctual timer.
class LongSleeper : public TThread {
 public:
  LongSleeper() : TThread(true) { SetPriority(tpHighest); }
  std::atomic<bool> asleep{false};
  std::atomic<bool> awoke{false};

 protected:
  void Execute() override {
    asleep = true;
    Sleep(60'000);
    awoke = true;
  }
};

TEST(ThreadTest, AHighPriorityThreadAsleepIsSuspendedAndFreedAtOnce) {
  auto* thread = New<LongSleeper>();
  thread->Resume();
  ServeUntil([&] { return thread->asleep.load(); }, "the thread to fall asleep");
  std::this_thread::sleep_for(20ms);
  const auto start = std::chrono::steady_clock::now();
  thread->Suspend();
  const bool awoke = thread->awoke;
  thread->Free();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_FALSE(awoke) << "its sleep ended before its minute";
}

TEST(ThreadTest, FreeOfAThreadThatNeverStartedRunsNothing) {
  PingWindow window;
  auto* thread = New<PingThread>(window.handle, true);
  thread->Free();
  EXPECT_EQ(window.pings, 0);
}

TEST(ThreadTest, AnExceptionEndsTheThreadAndIsKept) {
  PingWindow window;
  auto* thread = New<PingThread>(window.handle, true);
  thread->Resume();
  ServeUntil([&] { return thread->passes >= 1; }, "a pass of the thread");
  // The worker may be waiting for an answer when this is set; ServeUntil lets it finish that pass
  // and reach the check at the top of the next.
  thread->throwNext = true;
  ServeUntil([&] { return thread->Finished(); }, "the thread to end");
  // Asserted because rethrowing a null exception pointer is undefined. The exception is read
  // before Free, since the thread object holds it.
  ASSERT_TRUE(thread->FatalException());
  EXPECT_THROW(std::rethrow_exception(thread->FatalException()), Exception);
  thread->Free();
}

TEST(ThreadTest, PostedMessagesWaitForTheLoopAndQuitEndsIt) {
  PingWindow window;
  ASSERT_TRUE(PostMessage(window.handle, WM_PING, 1, 0));
  // Quit is requested before the ping is fetched, yet the ping must come out first: GetMessage
  // reports the quit, by returning false, only once the posted messages are gone. The 3 arrives as
  // wParam.
  PostQuitMessage(3);
  EXPECT_EQ(window.pings, 0);
  MSG message;
  ASSERT_TRUE(GetMessage(&message, HWND{}, 0, 0));
  DispatchMessage(&message);
  EXPECT_EQ(window.pings, 1);
  EXPECT_FALSE(GetMessage(&message, HWND{}, 0, 0));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);
  EXPECT_FALSE(PostMessage(HWND{999999}, WM_PING, 0, 0));
}

}  // namespace
