// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/common/PeriodicThread.h"

namespace backends {

void PeriodicThread::Start(std::chrono::milliseconds period, std::function<void()> work) {
  thread_ = std::thread([this, period, work = std::move(work)] { Run(period, work); });
}

void PeriodicThread::Stop() {
  if (!thread_.joinable()) return;
  {
    // Set under the mutex, so that Run cannot test the flag, miss the notification and then sleep
    // a whole period.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void PeriodicThread::Run(std::chrono::milliseconds period, const std::function<void()>& work) {
  std::unique_lock lock(mutex_);
  // wait_for gives the flag's value: false after a full period, when work is due, true to end.
  while (!wake_.wait_for(lock, period, [this] { return stopping_; })) {
    lock.unlock();
    work();
    lock.lock();
  }
}

}  // namespace backends
