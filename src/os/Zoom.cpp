// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Zoom.h"

#include <algorithm>
#include <atomic>

namespace os {
namespace {
constexpr int kNoneChosen = -1;
// Set by the application and by the screen's keys, read by the screen backend.
std::atomic<int> chosenZoom{kNoneChosen};
}  // namespace

void SetWindowZoom(std::optional<int> zoom) {
  chosenZoom.store(zoom ? std::clamp(*zoom, 0, kLargestWindowZoom) : kNoneChosen, std::memory_order_relaxed);
}

std::optional<int> WindowZoom() {
  const int zoom = chosenZoom.load(std::memory_order_relaxed);
  if (zoom == kNoneChosen) return std::nullopt;
  return zoom;
}

}  // namespace os
