// SPDX-License-Identifier: GPL-3.0-or-later
// Where a moment falls in an audio stream: maps the steady clock to the frames of a stream
// whose buffers a callback fills one after another.
//
// The device takes frames at its own steady rate; the callback that fills a buffer runs when
// the device asks for it, plus however long the scheduler kept the audio thread waiting. That
// wait is never negative and is usually the same few microseconds, so the earliest callbacks
// of each stretch of the stream lie on the device's own timeline, and the late ones say
// nothing about it. The clock fits a line through the earliest callback of each quarter of a
// second over the last seconds: moments evenly spaced on the steady clock map to frames evenly
// spaced in the stream, however much single callbacks wander. When a whole stretch of
// callbacks comes early or late, the device has moved (an underrun, a stream opened anew),
// and the line starts again from where the callbacks now come, at the rate it had.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "backends/synth/FrameClock.h"

namespace synth {

class AudioClock final : public FrameClock {
 public:
  explicit AudioClock(double sampleRate);

  // Called as each callback begins, `now` in seconds on the steady clock, for a buffer of
  // `frames` frames that follows the previous one.
  void StartBuffer(double now, int frames);

  // The stream frame at which the current buffer begins.
  std::int64_t BufferStart() const { return bufferStart_; }

  // The frame of the stream that corresponds to `moment`, on the fitted timeline; it may lie
  // before, inside or after the current buffer.
  double FrameAt(double moment) const override;

  // The fitted length of one frame in seconds.
  double FramePeriod() const { return framePeriod_; }

  // The line has been fitted to the device's own rate and follows the stream as it now runs:
  // not while a stream starts, nor right after it has moved.
  bool Settled() const override { return rateKnown_ && !warmingUp_; }

 private:
  // The earliest callback of one stretch of the stream: its first frame and its moment.
  struct Point {
    double frame;
    double moment;
  };

  void StartLine(double now);
  void BeginStretch(double frame, double now, double lateness);
  void EndStretch();
  void FitLine();
  double MomentOf(double frame) const { return lineMoment_ + (frame - lineFrame_) * framePeriod_; }

  static constexpr std::size_t kStretches = 40;  // ten seconds of quarter seconds

  const double nominalFramePeriod_;
  const double stretchFrames_;
  bool started_ = false;
  bool rateKnown_ = false;  // fitted once; a device that moves keeps its rate
  bool warmingUp_ = false;  // the first stretch after a start, which the line leaves out
  std::int64_t bufferStart_ = 0;
  int bufferFrames_ = 0;
  // The timeline: the moment at which the device takes lineFrame_, and the frame period.
  double lineFrame_ = 0;
  double lineMoment_ = 0;
  double framePeriod_;
  // The stretch under way: where it began and its earliest callback so far, as lateness
  // against the timeline.
  double stretchBegins_ = 0;
  double stretchLateness_ = 0;
  Point stretchEarliest_{};
  // The earliest callbacks of the stretches since the line (re)started, oldest first.
  std::array<Point, kStretches> earliest_{};
  std::size_t earliestCount_ = 0;
  std::size_t earliestNext_ = 0;
};

}  // namespace synth
