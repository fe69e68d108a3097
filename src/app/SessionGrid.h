// SPDX-License-Identifier: GPL-3.0-or-later
// Where the beats fall while the beat is shared with a session on the network
// (os/BeatSession.h): on the session's timeline, each beat heard at the moment the session
// gives it and the bar's first beat where the session's bar begins, the device's latency taken
// off each due moment so that the click reaches the ear then.
#pragma once

#include <cstdint>
#include <optional>

#include "os/BeatSession.h"
#include "os/Types.h"
#include "vcl/SysUtils.h"  // Byte

// The beats of the session that each click stands for: 1, or as few as bring the session's
// tempo within the 250 a minute that a click can keep (a session at 300 is clicked at 150).
int SessionBeatsPerClick(double sessionTempo);
// The tempo the clicks keep for a session's tempo, and the session's tempo for clicks at
// `clickTempo` while the session is at `sessionTempo`.
double ClickTempo(double sessionTempo);
double SessionTempoFor(double clickTempo, double sessionTempo);
// The quantum to look at the session with: a bar of `beats` clicks.
double SessionQuantum(double sessionTempo, Byte beats);

// The last beat sounded as the beat thread tells the main thread: its due moment in
// microseconds on the tick clock and its place in the bar, in one word.
struct TLastBeat {
  ULONGLONG due = 0;  // 0: none sounded yet
  Byte indexInBar = 0;

  static TLastBeat Of(ULONGLONG word) { return {word >> 5, static_cast<Byte>(word & 31u)}; }
  ULONGLONG Word() const { return due << 5 | (indexInBar & 31u); }
};

struct TSessionBeat {
  double due;        // ms on the tick clock, with its fraction
  Byte indexInBar;   // 0 is the bar's first beat
};

class TSessionGrid {
 public:
  // Moments are milliseconds on the tick clock, with their fractions; `latency` is how long
  // after its due moment a note is heard.
  //
  // The pass at `now` asks whether a click is due on the session's `timeline` (looked at with
  // SessionQuantum), and gets its due moment and place in the bar if so; the grid then counts it
  // as sounded. The first look, one after a pause (`resumed`), and one that finds the session
  // elsewhere than its last click left it (a tempo or phase from a peer, a stall, a new bar
  // length) pick up the session at its phase: the click just heard if it is no more than a
  // moment late, else the next one, and never one within half a click of the last sounded.
  std::optional<TSessionBeat> TakeDueBeat(double now, double latency, const os::BeatTimeline& timeline, Byte beats,
                                          bool resumed);
  // The due moment of the next click, from the timeline and latency of the last pass.
  std::optional<double> NextDue() const;

  // The due moment of the last click sounded, on this grid or on the one before it.
  std::optional<double> LastDue() const { return lastDue_; }
  // The session is left or joined: the next pass picks it up afresh; `lastDue` is the due
  // moment of the last beat sounded on the other grid.
  void Restart(std::optional<double> lastDue);

 private:
  double DueOf(std::int64_t click) const;
  std::int64_t PickUp(double clicksHeard) const;

  std::optional<std::int64_t> next_;  // the next click to sound, counted on the timeline
  std::optional<double> lastDue_;
  os::BeatTimeline timeline_;         // as the last pass looked at it
  double latency_ = 0;
  int beatsPerClick_ = 1;
};
