// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window table sees the pointer on a magnified window, for every screen backend. It
// knows each window at its place on the screen with the window's own size, so a point on the
// window is handed on as the window's top left corner plus the point's offset from it divided
// by the zoom.
//
// A window that follows the pointer while a button is held (a drag) moves by the pointer's
// moves as the window table sees them: divided by the zoom, it would fall behind. So once
// the window has moved since the press, the pointer moves 1:1 from where it was pressed; the
// first step of a drag falls short, and the next move, or the look at a held button's pointer
// that follows, makes it up.
#pragma once

#include <cstdint>
#include <optional>

#include "os/ScreenBackend.h"

namespace backends {

struct ZoomedPlace {
  os::POINT topLeft;  // on the screen
  int zoom = 1;
};

class PointerZoom {
 public:
  // A button pressed on `window` at the screen point: where the window table sees it.
  os::POINT Press(std::uintptr_t window, const ZoomedPlace& place, os::POINT screen);
  // Any other point on `window`, or beyond it while a button pressed on it is held.
  os::POINT Map(std::uintptr_t window, const ZoomedPlace& place, os::POINT screen) const;
  // The button is let go.
  void Release() { press_.reset(); }

 private:
  struct Pressed {
    std::uintptr_t window;
    os::POINT topLeft;  // the window's place at the press
    os::POINT screen;
    os::POINT handedOn;
  };
  std::optional<Pressed> press_;
};

}  // namespace backends
