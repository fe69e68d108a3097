// SPDX-License-Identifier: GPL-3.0-or-later
// A thread of its own that runs one piece of work about every period until it is stopped.
// Stopping wakes it at once, so that nobody waits out a period for it; the work runs without
// any lock of this class held.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace backends {

class PeriodicThread {
 public:
  PeriodicThread() = default;
  ~PeriodicThread() { Stop(); }

  PeriodicThread(const PeriodicThread&) = delete;
  PeriodicThread& operator=(const PeriodicThread&) = delete;

  // Runs `work` first one period from now.
  void Start(std::chrono::milliseconds period, std::function<void()> work);
  // Returns once the work has ended; the work in progress is finished, none is begun.
  void Stop();

 private:
  void Run(std::chrono::milliseconds period, const std::function<void()>& work);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace backends
