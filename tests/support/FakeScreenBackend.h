// SPDX-License-Identifier: GPL-3.0-or-later
// A screen backend for tests of the message loop on a started screen, and no MIDI devices: it
// records how the loop waits in it and how often it is woken, and can hand the loop input
// while it waits.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "os/Types.h"

namespace fake_screen {

// The next Start fails with this text.
void FailStartWith(std::string problem);
// Runs `input` on the waiting thread in its next wait, which then ends.
void FeedOnNextWait(std::function<void()> input);

int Waits();
// The timeouts the waits were given, in order (nullopt: none).
std::vector<std::optional<DWORD>> Timeouts();
int Wakes();
void Reset();

}  // namespace fake_screen
