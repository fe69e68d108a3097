// SPDX-License-Identifier: GPL-3.0-or-later
// A stream that the system's mixer takes from a buffer it shares with us (WASAPI's shared
// mode), written once, in order: what has been handed over cannot be written anew, so every
// message is placed no earlier than the end of what has been written, and the output's
// latency must reach beyond the buffer. Where each frame is heard comes from readings of the
// device's clock (the frame it plays and the performance counter's moment of it), which a
// StreamTimeline turns into the line that maps the steady clock to the stream's frames: two
// beats k periods apart lie k periods' frames apart in the stream, as on the Linux outputs.
// A stream may start unsteadily (wine's takes its first second at two thirds of its rate): the
// readings place the line only once they have run at the stream's rate for a while.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "backends/synth/MixFormat.h"
#include "backends/synth/StreamSource.h"
#include "backends/synth/StreamTimeline.h"

namespace synth {

// One reading of the device's clock: it had played `position` units (`frequency` of them a
// second) at `readingTime`, on the performance counter in 100 ns units; `counterNow` and
// `steadyNow` (seconds on the steady clock) were read together just after.
struct DeviceClockReading {
  std::uint64_t position = 0;
  std::uint64_t frequency = 0;
  std::uint64_t readingTime = 0;
  std::uint64_t counterNow = 0;
  double steadyNow = 0;
};

class WriteOnceStream {
 public:
  WriteOnceStream(StreamSource& source, const MixFormat& format);

  // A new stream from frame 0: the source restarts at the mixer's rate with `latency`.
  void Restart(double latency);

  // Feeds one reading of the device's clock to the timeline, once the readings run steadily;
  // false when it says nothing (no frequency, or a reading from the future).
  bool AddClockReading(const DeviceClockReading& reading);
  const StreamTimeline& Timeline() const { return timeline_; }
  // The mixer found the buffer empty: what is written from now on is heard later than the line
  // says, by as long as it went without. The next readings place the line afresh, as at a
  // start, before another message is placed on it.
  void RanDry() { timeline_.Moved(); }
  // The readings have placed the line: messages are placed on it from now on. Until then they
  // wait, and the stream is silence.
  bool Placed() const { return timeline_.Started() && !timeline_.WarmingUp(); }

  // Places what has arrived and writes the next `frames` frames into `out`, in the mixer's
  // format (FrameBytes() bytes a frame).
  void Write(int frames, std::byte* out);
  std::int64_t WriteEnd() const { return writeEnd_; }

 private:
  struct Reading {
    double moment;
    double frame;
  };
  // Takes `reading` among the recent ones: true once they have run at the stream's rate.
  bool Steady(const Reading& reading);

  StreamSource& source_;
  const MixFormat format_;
  StreamTimeline timeline_;
  bool steady_ = false;
  std::deque<Reading> recent_;  // until steady, oldest first
  std::int64_t writeEnd_ = 0;
  std::vector<std::int16_t> stereo_;
};

}  // namespace synth
