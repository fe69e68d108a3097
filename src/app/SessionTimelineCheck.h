// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the beat follows a shared session's timeline as one look found it. A peer can put
// anything on the network, and a timeline that is not a number, lies beyond what a double keeps
// in whole beats, or leaps by more than a bar between two looks at one tempo cannot place a
// click: the beat goes on by itself meanwhile, and follows the session again once its looks
// have held steady for a second.
#pragma once

#include <optional>

#include "os/BeatSession.h"

// A timeline that can place a click: a finite, positive tempo and a finite beat within ±2^52
// beats (beyond it a double holds no fraction of a beat).
bool TimelineUsable(const os::BeatTimeline& timeline);
// A transport whose start or stop lies within ±2^52 µs (142 years) of the look.
bool TransportUsable(const os::BeatTimeline& timeline);

class TSessionTimelineCheck {
 public:
  // The beat thread's look at `timeline` now (its origin is the moment of the look): whether
  // the beat follows it.
  bool Follows(const os::BeatTimeline& timeline);
  // The session is joined afresh, or looked at after a pause: earlier looks say nothing of it.
  void Forget();

 private:
  std::optional<os::BeatTimeline> last_;  // the last look that was usable by itself
  bool following_ = true;
  // While not following: the first of the looks since then that neither leapt nor were unusable.
  std::optional<double> steadySince_;
};
