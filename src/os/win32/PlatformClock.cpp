// SPDX-License-Identifier: GPL-3.0-or-later
// The tick count's clock on Windows: the performance counter, which never goes back and counts
// on while the machine sleeps.
#include "PlatformClock.h"

#include <windows.h>

namespace os::platform {
namespace {

std::uint64_t CounterFrequency() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return static_cast<std::uint64_t>(frequency.QuadPart);
}

}  // namespace

std::uint64_t ClockNanoseconds() {
  static const std::uint64_t frequency = CounterFrequency();
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  const auto ticks = static_cast<std::uint64_t>(counter.QuadPart);
  // Whole seconds and the rest apart: ticks x 10^9 would overflow after a few days of uptime.
  return ticks / frequency * 1'000'000'000u + ticks % frequency * 1'000'000'000u / frequency;
}

}  // namespace os::platform
