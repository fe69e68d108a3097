// SPDX-License-Identifier: GPL-3.0-or-later
// The beat's length as the main thread hands it to the beat thread: its whole milliseconds
// and, for a tempo, its exact length, in one lock-free word, so that a reader never finds the
// whole milliseconds of one length beside the fraction of another.
#pragma once

#include <atomic>

#include "vcl/SysUtils.h"  // Word

class TBeatInterval {
 public:
  // A length of whole milliseconds, exact as it stands.
  TBeatInterval& operator=(Word Interval) {
    FLength.store({Interval, 0}, std::memory_order_relaxed);
    return *this;
  }
  // The length of a beat at `Tempo` (1 to 65535) a minute: 60000 div Tempo whole, and
  // 60000 / Tempo exact, fractions kept.
  void SetTempo(int Tempo) {
    FLength.store({static_cast<Word>(60000 / Tempo), static_cast<Word>(Tempo)}, std::memory_order_relaxed);
  }

  // The whole milliseconds.
  operator Word() const { return FLength.load(std::memory_order_relaxed).interval; }
  // The exact length in milliseconds.
  double Period() const {
    const TLength length = FLength.load(std::memory_order_relaxed);
    return length.tempo != 0 ? 60000.0 / length.tempo : length.interval;
  }

 private:
  struct TLength {
    Word interval;
    Word tempo;  // 0: the interval is the exact length
  };
  static_assert(std::atomic<TLength>::is_always_lock_free);

  std::atomic<TLength> FLength{TLength{0, 0}};
};
