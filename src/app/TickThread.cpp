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
  // A length the main thread stored since the trainer's bar line ends the trainer's override.
  if (FTrainerPeriod && FInterval.Period() != FPeriodWhenTrained) FTrainerPeriod.reset();
  const double period = Period();
  const Byte beats = FBeats;
  const ULONGLONG now64 = GetTickCount64();
  const auto now = static_cast<DWORD>(now64);
  const DWORD resumes = FResumes;
  const bool resumed = resumes != FResumesSeen;
  FResumesSeen = resumes;

  EndSubClick(now);
  if (const std::optional<double> due = TakeDueBeat(now64, period, beats, resumed)) {
    FMain->FBeatLamp = true;
    FLastTick = now;
    SoundBeat(*due);
    // The count below would divide by 0, which C++ leaves undefined: the thread raises the
    // division by zero itself and ends with it, the beat of this pass sounded. The spin box
    // keeps a bar at 1 beat or more.
    if (beats == 0) throw EDivByZero();
    FBeat = static_cast<Byte>((FBeat + 1u) % beats);
    // Waits for the main thread: returns once it has served the message and drawn the lamps.
    SendMessage(FMain->WindowHandle(), WM_LAMPUPDATE, 0, 0);
  } else {
    SoundSubClick(now64, period, resumed);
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

void TTickThread::SoundBeat(double due) {
  const Byte index = FBeat;
  // The session's bar may begin at a beat that its phase skipped to.
  const bool barLine = index == 0 || (FLastIndex && index <= *FLastIndex);
  FLastIndex = index;
  const TSilentBarsSwitch silentBars = TSilentBarsSwitch::FromWord(FSilentBars);
  FSilentBarsCount.BeatSounded(silentBars, barLine);
  const TBeatSound sound = TAccentPattern::FromWord(FAccents).SoundOf(index);
  // The note carries the moment the grid gave it, so that the device can sound it there. The
  // lamps light whether it sounds or not; the red one marks the major tick.
  if (sound != bsSilent && !FMuted && !FSilentBarsCount.Silent(silentBars))
    FMain->MOInterface->NoteOn(kChannel, sound == bsMajor ? FMajorTick : FMinorTick, FVelocity, DueTimeOf(due));
  if (sound == bsMajor) FMain->FAccentLamp = true;
  FLastBeat = TLastBeat{DueTimeOf(due), index}.Word();
  FBeatDue = due;
  FSubClicks.BeatSounded();
  if (barLine) TrainAtBarLine();
}

void TTickThread::SoundSubClick(ULONGLONG now, double period, bool resumed) {
  const std::optional<double> next = NextBeatDue(period);
  if (!FBeatDue || !next) return;
  const std::optional<double> due = FSubClicks.TakeDue(*FBeatDue, *next, FSubdivision, now, resumed);
  if (!due || FMuted || FSilentBarsCount.Silent(TSilentBarsSwitch::FromWord(FSilentBars))) return;
  FMain->MOInterface->NoteOn(kChannel, FSubNote, FSubVelocity, DueTimeOf(*due));
  FSubClickSounding = true;
  FLastSubClickTick = static_cast<DWORD>(now);
}

void TTickThread::EndSubClick(DWORD now) {
  if (!FSubClickSounding || now - FLastSubClickTick < kNoteOffDelay) return;
  FMain->MOInterface->NoteOff(kChannel, FSubNote, 0);
  FSubClickSounding = false;
}

std::optional<double> TTickThread::NextBeatDue(double period) const {
  if (FOnSession) return FSessionGrid.NextDue();
  return FGrid.NextDue(period);
}

std::optional<double> TTickThread::NextSubClickDue(double period) const {
  const std::optional<double> next = NextBeatDue(period);
  if (!FBeatDue || !next) return std::nullopt;
  return FSubClicks.NextDue(*FBeatDue, *next, FSubdivision);
}

void TTickThread::TrainAtBarLine() {
  const TTrainerSwitch trainer = TTrainerSwitch::FromWord(FTrainer);
  const std::optional<int> tempo = FTempoTrainer.AtBarLine(trainer);
  if (!tempo) return;
  // From this bar line on, without waiting for the main thread to store it.
  const double period = 60000.0 / *tempo;
  const double stored = FInterval.Period();
  if (period != stored) {
    FTrainerPeriod = period;
    FPeriodWhenTrained = stored;
  } else {
    FTrainerPeriod.reset();
  }
  if (const HWND window = FMain->WindowHandle()) 
    PostMessage(window, WM_TRAINERTEMPO, static_cast<WPARAM>(*tempo), static_cast<LPARAM>(trainer.starts));
}

double TTickThread::Period() const {
  const double stored = FInterval.Period();
  return FTrainerPeriod && stored == FPeriodWhenTrained ? *FTrainerPeriod : stored;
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
  // The next click of either kind.
  const double period = Period();
  ULONGLONG beat = FGrid.NextDueTick(period);
  if (FOnSession)
    if (const std::optional<double> due = FSessionGrid.NextDue()) beat = DueTick(*due);
  if (const std::optional<double> sub = NextSubClickDue(period)) return std::min(beat, DueTick(*sub));
  return beat;
}

std::int32_t TTickThread::SleepAfterPass(DWORD now) const {
  const auto elapsed = static_cast<std::int32_t>(now - FLastTick);
  std::int32_t sleep = (static_cast<std::int32_t>(kNoteOffDelay) - elapsed) - kWakeUpLead;
  if (sleep < 0) {
    // Toward the next click, with the tempo read afresh: a tempo set during this pass already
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
