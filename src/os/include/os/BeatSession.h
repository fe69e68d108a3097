// SPDX-License-Identifier: GPL-3.0-or-later
// A beat shared with other programs on the network (Ableton Link): one timeline of tempo,
// beats and bars that every peer of the session follows, and optionally its transport's start
// and stop. Nothing of it exists until it is first enabled: a program that never enables it
// makes no thread and sends nothing. Moments are microseconds on the tick clock
// (GetTickCount64() * 1000 is now), with their fractions.
#pragma once

#include <cstddef>
#include <optional>

#include "os/Types.h"

namespace os {

// The session's timeline for one quantum (the bar's length in beats), as one look found it.
// What a peer put on the network comes as it is: a beat that cannot be computed is not a number.
struct BeatTimeline {
  double tempo = 0;   // beats a minute, fractions included
  double quantum = 0;
  double origin = 0;  // the moment of the look, and the session's beat at it: beats whose
  double originBeat = 0;  // remainder by the quantum is 0 begin the session's bars, for every peer
  bool playing = false;
  double playingMoment = 0;  // when the transport last started or stopped

  double BeatAt(double moment) const { return originBeat + (moment - origin) * tempo / 60e6; }
  double MomentOf(double beat) const { return origin + (beat - originBeat) * 60e6 / tempo; }
};

// Joins the session on the network (true), or leaves it. The first join makes the session,
// alone, with the tempo and phase it is given (SetBeatSessionTempo, RequestBeatSessionBeat)
// before it is enabled; peers found later bring theirs.
void EnableBeatSession(bool enable);
bool BeatSessionEnabled();
void EnableBeatSessionStartStopSync(bool enable);
// Made, and left disabled, so that it can be given a tempo and a phase before it is enabled.
void OpenBeatSession();
std::size_t BeatSessionPeers();

// The timeline while the session is enabled. For the beat thread alone: it never waits.
std::optional<BeatTimeline> BeatSessionTimeline(double quantum);
// The same, for any other thread (which may wait a moment); also while disabled, once made.
std::optional<BeatTimeline> LookAtBeatSession(double quantum);

// Changes, from the main thread, to a session that has been made.
void SetBeatSessionTempo(double bpm);
// Asks that `beat` fall at `moment`: so it does while no peer is there, otherwise it falls at
// the next moment with the beat's phase and the session keeps its own.
void RequestBeatSessionBeat(double beat, double moment, double quantum);
void SetBeatSessionPlaying(bool playing);

// Posts `message` (wParam 0, lParam 0) to `window` whenever the session's peers, tempo or
// transport change, from the session's own thread; a null window stops it.
void NotifyBeatSessionChanges(HWND window, UINT message);

// Leaves the session and ends it, its threads too, without waiting on the network; at the end of
// the program, once no thread looks at it any more.
void CloseBeatSession();

}  // namespace os
