// SPDX-License-Identifier: GPL-3.0-or-later
// The moments a lamp of the window lights, as the X server shows it: every change the server
// makes to the lamp's area is reported (the DAMAGE extension), and the lamp's middle pixel is
// read to tell whether it is now lit. A benchmark's own thread watches, from Start to Stop.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bench {

class LampWatcher {
 public:
  struct Area {
    int left, top, width, height;  // in the window's own pixels
  };
  // `litColour` is the lit lamp's middle pixel (0x00RRGGBB).
  LampWatcher(std::string display, unsigned long window, Area lamp, std::uint32_t litColour);
  ~LampWatcher();

  LampWatcher(const LampWatcher&) = delete;
  LampWatcher& operator=(const LampWatcher&) = delete;

  // False, with the reason on stderr, when the server has no DAMAGE extension or no window.
  bool Start();
  void Stop();
  // Each moment the lamp went from unlit to lit, in the order seen.
  std::vector<std::chrono::steady_clock::time_point> LitMoments() const;

 private:
  void Watch();

  const std::string display_;
  const unsigned long window_;
  const Area lamp_;
  const std::uint32_t litColour_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::chrono::steady_clock::time_point> lit_;
  void* connection_ = nullptr;  // Display*
  unsigned long damage_ = 0;
};

}  // namespace bench
