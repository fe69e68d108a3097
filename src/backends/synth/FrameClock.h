// SPDX-License-Identifier: GPL-3.0-or-later
// Where a moment falls in an audio stream: the stream frame that sounds (or is filled, for a
// device that asks for each buffer just in time) at a moment on the steady clock.
#pragma once

namespace synth {

class FrameClock {
 public:
  virtual ~FrameClock() = default;
  // `moment` in seconds on the steady clock; the frame may lie in the past or the future.
  virtual double FrameAt(double moment) const = 0;
  // The clock follows the stream as it now runs: not while a stream starts, nor right after
  // it has moved.
  virtual bool Settled() const = 0;
};

}  // namespace synth
