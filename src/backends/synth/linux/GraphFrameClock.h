// SPDX-License-Identifier: GPL-3.0-or-later
// Where a moment falls in a PipeWire playback stream, from the graph's own clock: each cycle
// says when the stream's next frame will be heard (the cycle's moment, plus the delay to the
// device and what the stream still holds), to the frame.
//
// The frames keep to one line from the steady clock, so that a click placed ahead of its
// cycle is heard at its moment. Where a cycle finds the stream heard elsewhere than the line
// says (the graph stood still for a while, the stream moved to a sink that runs in another
// phase or with another delay), the stream is brought back onto the line: frames whose moment
// has passed are skipped, or silence goes before the next ones until they are due. Smaller
// differences (a device's clock against the steady clock) the line follows, a little each cycle.
// Where the graph has read just what the stream gave (its ticks moved on by that much), the
// stream went on without a break whatever the cycle's moment says: a graph that changes its
// cycle's length as a stream joins it reports one cycle at the moment of another.
#pragma once

#include <cstdint>

#include "backends/synth/FrameClock.h"

namespace synth {

// A cycle's report of the stream's time, as pw_stream_get_time_n gives it: `delay` in graph
// ticks (1 / rate), `queued` and `buffered` in the stream's own frames.
struct GraphTime {
  std::int64_t nowNanoseconds = 0;  // the cycle's moment on the monotonic (steady) clock
  std::uint32_t rateNumerator = 1;
  std::uint32_t rateDenominator = 0;
  std::int64_t delay = 0;       // from the cycle's moment until the next frame given is heard
  std::uint64_t queued = 0;     // frames given to the stream that the graph has not taken yet
  std::uint64_t buffered = 0;   // frames held in the stream's resampler
  std::uint64_t ticks = 0;      // where the graph reads the stream, in ticks; on one driver's clock
};

// The moment, in seconds on the steady clock, at which the next frame given to a stream that
// plays `streamRate` frames a second is heard.
double NextFrameHeard(const GraphTime& time, int streamRate);

class GraphFrameClock final : public FrameClock {
 public:
  explicit GraphFrameClock(int streamRate);

  // A cycle asks for `frames` frames; the stream's next frame is `nextFrame`, heard at `heard`
  // (seconds). Returns how the stream is brought back onto the line: frames to skip (> 0), or
  // frames of silence to give before `nextFrame` (< 0, at most `frames` of them; the rest
  // follow in the next cycles). 0 when it is on the line.
  std::int64_t Cycle(std::int64_t nextFrame, double heard, int frames, const GraphTime& time);
  // The stream begins again from frame 0 on a line of its own.
  void Reset() { started_ = false; }

  bool Started() const { return started_; }
  double FrameAt(double moment) const override;
  // Not in the stream's first cycles, nor right after it was brought back onto the line.
  bool Settled() const override;

  // Differences from the line smaller than this are followed; larger ones move the stream.
  static constexpr double kJumpSeconds = 0.0002;
  // A stream read without a break that seems further off than this has stood still (a sink
  // suspended and resumed reads on from where it stopped).
  static constexpr double kLongestUnbrokenSeconds = 0.05;

 private:
  double rate_;
  bool started_ = false;
  std::int64_t anchorFrame_ = 0;
  double anchorMoment_ = 0;  // when anchorFrame_ is heard, on the line
  double settleFrom_ = 0;
  double latestHeard_ = 0;
  // The previous cycle's ticks and what the stream gave in it.
  std::uint64_t lastTicks_ = 0;
  int lastFrames_ = 0;
  bool lastShifted_ = false;
};

}  // namespace synth
