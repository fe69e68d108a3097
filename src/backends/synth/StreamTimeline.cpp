// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/StreamTimeline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace synth {
namespace {
// Where the stream is comes from the reports of the last seconds: the mean of those between
// two quantiles, which leaves out reports that came early or late, and moves little from one
// report to the next however coarse they are (PipeWire's whole graph cycles). The upper
// quantile is how far the stream may have been read.
constexpr double kPlaceSeconds = 40.0;
constexpr double kLowerQuantile = 0.25;
constexpr double kUpperQuantile = 0.95;
// The line is left alone while it lies this close to where the reports put the stream; once
// further off, it slews back until this close, at most this fast (parts of the nominal rate).
constexpr double kDeadbandSeconds = 0.002;
constexpr double kBackInPlaceSeconds = 0.00025;
constexpr double kSlew = 10e-6;
// Beyond this, the stream was moved and the latency is out of place: it is slewed back faster.
constexpr double kFarSlewSeconds = 0.01;
constexpr double kFarSlew = 100e-6;
// The rate is fitted to the reports of the last minutes, once they span one, and taken on when
// it differs from the one in use by more than this: less is the noise of the reports, which
// the deadband takes.
constexpr double kRateSeconds = 150.0;
constexpr double kRateSpanSeconds = 60.0;
constexpr double kRateStep = 10e-6;
// ... and by more than this many times its standard error.
constexpr double kRateCertainty = 4.0;
constexpr double kLargestRateError = 500e-6;
// Reports this far from the line, one after another: the stream is elsewhere (a sink
// suspended and resumed, a device that restarted), and the line goes there.
constexpr double kElsewhereSeconds = 0.05;
constexpr int kElsewhereReports = 3;
// Reports this long after a start or a move settle the line.
constexpr double kSettleSeconds = 1.0;
}  // namespace

StreamTimeline::StreamTimeline(double sampleRate) : nominalRate_(sampleRate) {}

void StreamTimeline::Start(double moment, double frame) {
  if (!started_) placeFrom_ = moment + kStartingSeconds;
  started_ = true;
  latestMoment_ = settleFrom_ = moment;
  baseMoment_ = correctionMoment_ = moment;
  baseFrame_ = frame;
  correction_ = correctionRate_ = learntRate_ = 0;
  slewing_ = false;
  reportsElsewhere_ = 0;
  reports_.clear();
  reports_.push_back({moment, 0});
}

void StreamTimeline::AddReport(double moment, double frame) {
  if (!started_) {
    Start(moment, frame);
    return;
  }
  if (moved_) {
    // The first report from where the stream plays now: the reports before say nothing of it.
    moved_ = false;
    placeFrom_ = moment + kStartingSeconds;
    reports_.clear();
    reportsElsewhere_ = 0;
    slewing_ = false;
  }
  if (moment < placeFrom_) {
    // A stream that starts, or moves, is read a cycle or two ahead, then falls back to its
    // pace. Until it has been placed, the line starts from each report.
    if (!placed_) Start(moment, frame);
    latestMoment_ = std::max(latestMoment_, moment);
    return;
  }
  latestMoment_ = std::max(latestMoment_, moment);
  const double residual = frame - Base(moment);
  reports_.push_back({moment, residual});
  while (reports_.front().moment < latestMoment_ - kRateSeconds) reports_.pop_front();
  placed_ = true;
  if (WarmingUp()) {
    // The first reports of the stream, or of where it plays now, place the line: nothing
    // lies on it meanwhile. After a move, the line jumps there: the server has moved what is
    // heard, and the beats keep their moments only if the line follows it at once.
    correction_ = Estimate(moment)->place;
    correctionMoment_ = moment;
    return;
  }

  const double off = residual - Correction(moment);
  if (std::abs(off) > kElsewhereSeconds * nominalRate_) {
    if (++reportsElsewhere_ < kElsewhereReports) return;
    // Only the reports from the new place count, and the line goes there.
    reports_.erase(reports_.begin(), reports_.end() - kElsewhereReports);
    reportsElsewhere_ = 0;
    slewing_ = false;
    settleFrom_ = moment;
    correction_ = Estimate(moment)->place;
    correctionMoment_ = moment;
    correctionRate_ = learntRate_;
    return;
  }
  if (reportsElsewhere_ > 0) {
    // A few reports far off, then one in place again: a server that was kept from running.
    reports_.erase(reports_.end() - 1 - reportsElsewhere_, reports_.end() - 1);
    reportsElsewhere_ = 0;
  }

  LearnRate();
  const auto estimate = Estimate(moment);
  const double error = estimate->place - Correction(moment);
  // Coarse reports (whole graph cycles, a mixer's whole periods) say where the stream is only
  // to a step, and which part of a step they catch depends on when they are read: within a
  // step the line is left alone. The step is what their spread between the quantiles spans,
  // as reports spread evenly over it.
  const double step = estimate->spread / (kUpperQuantile - kLowerQuantile);
  const double deadband = std::max(kDeadbandSeconds * nominalRate_, step);
  const double inPlace = std::max(kBackInPlaceSeconds * nominalRate_, estimate->spread / 16);
  if (std::abs(error) > deadband) slewing_ = true;
  if (std::abs(error) < inPlace) slewing_ = false;
  double slew = 0;
  if (slewing_) {
    const double limit = (std::abs(error) > kFarSlewSeconds * nominalRate_ ? kFarSlew : kSlew) * nominalRate_;
    slew = std::clamp(error, -limit, limit);  // at most a second's slew, so it stops in place
  }
  SetCorrectionRate(moment, learntRate_ + slew);
}

void StreamTimeline::Moved() {
  if (!started_) return;
  moved_ = true;
  settleFrom_ = latestMoment_;
}

bool StreamTimeline::WarmingUp() const {
  return started_ && (moved_ || latestMoment_ < placeFrom_ + kWarmUpSeconds);
}

double StreamTimeline::FrameAt(double moment) const { return Base(moment) + Correction(moment); }

bool StreamTimeline::Settled() const {
  return started_ && !reports_.empty() && latestMoment_ - settleFrom_ >= kSettleSeconds;
}

double StreamTimeline::Ahead(double moment) const {
  const auto estimate = Estimate(moment);
  return estimate ? std::max(0.0, estimate->front - Correction(moment)) : 0.0;
}

std::optional<StreamTimeline::Place> StreamTimeline::Estimate(double moment) const {
  std::vector<double> places;
  for (auto it = reports_.rbegin(); it != reports_.rend() && it->moment >= latestMoment_ - kPlaceSeconds; ++it)
    places.push_back(it->residual + (moment - it->moment) * learntRate_);
  if (places.empty()) return std::nullopt;
  std::sort(places.begin(), places.end());
  const auto at = [&places](double quantile) {
    return static_cast<std::size_t>(std::lround(quantile * static_cast<double>(places.size() - 1)));
  };
  const std::size_t lower = at(kLowerQuantile), upper = at(kUpperQuantile);
  double sum = 0;
  for (std::size_t i = lower; i <= upper; ++i) sum += places[i];
  return Place{sum / static_cast<double>(upper - lower + 1), places[upper], places[upper] - places[lower]};
}

void StreamTimeline::LearnRate() {
  if (reports_.size() < 3 || reports_.back().moment - reports_.front().moment < kRateSpanSeconds) return;
  double momentMean = 0, residualMean = 0;
  for (const Report& report : reports_) {
    momentMean += report.moment;
    residualMean += report.residual;
  }
  momentMean /= static_cast<double>(reports_.size());
  residualMean /= static_cast<double>(reports_.size());
  double momentSquares = 0, products = 0;
  for (const Report& report : reports_) {
    momentSquares += (report.moment - momentMean) * (report.moment - momentMean);
    products += (report.moment - momentMean) * (report.residual - residualMean);
  }
  const double slope = products / momentSquares;
  // How far off the fitted slope may be, from how far the reports lie from it.
  double squares = 0;
  for (const Report& report : reports_) {
    const double off = report.residual - residualMean - slope * (report.moment - momentMean);
    squares += off * off;
  }
  const double slopeError = std::sqrt(squares / static_cast<double>(reports_.size() - 2) / momentSquares);
  const double largest = kLargestRateError * nominalRate_;
  const double fitted = std::clamp(slope, -largest, largest);
  if (std::abs(fitted - learntRate_) > std::max(kRateStep * nominalRate_, kRateCertainty * slopeError))
    learntRate_ = fitted;
}

void StreamTimeline::SetCorrectionRate(double moment, double rate) {
  correction_ = Correction(moment);
  correctionMoment_ = moment;
  correctionRate_ = rate;
}

}  // namespace synth
