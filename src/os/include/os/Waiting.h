// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting that keeps a thread answering the messages other threads send to its windows.
//
// A thread that sends a message waits until the receiving thread has handled it. If the
// receiver were blocked on something else meanwhile (the end of the sender, say), neither
// could go on; so every wait of a thread that owns windows goes through here.
#pragma once

#include <functional>

namespace os {

// Blocks the calling thread until `done()` holds, serving the messages sent to its windows.
// `done` is tested after each served message and after each WakeWaitingThreads.
void WaitServingSentMessages(const std::function<bool()>& done);

// Makes every thread blocked in WaitServingSentMessages test its condition again. Call it
// after changing what such a condition reads.
void WakeWaitingThreads();

}  // namespace os
