// SPDX-License-Identifier: GPL-3.0-or-later
// The beat thread TTickThread, which sounds the beat of the main form.
#pragma once

#include <cstdint>
#include <optional>

#include "BeatGrid.h"
#include "BeatInterval.h"
#include "BeatPattern.h"
#include "SessionGrid.h"
#include "SessionTimelineCheck.h"
#include "TempoTrainer.h"
#include "os/BeatSession.h"
#include "vcl/Relaxed.h"
#include "vcl/SysUtils.h"
#include "vcl/Threads.h"

// Sounds the beat: one percussion note per beat on channel index 9, the major tick on the
// first beat of each bar, and the two lamp flags of the main form in time with it. The beats
// fall on a grid that keeps the exact tempo (TBeatGrid), or, while the beat is shared on the
// network, on the session's timeline (TSessionGrid); each note-on carries its due moment to
// the device, which can sound it there although the thread woke a little late. For practice,
// clicks between the beats, an accent pattern, silent bars, a tempo trainer and a mute.
class TTickThread : public TThread {
 public:
  explicit TTickThread(bool CreateSuspended);

  // Written by the main thread at any time; read at the start of each pass, and the length
  // once more by the pass's sleep. FInterval reads as the beat's whole milliseconds; the beat
  // follows its exact length.
  TBeatInterval FInterval;
  Relaxed<Byte> FBeats{0};
  // Written by the main thread before the first Resume.
  Relaxed<Byte> FMinorTick{0};
  Relaxed<Byte> FMajorTick{0};
  Relaxed<Byte> FVelocity{0};
  // Written by the main thread: the beats follow the shared session while it is on.
  Relaxed<bool> FLinked{false};
  // Written by the beat thread: how often it stopped or started again following the session's
  // timeline (TSessionTimelineCheck), odd while it does not; each change is posted to the form
  // as WM_BEATSESSION. A count, so that the form misses no change however quickly they come.
  Relaxed<DWORD> FTimelineChanges{0};
  // Written by the beat thread after each beat, for the main thread: the beat's due moment and
  // its place in the bar, one word (TLastBeat) so that the two are never read apart.
  Relaxed<ULONGLONG> FLastBeat{0};

  // Practice, written by the main thread. At any time: the clicks a beat (1 to 4), the silent
  // bars (a TSilentBarsSwitch's word), the trainer (a TTrainerSwitch's word) and the mute, which
  // silences every note-on and leaves the lamps. Before the first Resume: the clicks' note and
  // velocity, and the accent pattern (a TAccentPattern's word).
  Relaxed<Byte> FSubdivision{1};
  Relaxed<Byte> FSubNote{0};
  Relaxed<Byte> FSubVelocity{0};
  Relaxed<std::uint64_t> FAccents{0};
  Relaxed<std::uint32_t> FSilentBars{0};
  Relaxed<std::uint64_t> FTrainer{0};
  Relaxed<bool> FMuted{false};

 protected:
  void Execute() override;
  // Tells the beat loop, at its next pass, that it has been paused.
  void Resuming() override;

 private:
  // Only the beat thread uses these two: the tick of the pass that sounded the last beat, and
  // the index in the bar of the next beat; 0 is accented.
  DWORD FLastTick = 0;
  Byte FBeat = 0;

  void Pass();
  void SoundBeat(double due);
  // The clicks between the beats: the one due at this pass, if any, and the note-off of the last.
  void SoundSubClick(ULONGLONG now, double period, bool resumed);
  void EndSubClick(DWORD now);
  std::optional<double> NextBeatDue(double period) const;
  std::optional<double> NextSubClickDue(double period) const;
  // At a bar line the trainer may set the bar's tempo: this thread plays it from there on, and
  // the main thread is told to show it (WM_TRAINERTEMPO).
  void TrainAtBarLine();
  // The beat's exact length: the trainer's from its bar line until the main thread has stored
  // the length it was told of (or another), else the stored one.
  double Period() const;
  // Whether a beat is due at the pass at `now` and its due moment, on the grid or the session.
  std::optional<double> TakeDueBeat(ULONGLONG now, double period, Byte beats, bool resumed);
  std::optional<os::BeatTimeline> LookAtSession(Byte beats);
  // The timeline of a look, if the beat follows it.
  std::optional<os::BeatTimeline> Followed(std::optional<os::BeatTimeline> timeline, bool resumed);
  ULONGLONG NextDueTick() const;
  // How long to sleep before the next pass, by the rules of the loop.
  std::int32_t SleepAfterPass(DWORD now) const;

  TBeatGrid FGrid;
  TSessionGrid FSessionGrid;
  TSessionTimelineCheck FTimelineCheck;
  bool FOnSession = false;  // the last pass followed the session
  double FSessionTempo = 0;  // as the last look found it
  // Written by the main thread (Resuming), read by the beat thread, which keeps its own count.
  Relaxed<DWORD> FResumes{0};
  DWORD FResumesSeen = 0;

  std::optional<double> FBeatDue;  // of the last beat sounded
  std::optional<Byte> FLastIndex;   // its place in the bar
  TSubClicks FSubClicks;
  bool FSubClickSounding = false;
  DWORD FLastSubClickTick = 0;
  TSilentBarsCount FSilentBarsCount;
  TTempoTrainer FTempoTrainer;
  std::optional<double> FTrainerPeriod;
  double FPeriodWhenTrained = 0;  // the stored length that the trainer's overrides
};
