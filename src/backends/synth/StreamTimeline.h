// SPDX-License-Identifier: GPL-3.0-or-later
// When each frame of a sound server's stream is heard: the line that maps the steady clock to
// the frames of a playback stream, kept beside the server's own reports of the frame it plays.
//
// Beats are placed on the line, so two beats a period apart lie a period's frames apart in the
// stream whatever the reports say; the line itself must therefore stay straight. The reports
// are noisy measurements of where the stream is: PulseAudio's are fine and at worst a little
// late, PipeWire's move in whole graph cycles (several milliseconds) and say nothing of the
// sink's latency. What the line follows is a robust mean of the recent reports, and only when
// it has strayed from it by more than such noise: then the line slews back at a few parts per
// million, never by a jump, so that no interval between beats changes by more than a frame or
// so. The stream's rate against the steady clock is learnt from minutes of reports
// and taken on only when it is clearly not the nominal one. The line jumps only when the
// reports agree that the stream is somewhere else altogether (a sink that was suspended, a
// device that restarted): beats are not heard meanwhile anyway.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "backends/synth/FrameClock.h"

namespace synth {

class StreamTimeline final : public FrameClock {
 public:
  explicit StreamTimeline(double sampleRate);

  // A report: `frame` was playing at `moment` (seconds on the steady clock).
  void AddReport(double moment, double frame);
  // The stream now plays elsewhere (moved to another sink, the sink suspended or resumed):
  // the reports so far say nothing of where it is heard now. The next ones place the line
  // afresh, as at a start.
  void Moved();

  bool Started() const { return started_; }
  // The first reports of a stream, or of one that moved, which place the line: nothing should
  // be placed on it yet.
  bool WarmingUp() const;
  double FrameAt(double moment) const override;
  bool Settled() const override;
  // How far ahead of the line the reports put the stream now, in frames, at the least 0:
  // frames that close to what is heard may have been read already.
  double Ahead(double moment) const;

  // The first reports of a stream say little: it is read ahead as it starts. The reports of the
  // next few of PipeWire's graph cycles place the line, one of them coming just as the
  // stream's position has moved on.
  static constexpr double kStartingSeconds = 0.05;
  static constexpr double kWarmUpSeconds = 0.05;

 private:
  struct Report {
    double moment;
    double residual;  // the frame reported less the base line's frame at that moment
  };

  void Start(double moment, double frame);
  double Base(double moment) const { return baseFrame_ + (moment - baseMoment_) * nominalRate_; }
  double Correction(double moment) const { return correction_ + (moment - correctionMoment_) * correctionRate_; }
  // Where the reports put the stream now, against the base line: where it is heard, as far as
  // it may have been read, and how far apart the reports lie. None without reports.
  struct Place {
    double place;
    double front;
    double spread;
  };
  std::optional<Place> Estimate(double moment) const;
  void LearnRate();
  // From `moment` on, the correction changes at `rate` frames a second.
  void SetCorrectionRate(double moment, double rate);

  double nominalRate_;
  bool started_ = false;
  double placeFrom_ = 0;  // reports from here on place the line, as the stream starts or moves
  bool moved_ = false;     // since the latest report
  bool placed_ = false;    // a report has placed the line since the start
  double latestMoment_ = 0;
  double settleFrom_ = 0;  // the start, or the latest move
  // The line is the base line, through the first report at the nominal rate, plus a correction
  // that changes at the learnt rate and, while it slews, a little more.
  double baseMoment_ = 0;
  double baseFrame_ = 0;
  double correction_ = 0;
  double correctionMoment_ = 0;
  double correctionRate_ = 0;
  double learntRate_ = 0;  // frames a second beyond the nominal rate
  bool slewing_ = false;
  int reportsElsewhere_ = 0;  // far off the line, one after another, up to the latest
  std::deque<Report> reports_;  // oldest first
};

}  // namespace synth
