// SPDX-License-Identifier: GPL-3.0-or-later
#include "SessionTimelineCheck.h"

#include <cmath>

namespace {

constexpr double kLargestBeat = 4503599627370496.0;      // 2^52
constexpr double kFarthestTransportUs = 4503599627370496.0;  // 2^52 µs
constexpr double kSteadyUs = 1e6;

}  // namespace

bool TimelineUsable(const os::BeatTimeline& timeline) {
  return std::isfinite(timeline.tempo) && timeline.tempo > 0 && std::isfinite(timeline.origin) &&
         std::isfinite(timeline.originBeat) && std::abs(timeline.originBeat) <= kLargestBeat;
}

bool TransportUsable(const os::BeatTimeline& timeline) {
  return std::abs(timeline.playingMoment - timeline.origin) <= kFarthestTransportUs;
}

bool TSessionTimelineCheck::Follows(const os::BeatTimeline& timeline) {
  if (!TimelineUsable(timeline)) {
    last_.reset();
    steadySince_.reset();
    following_ = false;
    return false;
  }
  // At one tempo and bar the beat moves on by the time between the looks; a peer's phase moves
  // it by less than a bar. A tempo or bar of its own starts a new reckoning.
  const bool leapt = last_ && last_->tempo == timeline.tempo && last_->quantum == timeline.quantum &&
                     std::abs(timeline.originBeat - last_->BeatAt(timeline.origin)) > timeline.quantum;
  last_ = timeline;
  if (leapt) {
    following_ = false;
    steadySince_.reset();
    return false;
  }
  if (following_) return true;
  if (!steadySince_) steadySince_ = timeline.origin;
  following_ = timeline.origin - *steadySince_ >= kSteadyUs;
  return following_;
}

void TSessionTimelineCheck::Forget() {
  last_.reset();
  steadySince_.reset();
  following_ = true;
}
