// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/common/PointerZoom.h"

namespace backends {
namespace {

// Rounds toward minus infinity, so that a point left of or above the window stays there.
int FloorDiv(int value, int divisor) {
  const int quotient = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

os::POINT Scaled(const ZoomedPlace& place, os::POINT screen) {
  return os::POINT{place.topLeft.x + FloorDiv(screen.x - place.topLeft.x, place.zoom),
               place.topLeft.y + FloorDiv(screen.y - place.topLeft.y, place.zoom)};
}

}  // namespace

os::POINT PointerZoom::Press(std::uintptr_t window, const ZoomedPlace& place, os::POINT screen) {
  const os::POINT handedOn = Scaled(place, screen);
  press_ = Pressed{window, place.topLeft, screen, handedOn};
  return handedOn;
}

os::POINT PointerZoom::Map(std::uintptr_t window, const ZoomedPlace& place, os::POINT screen) const {
  const bool dragged = press_ && press_->window == window && place.topLeft != press_->topLeft;
  if (!dragged) return Scaled(place, screen);
  return os::POINT{press_->handedOn.x + screen.x - press_->screen.x,
                   press_->handedOn.y + screen.y - press_->screen.y};
}

}  // namespace backends
