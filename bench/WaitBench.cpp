// SPDX-License-Identifier: GPL-3.0-or-later
// How late the beat thread's sleeps end: Sleep(1) to Sleep(10) on a thread of the highest
// priority, as the beat thread sleeps, each timed from the tick its end falls on.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "os/Threads.h"
#include "os/Time.h"
#include "os/Clock.h"

namespace {

constexpr int kRoundsPerLength = 50;

}  // namespace

int main() {
  std::vector<std::int64_t> lateness;
  os::Thread sleeper([&lateness] {
    for (int round = 0; round < kRoundsPerLength; ++round) {
      for (DWORD milliseconds = 1; milliseconds <= 10; ++milliseconds) {
        // A sleep ends on the tick `milliseconds` past the one it began in.
        const std::uint64_t began = os::CurrentClock().NowUs();
        const std::uint64_t due = (began / 1000 + milliseconds) * 1000;
        Sleep(milliseconds);
        lateness.push_back(static_cast<std::int64_t>(os::CurrentClock().NowUs()) - static_cast<std::int64_t>(due));
      }
    }
  });
  sleeper.SetPriority(os::ThreadPriority::Highest);
  sleeper.Resume();
  sleeper.WaitForEnd();

  std::ranges::sort(lateness);
  const auto at = [&lateness](double share) {
    return lateness[std::min(lateness.size() - 1, static_cast<std::size_t>(share * static_cast<double>(lateness.size())))];
  };
  std::printf("sleep_1_to_10ms_late_median_us: %lld us\n", static_cast<long long>(at(0.5)));
  std::printf("sleep_1_to_10ms_late_p95_us: %lld us\n", static_cast<long long>(at(0.95)));
  std::printf("sleep_1_to_10ms_late_max_us: %lld us\n", static_cast<long long>(lateness.back()));
  std::printf("sleep_1_to_10ms_early_count: %lld\n",
              static_cast<long long>(std::ranges::count_if(lateness, [](std::int64_t late) { return late < 0; })));
  return 0;
}
