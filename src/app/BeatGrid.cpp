// SPDX-License-Identifier: GPL-3.0-or-later
#include "BeatGrid.h"

#include <cmath>

namespace {
// Due moments are sums of fractions: one that lands a rounding error past a whole tick is due
// on that tick.
constexpr double kRoundingSlack = 1e-6;
}  // namespace

std::optional<double> TBeatGrid::TakeDueBeat(ULONGLONG now, double period, bool resumed) {
  const auto moment = static_cast<double>(now);
  if (!started_) {
    started_ = true;
    period_ = period;
    Restart(moment);
  }
  if (period != period_) {
    // From the last beat's due moment on, at the new tempo.
    if (sounded_ > 0) origin_ += static_cast<double>(sounded_ - 1) * period_;
    sounded_ = sounded_ > 0 ? 1 : 0;
    period_ = period;
  }
  double due = NextDue(period_);
  if ((resumed && moment > due) || moment - due > period_) {
    Restart(moment);
    due = moment;
  }
  if (moment + kRoundingSlack < due) return std::nullopt;
  ++sounded_;
  return due;
}

double TBeatGrid::NextDue(double period) const {
  if (period == period_ || sounded_ == 0) return origin_ + static_cast<double>(sounded_) * period_;
  return origin_ + static_cast<double>(sounded_ - 1) * period_ + period;
}

ULONGLONG TBeatGrid::NextDueTick(double period) const { return DueTick(NextDue(period)); }

std::optional<double> TBeatGrid::LastDue() const {
  if (!started_ || sounded_ == 0) return std::nullopt;
  return origin_ + static_cast<double>(sounded_ - 1) * period_;
}

void TBeatGrid::ContinueFrom(std::optional<double> lastDue) {
  started_ = lastDue.has_value();
  if (!lastDue) return;
  origin_ = *lastDue;
  sounded_ = 1;
}

ULONGLONG DueTick(double due) { return static_cast<ULONGLONG>(std::ceil(due - kRoundingSlack)); }

void TBeatGrid::Restart(double origin) {
  origin_ = origin;
  sounded_ = 0;
}
