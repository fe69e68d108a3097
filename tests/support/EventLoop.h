// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the calling thread's message loop in tests, over virtual time.
#pragma once

#include <chrono>
#include <cstdint>

#include "backends/headless/VirtualClock.h"

namespace headless {

// Dispatches everything that is queued for the calling thread, paint requests and due
// timers included, until nothing is left; time stands still meanwhile.
void RunUntilIdle();

// Lets `milliseconds` of virtual time pass on the clock behind GetTickCount (a
// headless::VirtualClock must be in use), stepping from one due timer to the next and running
// the loop until idle at each step, so that every timer fires at its exact tick.
void RunFor(std::uint64_t milliseconds);

// Serves the calling thread's sent messages until a thread stands held by the clock
// (VirtualClock::HoldAt); fails the test, saying so, when none is within `timeout` of real time.
void WaitUntilHeld(const VirtualClock& clock, std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace headless
