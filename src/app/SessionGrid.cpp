// SPDX-License-Identifier: GPL-3.0-or-later
#include "SessionGrid.h"

#include <cmath>

#include "BeatGrid.h"

namespace {

// The fastest a click goes: the tempo box's top.
constexpr double kFastestClickTempo = 250;
// A click that would be heard at most this late is still sounded; a later one the session has
// gone past, and it is not sounded out of its place.
constexpr double kLatestHeardMs = 50;
// As far back as the session may move before its clicks are picked up afresh (a backward move of
// less waits for the session to come back to the click it left).
constexpr double kLargestStepBackClicks = 0.5;

}  // namespace

int SessionBeatsPerClick(double sessionTempo) {
  if (!(sessionTempo > kFastestClickTempo)) return 1;
  return static_cast<int>(std::ceil(sessionTempo / kFastestClickTempo - 1e-9));
}

double ClickTempo(double sessionTempo) { return sessionTempo / SessionBeatsPerClick(sessionTempo); }

double SessionTempoFor(double clickTempo, double sessionTempo) {
  return clickTempo * SessionBeatsPerClick(sessionTempo);
}

double SessionQuantum(double sessionTempo, Byte beats) {
  return static_cast<double>(SessionBeatsPerClick(sessionTempo)) * beats;
}

std::optional<TSessionBeat> TSessionGrid::TakeDueBeat(double now, double latency, const os::BeatTimeline& timeline,
                                                      Byte beats, bool resumed) {
  const int beatsPerClick = SessionBeatsPerClick(timeline.tempo);
  const bool newGrid = beatsPerClick != beatsPerClick_ || timeline.quantum != timeline_.quantum;
  timeline_ = timeline;
  latency_ = latency;
  beatsPerClick_ = beatsPerClick;

  const double clickLength = 60000.0 * beatsPerClick / timeline.tempo;
  // Clicks of the session heard by now: a note sent now is heard `latency` from now.
  const double clicksHeard = timeline.BeatAt((now + latency) * 1000.0) / beatsPerClick;
  if (!next_ || resumed || newGrid || clicksHeard - static_cast<double>(*next_) > kLatestHeardMs / clickLength ||
      clicksHeard < static_cast<double>(*next_) - 1.0 - kLargestStepBackClicks) {
    next_ = PickUp(clicksHeard);
  }
  // Never two clicks closer than half a click, however the session moved.
  while (lastDue_ && DueOf(*next_) < *lastDue_ + clickLength / 2) ++*next_;
  const double due = DueOf(*next_);
  if (DueTick(due) > now) return std::nullopt;
  const auto bar = static_cast<std::int64_t>(beats > 0 ? beats : 1);
  const TSessionBeat beat{due, static_cast<Byte>(((*next_ % bar) + bar) % bar)};
  lastDue_ = due;
  ++*next_;
  return beat;
}

std::optional<double> TSessionGrid::NextDue() const {
  if (!next_) return std::nullopt;
  return DueOf(*next_);
}

void TSessionGrid::Restart(std::optional<double> lastDue) {
  next_.reset();
  lastDue_ = lastDue;
}

double TSessionGrid::DueOf(std::int64_t click) const {
  return timeline_.MomentOf(static_cast<double>(click) * beatsPerClick_) / 1000.0 - latency_;
}

std::int64_t TSessionGrid::PickUp(double clicksHeard) const {
  const double clickLength = 60000.0 * beatsPerClick_ / timeline_.tempo;
  return static_cast<std::int64_t>(std::ceil(clicksHeard - kLatestHeardMs / clickLength));
}
