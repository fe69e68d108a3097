// SPDX-License-Identifier: GPL-3.0-or-later
// The queue that carries stamped messages from the sending thread to the audio thread.
#include <gtest/gtest.h>

#include <thread>

#include "backends/synth/MessageQueue.h"
#include "support/Deadline.h"

namespace {

using namespace std::chrono_literals;

using synth::MessageQueue;

TEST(MessageQueueTest, KeepsOrderAndRefusesWhenFull) {
  MessageQueue<int, 4> queue;
  EXPECT_EQ(queue.Front(), nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(queue.Push(i));
  EXPECT_FALSE(queue.Push(4));
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(queue.Front(), nullptr);
    EXPECT_EQ(*queue.Front(), i);
    queue.Pop();
  }
  EXPECT_EQ(queue.Front(), nullptr);
  EXPECT_TRUE(queue.Push(5));  // the counters wrap around the storage
  EXPECT_EQ(*queue.Front(), 5);
}

// Two threads at full speed through a small queue: every item arrives once, intact and in
// order. Under ThreadSanitizer this also checks the memory ordering.
TEST(MessageQueueTest, CarriesEveryItemBetweenTwoThreads) {
  struct Item {
    long number;
    long twice;
  };
  MessageQueue<Item, 8> queue;
  constexpr long kItems = 200000;
  std::thread producer([&] {
    for (long i = 0; i < kItems;) {
      if (queue.Push({i, 2 * i})) {
        ++i;
      } else {
        std::this_thread::yield();
      }
    }
  });
  long expected = 0, wrong = 0;
  {
    pendulix_tests::Watchdog guard(60s, "every item to arrive");
    while (expected < kItems) {
      const Item* item = queue.Front();
      if (!item) {
        std::this_thread::yield();
        continue;
      }
      if (item->number != expected || item->twice != 2 * expected) ++wrong;
      queue.Pop();
      ++expected;
    }
  }
  {
    pendulix_tests::Watchdog guard(60s, "the producer to end");
    producer.join();
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(queue.Front(), nullptr);
}

}  // namespace
