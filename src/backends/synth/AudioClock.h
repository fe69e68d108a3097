// Where a moment falls in an audio stream: maps the steady clock to the frames of a stream
// whose buffers a callback fills one after another.
//
// The moments at which the callback runs wander with the scheduler, while the device takes
// frames at its own steady rate; a delay-locked loop (a second-order filter of the callback
// moments) follows that rate and phase and smooths the wander away, so that moments evenly
// spaced on the steady clock map to frames evenly spaced in the stream. A callback far off the
// timeline counts as a hiccup of the scheduler, unless such callbacks go on: then the device
// has moved, and the loop starts again from where the callbacks now come.
#pragma once

#include <cstdint>

namespace synth {

class AudioClock {
 public:
  // `bandwidthHz` sets how closely the loop follows the callbacks: lower is smoother. It
  // starts ten times wider and narrows over the first `settleSeconds` of the stream, so that
  // a device whose rate is a few percent off is caught within a second or two.
  explicit AudioClock(double sampleRate, double bandwidthHz = 0.3, double settleSeconds = 2.0);

  // Called as each callback begins, `now` in seconds on the steady clock, for a buffer of
  // `frames` frames that follows the previous one.
  void StartBuffer(double now, int frames);

  // The stream frame at which the current buffer begins.
  std::int64_t BufferStart() const { return bufferStart_; }

  // The frame of the stream that corresponds to `moment`, on the smoothed timeline; it may
  // lie before, inside or after the current buffer.
  double FrameAt(double moment) const;

  // The smoothed length of one frame in seconds.
  double FramePeriod() const { return framePeriod_; }

 private:
  const double nominalFramePeriod_;
  const double bandwidthHz_;
  const double settleFrames_;
  bool started_ = false;
  int hiccups_ = 0;  // callbacks in a row far from where the loop expected them
  std::int64_t bufferStart_ = 0;
  int bufferFrames_ = 0;
  double bufferBegins_ = 0;  // smoothed moment of the current buffer's first frame
  double bufferEnds_ = 0;    // predicted moment of the next buffer's first frame
  double framePeriod_;
};

}  // namespace synth
