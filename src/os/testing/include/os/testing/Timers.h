// SPDX-License-Identifier: GPL-3.0-or-later
// For tests only (pendulix_os_testing): a look at the window timers of the calling thread, so
// that a test on a virtual clock can step from one due timer to the next.
#pragma once

#include <cstdint>
#include <optional>

namespace os {

// When the calling thread's next timer is due (the clock's milliseconds), if it has one.
std::optional<std::uint64_t> NextTimerDue();

}  // namespace os
