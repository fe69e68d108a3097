// SPDX-License-Identifier: GPL-3.0-or-later
#include "TickThread.h"

#include <algorithm>

#include "Main.h"
#include "os/Time.h"

namespace {
constexpr Byte kChannel = 9;
constexpr DWORD kNoteOffDelay = 50;
constexpr std::int32_t kWakeUpLead = 20;
constexpr std::int32_t kPollSleep = 5;
constexpr std::int32_t kLongestSleep = 100;
}  // namespace

TTickThread::TTickThread(bool CreateSuspended) : TThread(CreateSuspended) {
  SetPriority(tpHighest);
}

void TTickThread::Resuming() { FResumes = FResumes + 1; }

void TTickThread::Execute() {
  while (!Terminated()) Pass();
}

void TTickThread::Pass() {
  const double period = FInterval.Period();
  const Byte beats = FBeats;
  const ULONGLONG now64 = GetTickCount64();
  const auto now = static_cast<DWORD>(now64);
  const DWORD resumes = FResumes;
  const bool resumed = resumes != FResumesSeen;
  FResumesSeen = resumes;

  if (const std::optional<double> due = TakeDueBeat(now64, period, beats, resumed)) {
    FMain->FBeatLamp = true;
    FLastTick = now;
    // The note carries the moment the grid gave it, so that the device can sound it there.
    if (FBeat == 0) {
      FMain->MOInterface->NoteOn(kChannel, FMajorTick, FVelocity, DueTimeOf(*due));
      FMain->FAccentLamp = true;
    } else {
      FMain->MOInterface->NoteOn(kChannel, FMinorTick, FVelocity, DueTimeOf(*due));
    }
    FLastBeat = TLastBeat{DueTimeOf(*due), FBeat}.Word();
    // The count below would divide by 0, which C++ leaves undefined: the thread raises the
    // division by zero itself and ends with it, the beat of this pass sounded. The spin box
    // keeps a bar at 1 beat or more.
    if (beats == 0) throw EDivByZero();
    FBeat = static_cast<Byte>((FBeat + 1u) % beats);
    // Waits for the main thread: returns once it has served the message and drawn the lamps.
    SendMessage(FMain->WindowHandle(), WM_LAMPUPDATE, 0, 0);
  }

  // No latch: this runs on every pass from 50 ms after a beat until the next one. Unsigned
  // differences stay right across the wrap of the tick count.
  if (now - FLastTick >= kNoteOffDelay) {
    FMain->FBeatLamp = false;
    if (FMain->FAccentLamp) {
      FMain->MOInterface->NoteOff(kChannel, FMajorTick, 0);
      FMain->FAccentLamp = false;
    } else {
      FMain->MOInterface->NoteOff(kChannel, FMinorTick, 0);
    }
    // Waits for the main thread, as above.
    SendMessage(FMain->WindowHandle(), WM_LAMPUPDATE, 0, 0);
  }

  const std::int32_t sleep = SleepAfterPass(now);
  if (sleep >= 0) Sleep(static_cast<DWORD>(sleep));
}

std::optional<double> TTickThread::TakeDueBeat(ULONGLONG now, double period, Byte beats, bool resumed) {
  std::optional<os::BeatTimeline> timeline = Followed(FLinked ? LookAtSession(beats) : std::nullopt, resumed);
  // Onto the session's grid only within half a period after a beat of the own grid: the session's
  // first click at least half a click after that beat is then still ahead, and heard in its place.
  if (timeline && !FOnSession) {
    const std::optional<double> lastOwn = FGrid.LastDue();
    if (lastOwn && static_cast<double>(now) >= *lastOwn + period / 2) timeline.reset();
  }
  if (timeline.has_value() != FOnSession) {
    // The session joined or left, or its timeline is not followed or followed again: the beat
    // goes on from the last one, wherever it was sounded.
    if (timeline) {
      FSessionGrid.Restart(FGrid.LastDue());
    } else {
      FGrid.ContinueFrom(FSessionGrid.LastDue());
    }
    FOnSession = timeline.has_value();
  }
  if (!timeline) return FGrid.TakeDueBeat(now, period, resumed);
  const double latency = static_cast<double>(FMain->MOInterface->Latency()) / 1000.0;
  const std::optional<TSessionBeat> beat =
      FSessionGrid.TakeDueBeat(static_cast<double>(now), latency, *timeline, beats, resumed);
  if (!beat) return std::nullopt;
  // The bar is the session's.
  FBeat = beat->indexInBar;
  return beat->due;
}

std::optional<os::BeatTimeline> TTickThread::LookAtSession(Byte beats) {
  // The quantum depends on the tempo, which a look finds: a tempo that moved across the
  // fastest click asks for a second look.
  std::optional<os::BeatTimeline> timeline = os::BeatSessionTimeline(SessionQuantum(FSessionTempo, beats));
  if (timeline && SessionQuantum(timeline->tempo, beats) != timeline->quantum)
    timeline = os::BeatSessionTimeline(SessionQuantum(timeline->tempo, beats));
  if (timeline) FSessionTempo = timeline->tempo;
  return timeline;
}

std::optional<os::BeatTimeline> TTickThread::Followed(std::optional<os::BeatTimeline> timeline, bool resumed) {
  if (!FLinked || resumed) FTimelineCheck.Forget();
  if (!timeline) return timeline;
  const bool followed = FTimelineCheck.Follows(*timeline);
  if (followed != (FTimelineChanges % 2 == 0)) {
    FTimelineChanges = FTimelineChanges + 1;
    // The main thread says so: a line on stderr is no business of the beat's.
    if (const HWND window = FMain->WindowHandle()) PostMessage(window, WM_BEATSESSION, 0, 0);
  }
  if (!followed) timeline.reset();
  return timeline;
}

ULONGLONG TTickThread::NextDueTick() const {
  if (FOnSession)
    if (const std::optional<double> due = FSessionGrid.NextDue()) return DueTick(*due);
  return FGrid.NextDueTick(FInterval.Period());
}

std::int32_t TTickThread::SleepAfterPass(DWORD now) const {
  const auto elapsed = static_cast<std::int32_t>(now - FLastTick);
  std::int32_t sleep = (static_cast<std::int32_t>(kNoteOffDelay) - elapsed) - kWakeUpLead;
  if (sleep < 0) {
    // Toward the next beat, with the tempo read afresh: a tempo set during this pass already
    // decides how long the thread waits. The tick is read afresh too, as the lamp messages
    // may have kept the pass waiting: the pass before the beat wakes at its due moment (on
    // the first tick at or after it), not a tick later.
    const ULONGLONG dueTick = NextDueTick();
    const auto ticksToBeat = static_cast<std::int64_t>(dueTick - GetTickCount64());
    if (ticksToBeat <= 0) return -1;  // due already: the next pass follows at once
    sleep = static_cast<std::int32_t>(std::min<std::int64_t>(ticksToBeat, kLongestSleep + kWakeUpLead)) - kWakeUpLead;
    if (sleep < 0) sleep = std::min<std::int32_t>(kPollSleep, static_cast<std::int32_t>(ticksToBeat));
  }
  if (sleep > kLongestSleep) sleep = kLongestSleep;
  return sleep;
}
