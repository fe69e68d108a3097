// SPDX-License-Identifier: GPL-3.0-or-later
// Window timers: SetTimer and KillTimer, and the WM_TIMER that the message loop makes of a
// due timer when nothing else is queued.
#include <algorithm>

#include "os/Clock.h"
#include "os/Time.h"
#include "os/Windows.h"
#include "WindowTable.h"

using namespace os::window_table;

namespace {
// Shorter periods are raised to this, so that a timer cannot keep the loop spinning.
constexpr UINT kShortestPeriodMs = 10;
}  // namespace

namespace os::window_table {

bool TakeTimer(ThreadQueue& queue, MSG* out, HWND window, bool remove) {
  const std::uint64_t now = os::CurrentClock().NowMs();
  Timer* due = nullptr;
  for (Timer& timer : queue.timers) {
    if (window && timer.window != window) continue;
    if (timer.dueMs <= now && (!due || timer.dueMs < due->dueMs)) due = &timer;
  }
  if (!due) return false;
  *out = MSG{due->window, WM_TIMER, due->id, due->callback ? 1 : 0, static_cast<DWORD>(now)};
  // One message however late the loop is; the next one a full period later.
  if (remove) due->dueMs = now + due->elapse;
  return true;
}

std::optional<std::uint64_t> NextTimerDueLocked(ThreadQueue& queue) {
  std::optional<std::uint64_t> next;
  for (const Timer& timer : queue.timers)
    if (!next || timer.dueMs < *next) next = timer.dueMs;
  return next;
}

void ForgetWindowInQueue(ThreadQueue& queue, HWND window) {
  std::erase_if(queue.timers, [window](const Timer& timer) { return timer.window == window; });
  queue.paint.erase(window.value);
}

}  // namespace os::window_table

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC callback) {
  if (id == 0) return 0;
  auto owner = OwnerOf(window);
  if (!owner) return 0;
  elapse = std::max(elapse, kShortestPeriodMs);
  const std::uint64_t due = os::CurrentClock().NowMs() + elapse;
  std::lock_guard lock(owner->mutex);
  auto it = std::find_if(owner->timers.begin(), owner->timers.end(),
                         [&](const Timer& timer) { return timer.window == window && timer.id == id; });
  if (it == owner->timers.end()) {
    owner->timers.push_back(Timer{window, id, elapse, due, std::move(callback)});
  } else {
    *it = Timer{window, id, elapse, due, std::move(callback)};
  }
  WakeQueue(*owner);
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  auto owner = OwnerOf(window);
  if (!owner) return FALSE;
  std::lock_guard lock(owner->mutex);
  const auto removed = std::erase_if(
      owner->timers, [&](const Timer& timer) { return timer.window == window && timer.id == id; });
  return removed ? TRUE : FALSE;
}
