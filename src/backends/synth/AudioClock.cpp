// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/AudioClock.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {
// The earliest callback of each stretch this long is one point of the fitted line.
constexpr double kStretchSeconds = 0.25;
// A callback this far from the line means the stream stalled or the clock jumped: the line
// starts again from it at once.
constexpr double kRestartAfterSeconds = 0.1;
// Once the device's rate is known, a stretch whose earliest callback lies this far from the
// line means the device has moved: the line starts again from that stretch, at that rate.
constexpr double kMovedSeconds = 0.004;
// The rate is fitted from this many stretches or more; until then the nominal one holds.
constexpr std::size_t kStretchesForRate = 8;
// The device's rate may differ from the nominal one by a little, never by this much.
constexpr double kLargestRateError = 0.1;
}  // namespace

AudioClock::AudioClock(double sampleRate)
    : nominalFramePeriod_(1.0 / sampleRate),
      stretchFrames_(kStretchSeconds * sampleRate),
      framePeriod_(nominalFramePeriod_) {}

void AudioClock::StartBuffer(double now, int frames) {
  if (started_) bufferStart_ += bufferFrames_;
  bufferFrames_ = frames;
  const auto frame = static_cast<double>(bufferStart_);
  const double lateness = now - MomentOf(frame);
  if (!started_ || std::abs(lateness) > kRestartAfterSeconds) {
    started_ = true;
    warmingUp_ = true;
    StartLine(now);
    return;
  }
  if (frame - stretchBegins_ < stretchFrames_) {
    if (lateness < stretchLateness_) {
      stretchLateness_ = lateness;
      stretchEarliest_ = {frame, now};
    }
    return;
  }
  if (warmingUp_) {
    // A stream takes its first buffers (and those after a stall) as fast as it can fill its
    // own: the line starts from the first callback after that.
    warmingUp_ = false;
    StartLine(now);
    return;
  }
  EndStretch();
  BeginStretch(frame, now, now - MomentOf(frame));
}

double AudioClock::FrameAt(double moment) const { return lineFrame_ + (moment - lineMoment_) / framePeriod_; }

void AudioClock::StartLine(double now) {
  const auto frame = static_cast<double>(bufferStart_);
  lineFrame_ = frame;
  lineMoment_ = now;
  earliestCount_ = 0;
  earliestNext_ = 0;
  BeginStretch(frame, now, 0);
}

void AudioClock::BeginStretch(double frame, double now, double lateness) {
  stretchBegins_ = frame;
  stretchLateness_ = lateness;
  stretchEarliest_ = {frame, now};
}

void AudioClock::EndStretch() {
  if (rateKnown_ && std::abs(stretchLateness_) > kMovedSeconds) {
    earliestCount_ = 0;
    earliestNext_ = 0;
    warmingUp_ = true;
  }
  earliest_[earliestNext_] = stretchEarliest_;
  earliestNext_ = (earliestNext_ + 1) % kStretches;
  earliestCount_ = std::min(earliestCount_ + 1, kStretches);
  FitLine();
}

void AudioClock::FitLine() {
  // Least squares about the points' centre, which keeps the sums small and exact enough.
  double frameSum = 0, momentSum = 0;
  for (std::size_t i = 0; i < earliestCount_; ++i) {
    frameSum += earliest_[i].frame;
    momentSum += earliest_[i].moment;
  }
  const double frameMean = frameSum / static_cast<double>(earliestCount_);
  const double momentMean = momentSum / static_cast<double>(earliestCount_);
  if (earliestCount_ >= kStretchesForRate) {
    double frameSquares = 0, products = 0;
    for (std::size_t i = 0; i < earliestCount_; ++i) {
      const double frame = earliest_[i].frame - frameMean;
      frameSquares += frame * frame;
      products += frame * (earliest_[i].moment - momentMean);
    }
    framePeriod_ = std::clamp(products / frameSquares, nominalFramePeriod_ * (1 - kLargestRateError),
                              nominalFramePeriod_ * (1 + kLargestRateError));
    rateKnown_ = true;
  }
  lineFrame_ = frameMean;
  lineMoment_ = momentMean;
}

}  // namespace synth
