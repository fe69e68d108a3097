// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for the window system's input beside a wake-up from another thread, without a round
// trip through the window system: the X connection's descriptor and an event descriptor of
// our own, waited on together. Where SDL does not draw through X, there is no connection to
// wait on, and SDL's own waiting stays.
#pragma once

#include <SDL.h>

#include "backends/common/Waker.h"

namespace sdl_backend {

class ConnectionWait {
 public:
  // Learns the connection from one of its windows; false where it is not X.
  bool Attach(SDL_Window* window);
  bool Attached() const { return display_ != nullptr; }

  // Sends what is buffered for the window system, then, unless input has been read already,
  // waits until the connection has input, `waker` is woken, or `timeoutMs` passed (-1:
  // no limit). Whether the window system has input now: a wake-up alone need not ask SDL for
  // events, which costs it a dozen reads of the connection.
  bool Wait(const backends::Waker& waker, int timeoutMs);

 private:
  void* display_ = nullptr;  // the X display, kept opaque: its headers clash with ours
  int connectionFd_ = -1;
};

}  // namespace sdl_backend
