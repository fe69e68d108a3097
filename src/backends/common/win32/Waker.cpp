// SPDX-License-Identifier: GPL-3.0-or-later
// A waker on Windows: a manual-reset event, which stays signalled until it is cleared, so that
// wake-ups not yet taken count as one.
#include "backends/common/Waker.h"

#include <windows.h>

namespace backends {
namespace {

HANDLE EventOf(std::intptr_t waitable) { return reinterpret_cast<HANDLE>(waitable); }

}  // namespace

Waker::Waker() : waitable_(reinterpret_cast<std::intptr_t>(CreateEventW(nullptr, TRUE, FALSE, nullptr))) {}

Waker::~Waker() {
  if (Usable()) CloseHandle(EventOf(waitable_));
}

bool Waker::Usable() const { return waitable_ != 0; }

void Waker::Wake() {
  if (Usable()) SetEvent(EventOf(waitable_));
}

void Waker::Clear() {
  if (Usable()) ResetEvent(EventOf(waitable_));
}

void Waker::WaitAndClear(int timeoutMs) {
  if (!Usable()) return;
  WaitForSingleObject(EventOf(waitable_), timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
  Clear();
}

}  // namespace backends
