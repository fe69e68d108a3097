// SPDX-License-Identifier: GPL-3.0-or-later
// A bounded queue between one producing and one consuming thread that never blocks either.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace synth {

// Push only from the producer, Front and Pop only from the consumer. Several producers must
// take turns through a lock of their own; the consumer never takes it.
template <class Item, std::size_t Capacity>
class MessageQueue {
  static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "a power of two");

 public:
  // False when the queue is full; the item is then dropped.
  bool Push(const Item& item) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == Capacity) return false;
    items_[tail % Capacity] = item;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // The oldest item, or null when the queue is empty.
  const Item* Front() const {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return nullptr;
    return &items_[head % Capacity];
  }

  // Removes the item Front returned.
  void Pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

 private:
  std::array<Item, Capacity> items_{};
  // Monotonic indices, each on its own cache line against false sharing: one thread writes each.
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace synth
