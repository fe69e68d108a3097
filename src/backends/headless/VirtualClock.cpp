#include "backends/headless/VirtualClock.h"

namespace headless {

void VirtualClock::WaitFor(DWORD milliseconds, std::unique_lock<std::mutex>&,
                           std::condition_variable&, const std::function<bool()>&) {
  Advance(milliseconds == 0 ? 1 : milliseconds);
}

}  // namespace headless
