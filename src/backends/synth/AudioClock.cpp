#include "backends/synth/AudioClock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth {
namespace {
// A callback this far from where the loop expects it means the stream stalled or the clock
// jumped: the loop starts again from it rather than slewing for seconds.
constexpr double kRestartAfterSeconds = 0.1;
// A callback off by more than this was held up (or hurried) on its own: the loop takes it as
// off by this much only, so that one hiccup of the scheduler, and the burst of callbacks that
// catches up after it, hardly move the timeline.
constexpr double kLargestStepError = 0.002;
// So many hiccups in a row mean the device itself has moved: the loop starts again.
constexpr int kHiccupsBeforeRestart = 20;
// The device's rate may differ from the nominal one by a little, never by this much.
constexpr double kLargestRateError = 0.1;
}  // namespace

AudioClock::AudioClock(double sampleRate, double bandwidthHz, double settleSeconds)
    : nominalFramePeriod_(1.0 / sampleRate),
      bandwidthHz_(bandwidthHz),
      settleFrames_(settleSeconds * sampleRate),
      framePeriod_(nominalFramePeriod_) {}

void AudioClock::StartBuffer(double now, int frames) {
  if (started_) bufferStart_ += bufferFrames_;
  bufferFrames_ = frames;
  double error = now - bufferEnds_;
  hiccups_ = std::abs(error) > kLargestStepError ? hiccups_ + 1 : 0;
  if (!started_ || std::abs(error) > kRestartAfterSeconds || hiccups_ > kHiccupsBeforeRestart) {
    started_ = true;
    hiccups_ = 0;
    bufferBegins_ = now;
    bufferEnds_ = now + frames * framePeriod_;
    return;
  }
  error = std::clamp(error, -kLargestStepError, kLargestStepError);
  // The loop's gains for one buffer's step, critically damped at the bandwidth of the moment.
  const double settled = std::min(1.0, static_cast<double>(bufferStart_) / settleFrames_);
  const double bandwidth = bandwidthHz_ * (10 - 9 * settled);
  const double omega = 2 * std::numbers::pi * bandwidth * frames * nominalFramePeriod_;
  const double phaseGain = std::numbers::sqrt2 * omega;
  const double rateGain = omega * omega;
  bufferBegins_ = bufferEnds_;
  bufferEnds_ = bufferBegins_ + phaseGain * error + frames * framePeriod_;
  // However late a callback, the next buffer does not shrink to nothing.
  bufferEnds_ = std::max(bufferEnds_, bufferBegins_ + 0.5 * frames * framePeriod_);
  framePeriod_ += rateGain * error / frames;
  framePeriod_ = std::clamp(framePeriod_, nominalFramePeriod_ * (1 - kLargestRateError),
                            nominalFramePeriod_ * (1 + kLargestRateError));
}

double AudioClock::FrameAt(double moment) const {
  const double span = bufferEnds_ - bufferBegins_;
  return static_cast<double>(bufferStart_) + (moment - bufferBegins_) / span * bufferFrames_;
}

}  // namespace synth
