// SPDX-License-Identifier: GPL-3.0-or-later
// A wait with a deadline for a thread that owns windows: it keeps serving the messages that
// other threads send it, as every wait of such a thread must (os/Waiting.h).
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace pendulix_tests {

// Serves the calling thread's sent messages until `done` holds; after `timeout` of real time
// fails the test with "waited N s for <what>" and returns false.
bool WaitServing(const std::function<bool()>& done, std::chrono::milliseconds timeout, const std::string& what);

}  // namespace pendulix_tests
