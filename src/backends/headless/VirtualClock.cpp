// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/headless/VirtualClock.h"

#include "os/Clock.h"

namespace headless {

void VirtualClock::WaitFor(os::DWORD milliseconds, std::unique_lock<std::mutex>& lock,
                           std::condition_variable&, const std::function<bool()>&) {
  std::unique_lock hold(holdMutex_);
  if (now_ >= holdAt_) {
    // The caller's lock is let go while held, so that other threads can suspend this one.
    lock.unlock();
    const std::uint64_t generation = releases_;
    holding_ = true;
    hold.unlock();
    os::WakeWaitingThreads();
    hold.lock();
    holdReleased_.wait(hold, [&] { return releases_ != generation; });
    hold.unlock();
    lock.lock();
  }
  Advance(milliseconds == 0 ? 1 : milliseconds);
}

void VirtualClock::HoldAt(std::uint64_t momentMs) {
  std::lock_guard hold(holdMutex_);
  holdAt_ = momentMs;
}

void VirtualClock::ReleaseHold() {
  {
    std::lock_guard hold(holdMutex_);
    holdAt_ = kNoHold;
    holding_ = false;
    ++releases_;
  }
  holdReleased_.notify_all();
}

}  // namespace headless
