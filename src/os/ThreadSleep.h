// SPDX-License-Identifier: GPL-3.0-or-later
// How Sleep sleeps on a thread that has a way of its own: os::Thread's threads sleep at their
// safe point, where a suspend takes effect. The threads module installs it for each thread it
// runs; time knows nothing of threads.
#pragma once

#include "os/Vocabulary.h"

namespace os {

using ThreadSleep = void (*)(DWORD milliseconds);

// For the calling thread; nullptr: Sleep waits on the clock alone.
void SetThreadSleep(ThreadSleep sleep);

}  // namespace os
