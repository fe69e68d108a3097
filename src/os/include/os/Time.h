// SPDX-License-Identifier: GPL-3.0-or-later
// The millisecond tick count and Sleep, over the system's clock (or one that a backend put in
// its place: os/Clock.h of the backends' interface).
#pragma once

#include "os/Types.h"

// Milliseconds since the system started, wrapping every 2^32 ms (about 49.7 days).
DWORD GetTickCount();
// The same count, 64 bits wide, so that it never wraps.
ULONGLONG GetTickCount64();

// Lets the calling thread sleep until the tick count has moved `milliseconds` past the tick
// at which the call began; Sleep(0) lasts until it moves on. On a thread run by os::Thread
// this is also the point where a pending suspend takes effect.
void Sleep(DWORD milliseconds);
