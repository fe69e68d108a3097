// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/EventLoop.h"

#include "support/ServingWait.h"
#include "os/Clock.h"
#include "os/Windows.h"
#include "os/testing/Timers.h"

namespace headless {

// Drains the calling thread's message queue and steps a virtual clock from one timer to the next,
// so that timers run without real waiting. The timed run drains before it first looks for a timer
// and again after each step, because handlers may set or end timers.
void RunUntilIdle() {
  MSG message;
  while (PeekMessage(&message, HWND{}, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Put it back for the caller's own loop.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    DispatchMessage(&message);
  }
}

void RunFor(std::uint64_t milliseconds) {
  auto& clock = dynamic_cast<VirtualClock&>(os::CurrentClock());
  const std::uint64_t end = clock.NowMs() + milliseconds;
  RunUntilIdle();
  for (;;) {
    const auto due = os::NextTimerDue();
    if (!due || *due > end) break;
    // A timer already overdue leaves the clock where it is, so time never runs backwards here.
    if (*due > clock.NowMs()) clock.Set(*due);
    RunUntilIdle();
  }
  clock.Set(end);
  RunUntilIdle();
}

void WaitUntilHeld(const VirtualClock& clock, std::chrono::milliseconds timeout) {
  pendulix_tests::WaitServing([&clock] { return clock.Holding(); }, timeout,
                              "a thread to reach the moment the virtual clock holds it at");
}

}  // namespace headless
