// SPDX-License-Identifier: GPL-3.0-or-later
// The beat thread TTickThread, which sounds the beat of the main form.
#pragma once

#include <cstdint>
#include <optional>

#include "BeatGrid.h"
#include "BeatInterval.h"
#include "SessionGrid.h"
#include "SessionTimelineCheck.h"
#include "os/BeatSession.h"
#include "vcl/Relaxed.h"
#include "vcl/SysUtils.h"
#include "vcl/Threads.h"

// Sounds the beat: one percussion note per beat on channel index 9, the major tick on the
// first beat of each bar, and the two lamp flags of the main form in time with it. The beats
// fall on a grid that keeps the exact tempo (TBeatGrid), or, while the beat is shared on the
// network, on the session's timeline (TSessionGrid); each note-on carries its due moment to
// the device, which can sound it there although the thread woke a little late.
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
};
