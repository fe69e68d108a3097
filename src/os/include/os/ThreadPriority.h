// SPDX-License-Identifier: GPL-3.0-or-later
// The priorities a thread may ask for, lowest first; apart from os/Threads.h, so that the
// platform code that grants them can stand beside the platform's own headers.
#pragma once

namespace os {

enum class ThreadPriority { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

}  // namespace os
