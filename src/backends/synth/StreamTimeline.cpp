// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/StreamTimeline.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {
// The frontmost report of each stretch this long is one point of the envelope.
constexpr double kStretchSeconds = 1.0;
// The offset follows the frontmost points of the last seconds; the rate, those of the last
// half minute, once they span a third of it.
constexpr double kOffsetSeconds = 8.0;
constexpr double kRateSeconds = 30.0;
constexpr double kRateSpanSeconds = 10.0;
// A device's clock differs from the system's by a few parts in a hundred thousand, never by this.
constexpr double kLargestRateError = 500e-6;
// How fast the line in use moves toward the envelope, and how far off it may be before it
// jumps there instead.
constexpr double kSlewPerSecond = 50e-6;
constexpr double kJumpSeconds = 0.002;
// Stretches whose every report lies this far behind the line, one after another for this
// long: the stream has moved back (a device restarted after an underrun). Fewer are a server
// that was kept from running and stamped its reports late.
constexpr double kMovedBackSeconds = 0.02;
constexpr int kMovedBackStretches = 3;
// Until the envelope has this many points, the line follows the frontmost report at once.
constexpr std::size_t kWarmUpStretches = 3;
}  // namespace

StreamTimeline::StreamTimeline(double sampleRate)
    : nominalRate_(sampleRate), lineRate_(sampleRate), fitRate_(sampleRate) {}

void StreamTimeline::AddReport(double moment, double frame) {
  const double jumpFrames = kJumpSeconds * nominalRate_;
  if (!started_ || frame - FrameAt(moment) > jumpFrames) {
    // The first report, or one that the stream has run ahead of the line: start from it.
    started_ = true;
    fronts_.clear();
    lineMoment_ = fitMoment_ = moment;
    lineFrame_ = fitFrame_ = frame;
    lineRate_ = fitRate_ = nominalRate_;
    stretchBegan_ = moment;
    stretchHasPoint_ = false;
  }
  if (!stretchHasPoint_ || frame - FittedFrameAt(moment) > stretchFront_.frame - FittedFrameAt(stretchFront_.moment)) {
    stretchFront_ = {moment, frame};
    stretchHasPoint_ = true;
  }
  if (fronts_.size() < kWarmUpStretches && frame > FrameAt(moment)) {
    lineMoment_ = moment;
    lineFrame_ = frame;
  }
  if (moment - stretchBegan_ >= kStretchSeconds) EndStretch();
}

double StreamTimeline::FrameAt(double moment) const { return lineFrame_ + (moment - lineMoment_) * lineRate_; }

bool StreamTimeline::Settled() const { return started_ && fronts_.size() >= kWarmUpStretches; }

void StreamTimeline::EndStretch() {
  const Point front = stretchFront_;
  stretchBegan_ = front.moment;
  stretchHasPoint_ = false;
  if (FrameAt(front.moment) - front.frame > kMovedBackSeconds * nominalRate_) {
    if (++stretchesBehind_ < kMovedBackStretches) return;
    stretchesBehind_ = 0;
    fronts_.clear();
    lineMoment_ = fitMoment_ = front.moment;
    lineFrame_ = fitFrame_ = front.frame;
    return;
  }
  stretchesBehind_ = 0;
  fronts_.push_back(front);
  while (fronts_.front().moment < front.moment - kRateSeconds) fronts_.pop_front();
  FitRate();
  // The envelope: the frontmost of the recent points, at the fitted rate.
  fitMoment_ = front.moment;
  fitFrame_ = front.frame;
  for (const Point& point : fronts_) {
    if (point.moment < front.moment - kOffsetSeconds) continue;
    fitFrame_ = std::max(fitFrame_, point.frame + (front.moment - point.moment) * fitRate_);
  }
  const double now = front.moment;
  const double off = FittedFrameAt(now) - FrameAt(now);
  double frame = FittedFrameAt(now);
  if (fronts_.size() > kWarmUpStretches && std::abs(off) <= kJumpSeconds * nominalRate_) {
    const double step = kSlewPerSecond * nominalRate_ * (now - lineMoment_);
    frame = FrameAt(now) + std::clamp(off, -step, step);
  }
  lineMoment_ = now;
  lineFrame_ = frame;
  lineRate_ = fitRate_;
}

void StreamTimeline::FitRate() {
  fitRate_ = nominalRate_;
  if (fronts_.size() < 3 || fronts_.back().moment - fronts_.front().moment < kRateSpanSeconds) return;
  double momentMean = 0, frameMean = 0;
  for (const Point& point : fronts_) {
    momentMean += point.moment;
    frameMean += point.frame;
  }
  momentMean /= static_cast<double>(fronts_.size());
  frameMean /= static_cast<double>(fronts_.size());
  double momentSquares = 0, products = 0;
  for (const Point& point : fronts_) {
    momentSquares += (point.moment - momentMean) * (point.moment - momentMean);
    products += (point.moment - momentMean) * (point.frame - frameMean);
  }
  fitRate_ = std::clamp(products / momentSquares, nominalRate_ * (1 - kLargestRateError),
                        nominalRate_ * (1 + kLargestRateError));
}

}  // namespace synth
