// SPDX-License-Identifier: GPL-3.0-or-later
// The tick count's clock on Linux: CLOCK_BOOTTIME, the monotonic clock that a suspend does not stop.
#include "PlatformClock.h"

#include <time.h>

namespace os::platform {

std::uint64_t ClockNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace os::platform
