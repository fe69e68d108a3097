// SPDX-License-Identifier: GPL-3.0-or-later
// The clock that os's tick count reads, from the platform (posix/, win32/).
#pragma once

#include <cstdint>

namespace os::platform {

// Nanoseconds from a fixed moment: never set back, and counting on while the machine sleeps, so
// that a suspend shows as the time it took.
std::uint64_t ClockNanoseconds();

}  // namespace os::platform
