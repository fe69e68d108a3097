// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/testing/Timers.h"

#include "window_table/WindowTable.h"

namespace os {

// Takes the queue's mutex first, because NextTimerDueLocked reads the timer list without locking;
// nullopt means no timer.
std::optional<std::uint64_t> NextTimerDue() {
  window_table::ThreadQueue& queue = window_table::CurrentQueue();
  std::lock_guard lock(queue.mutex);
  return window_table::NextTimerDueLocked(queue);
}

}  // namespace os
