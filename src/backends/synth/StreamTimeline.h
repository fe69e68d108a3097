// SPDX-License-Identifier: GPL-3.0-or-later
// When each frame of a sound server's stream is heard: the line that maps the steady clock to
// the frames of a playback stream, fitted to the server's own reports of the frame it plays.
//
// A report says which frame the server played at a moment of its own clock. Taking the report
// costs the server a little time between reading the position and stamping the moment, never
// less than nothing, so a report can only make the stream look behind where it is: the line
// lies along the frontmost reports (the upper envelope), not through their middle. It moves
// towards a new envelope slowly, by a few microseconds a second, so that two beats placed a
// second apart never hear the fit change between them; a jump of milliseconds (the stream
// restarted, the server stalled) is followed at once. The stream's rate is fitted from the
// envelope over the last half minute, for a device whose clock runs beside the system's.
#pragma once

#include <cstddef>
#include <deque>

#include "backends/synth/FrameClock.h"

namespace synth {

class StreamTimeline final : public FrameClock {
 public:
  explicit StreamTimeline(double sampleRate);

  // A report: `frame` was playing at `moment` (seconds on the steady clock).
  void AddReport(double moment, double frame);
  bool Started() const { return started_; }

  double FrameAt(double moment) const override;
  bool Settled() const override;

 private:
  // The frontmost report of one stretch of time.
  struct Point {
    double moment;
    double frame;
  };

  void EndStretch();
  void FitRate();
  double FittedFrameAt(double moment) const { return fitFrame_ + (moment - fitMoment_) * fitRate_; }

  const double nominalRate_;
  bool started_ = false;
  // The line in use: it passes through (lineMoment_, lineFrame_) at lineRate_ frames a second.
  double lineMoment_ = 0;
  double lineFrame_ = 0;
  double lineRate_;
  // The envelope's line: through the stretches' frontmost points at the fitted rate.
  double fitMoment_ = 0;
  double fitFrame_ = 0;
  double fitRate_;
  // The stretch under way and its frontmost point so far.
  double stretchBegan_ = 0;
  bool stretchHasPoint_ = false;
  Point stretchFront_{};
  std::deque<Point> fronts_;  // the stretches' frontmost points, oldest first
  int stretchesBehind_ = 0;
};

}  // namespace synth
