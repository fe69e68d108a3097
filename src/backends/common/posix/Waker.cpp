// SPDX-License-Identifier: GPL-3.0-or-later
// A waker on Linux: an eventfd, whose counter a single read empties.
#include "backends/common/Waker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace backends {

Waker::Waker() : waitable_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Waker::~Waker() {
  if (Usable()) close(static_cast<int>(waitable_));
}

bool Waker::Usable() const { return waitable_ >= 0; }

void Waker::Wake() {
  if (!Usable()) return;
  const std::uint64_t one = 1;
  // It fails only when the counter is full, that is when a wake-up is pending anyway.
  [[maybe_unused]] const auto written = write(static_cast<int>(waitable_), &one, sizeof one);
}

void Waker::Clear() {
  if (!Usable()) return;
  std::uint64_t wakes = 0;
  [[maybe_unused]] const auto read = ::read(static_cast<int>(waitable_), &wakes, sizeof wakes);
}

void Waker::WaitAndClear(int timeoutMs) {
  pollfd woken{static_cast<int>(waitable_), POLLIN, 0};
  poll(&woken, 1, timeoutMs);
  Clear();
}

}  // namespace backends
