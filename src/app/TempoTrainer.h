// SPDX-License-Identifier: GPL-3.0-or-later
// The tempo trainer: a tempo that starts at FROM and moves by STEP every BARS bars until it
// reaches TO, where it holds. The beat thread runs it, since it knows the bar lines; the main
// thread switches it on and off.
#pragma once

#include <cstdint>
#include <optional>

struct TTrainerPlan {
  int from = 0;
  int to = 0;
  int step = 0;  // toward `to`, never 0
  int bars = 1;  // 1 or more

  // The tempo `barsSinceStart` bars after the bar the trainer began with.
  int TempoAfter(std::uint64_t barsSinceStart) const;
  bool operator==(const TTrainerPlan&) const = default;
};

// The trainer as the main thread switches it for the beat thread, in one word: running or not,
// the plan, and a count of its starts, so that the beat thread starts it afresh each time.
struct TTrainerSwitch {
  bool running = false;
  TTrainerPlan plan;
  std::uint16_t starts = 0;

  static TTrainerSwitch FromWord(std::uint64_t word);
  std::uint64_t Word() const;
};

// The beat thread's side: at each bar line, the tempo the bar is to start, if the trainer
// changes it there.
class TTempoTrainer {
 public:
  // A started trainer begins at the first bar line after its start (or at the start itself),
  // and says its first tempo there whatever the beat's tempo is.
  std::optional<int> AtBarLine(const TTrainerSwitch& Switch);

 private:
  bool running_ = false;
  std::uint16_t startsSeen_ = 0;
  std::uint64_t bars_ = 0;
  int tempo_ = 0;
};
