// SPDX-License-Identifier: GPL-3.0-or-later
// A field shared between two threads without a lock, each write from a single writer.
//
// Reads and writes are atomic with relaxed order: a reader sees the old or the new value,
// never a torn one, and the field reads and assigns like a plain one.
#pragma once

#include <atomic>

template <class T>
class Relaxed {
 public:
  constexpr Relaxed(T value = T{}) : value_(value) {}
  Relaxed(const Relaxed&) = delete;
  Relaxed& operator=(const Relaxed&) = delete;

  Relaxed& operator=(T value) {
    value_.store(value, std::memory_order_relaxed);
    return *this;
  }
  operator T() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<T> value_;
};
