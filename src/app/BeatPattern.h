// SPDX-License-Identifier: GPL-3.0-or-later
// What the beat thread plays on each beat: the major or the minor tick or nothing, by the bar's
// accent pattern; whether the bar is one of the silent ones; and where the clicks between the
// beats fall. Each setting the main thread changes is one word, so that a pass of the beat
// thread never reads half of an old setting beside half of a new one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "os/Types.h"

enum TBeatSound : unsigned char { bsMajor, bsMinor, bsSilent };

// One character per beat of the bar: 'X' the major tick, 'x' the minor tick, '.' nothing. A
// pattern shorter than the bar repeats; only its first kLongest characters count, a bar having
// no more beats than that. Without a pattern the major tick falls on the bar's first beat alone.
class TAccentPattern {
 public:
  static constexpr std::size_t kLongest = 16;

  TAccentPattern() = default;  // none
  // Nothing unless the text is one or more of 'X', 'x' and '.'.
  static std::optional<TAccentPattern> FromText(std::string_view text);
  static TAccentPattern FromWord(std::uint64_t word) { return TAccentPattern(word); }
  std::uint64_t Word() const { return word_; }

  TBeatSound SoundOf(unsigned indexInBar) const;

 private:
  explicit TAccentPattern(std::uint64_t word) : word_(word) {}
  std::uint64_t word_ = 0;  // bits 0..4 the length (0: none), then two bits a beat
};

// `play` bars played, then `rest` bars silent, again and again.
struct TSilentBars {
  int play = 2;
  int rest = 2;
  bool operator==(const TSilentBars&) const = default;
};

// The silent bars as the main thread switches them for the beat thread: on or off, and a count
// of the times they were turned on, so that the beat thread counts the bars afresh each time.
struct TSilentBarsSwitch {
  bool on = false;
  TSilentBars bars;
  std::uint16_t turnedOn = 0;

  static TSilentBarsSwitch FromWord(std::uint32_t word);
  std::uint32_t Word() const;
};

// The beat thread's count of the bars since the silent bars were turned on, from the first bar
// line after that (or the start): the bar under way when they are turned on is played.
class TSilentBarsCount {
 public:
  // A beat sounds; `barLine` says it begins a bar.
  void BeatSounded(const TSilentBarsSwitch& Switch, bool barLine);
  // Whether the bar of the last beat is silent.
  bool Silent(const TSilentBarsSwitch& Switch) const;

 private:
  bool counting_ = false;
  std::uint16_t turnedOnSeen_ = 0;
  std::uint64_t bar_ = 0;  // bars since counting began, 0 the first
};

// The clicks between two beats at `perBeat` clicks a beat (1: none): click k (1 .. perBeat-1)
// is due k perBeat-ths of the way from one beat's due moment to the next one's, exactly.
double SubClickDue(double beatDue, double nextBeatDue, int k, int perBeat);

// The beat thread's clicks between the last beat and the next.
class TSubClicks {
 public:
  // A beat sounded: its clicks are still to come.
  void BeatSounded();
  // The due moment of the next click still to come, if any.
  std::optional<double> NextDue(double beatDue, double nextBeatDue, int perBeat) const;
  // The pass at tick `now`: the latest click due by then, if any, counted as sounded with those
  // before it, which are not sounded late. After a pause (`resumed`) a click due before `now`
  // is not sounded at all.
  std::optional<double> TakeDue(double beatDue, double nextBeatDue, int perBeat, ULONGLONG now, bool resumed);

 private:
  // The index of the next click at `perBeat` a beat, after click done_ of donePerBeat_.
  int NextIndex(int perBeat) const;
  int done_ = 0;
  int donePerBeat_ = 1;
};
