// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/linux/GraphFrameClock.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {
// Each cycle the line takes this part of its difference from where the graph puts the stream:
// the graph's clock may wander by microseconds from cycle to cycle, the stream must not.
constexpr double kFollow = 1.0 / 16;
// After a start or a jump, the cycles of this long place the stream as it now runs.
constexpr double kSettleSeconds = 0.2;
}  // namespace

double NextFrameHeard(const GraphTime& time, int streamRate) {
  const double tick = time.rateDenominator ? static_cast<double>(time.rateNumerator) / time.rateDenominator : 0;
  return static_cast<double>(time.nowNanoseconds) * 1e-9 + static_cast<double>(time.delay) * tick +
         static_cast<double>(time.queued + time.buffered) / streamRate;
}

GraphFrameClock::GraphFrameClock(int streamRate) : rate_(streamRate) {}

std::int64_t GraphFrameClock::Cycle(std::int64_t nextFrame, double heard, int frames, const GraphTime& time) {
  latestHeard_ = heard;
  const bool wasStarted = started_;
  const double readSinceLast = static_cast<double>(time.ticks - lastTicks_) * time.rateNumerator * rate_ /
                               std::max<std::uint32_t>(time.rateDenominator, 1);
  // Not while the stream is being brought back: what remains of that is for this cycle to do.
  const bool unbroken = wasStarted && !lastShifted_ && lastFrames_ > 0 && std::abs(readSinceLast - lastFrames_) < 1;
  lastTicks_ = time.ticks;
  lastFrames_ = frames;
  lastShifted_ = false;
  if (!wasStarted) {
    started_ = true;
    anchorFrame_ = nextFrame;
    anchorMoment_ = settleFrom_ = heard;
    return 0;
  }
  const double onTheLine = anchorMoment_ + static_cast<double>(nextFrame - anchorFrame_) / rate_;
  const double off = heard - onTheLine;
  if (std::abs(off) <= kJumpSeconds) {
    anchorFrame_ = nextFrame;
    anchorMoment_ = onTheLine + off * kFollow;
    return 0;
  }
  if (unbroken && std::abs(off) < kLongestUnbrokenSeconds) {
    anchorFrame_ = nextFrame;
    anchorMoment_ = onTheLine;
    return 0;
  }
  settleFrom_ = heard;
  lastShifted_ = true;
  // The line stays where it was: the stream moves along it.
  std::int64_t shift = std::llround(off * rate_);
  if (shift < 0) shift = std::max<std::int64_t>(shift, -frames);
  anchorFrame_ = nextFrame;
  anchorMoment_ = onTheLine;
  if (shift > 0) {
    anchorFrame_ += shift;
    anchorMoment_ += static_cast<double>(shift) / rate_;
  }
  return shift;
}

double GraphFrameClock::FrameAt(double moment) const {
  return static_cast<double>(anchorFrame_) + (moment - anchorMoment_) * rate_;
}

bool GraphFrameClock::Settled() const { return started_ && latestHeard_ - settleFrom_ >= kSettleSeconds; }

}  // namespace synth
