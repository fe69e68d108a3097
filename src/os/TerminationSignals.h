// SPDX-License-Identifier: GPL-3.0-or-later
// The operating system's requests to end the program, taken on a thread where they can do no
// harm; what os needs of the platform for os::ForwardTerminationSignals.
#pragma once

namespace os {

// From now on the signals that ask the program to end (an interrupt from the terminal, a request
// to terminate, the terminal hung up) are blocked in the calling thread and in every thread it
// starts afterwards, and taken by a thread of their own, which calls `requested` for each with
// the status that ends the process for it (128 + the signal's number). It runs outside any signal
// handler: it may lock and post like any other thread. A write into a pipe that nobody reads any
// more fails from now on instead of ending the program.
void TakeTerminationSignals(void (*requested)(int status));

}  // namespace os
