// SPDX-License-Identifier: GPL-3.0-or-later
// Wakes a thread that waits in an event loop of its own, from any other thread, without going
// through anything else that the loop waits on: an eventfd on POSIX (posix/Waker.cpp), an event
// object on Windows (win32/Waker.cpp).
#pragma once

#include <cstdint>

namespace backends {

class Waker {
 public:
  Waker();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  // Whether the system gave one; without it Wake does nothing and nothing is woken.
  bool Usable() const;

  // From any thread; never blocks. Wake-ups not yet cleared count as one.
  void Wake();
  // Takes the wake-ups given so far: the next wait waits again.
  void Clear();
  // Waits up to `timeoutMs` (-1: no limit) for a wake-up, then clears.
  void WaitAndClear(int timeoutMs);

  // What an event loop waits on beside its other sources, ready while woken: a descriptor on
  // POSIX, readable; an event's HANDLE on Windows, signalled.
  std::intptr_t Waitable() const { return waitable_; }

 private:
  std::intptr_t waitable_;
};

}  // namespace backends
