// SPDX-License-Identifier: GPL-3.0-or-later
// What an audio output plays: a stream of frames that its source renders on request, into
// which the messages that arrive are placed at the frames for their moments. An output that
// keeps audio well ahead of what is heard asks again for frames it has written when a message
// changed them, and writes them anew.
#pragma once

#include <cstdint>
#include <limits>

#include "backends/synth/FrameClock.h"

namespace synth {

// Called on the output's audio thread only, one call at a time; an output opened anew calls
// Restart before anything else.
class StreamSource {
 public:
  virtual ~StreamSource() = default;

  // A new stream begins at frame 0 and nothing sounds; it plays `sampleRate` frames a second.
  // `latency` is how long after its moment a message should sound on this output, at the least.
  virtual void Restart(double latency, int sampleRate) = 0;

  // Places the messages that have arrived, each at the frame `clock` gives for its moment
  // plus the latency, none before `earliest` (what lies before it has been heard, or is out
  // of the output's reach). Returns the frames whose audio is no longer what Read gave:
  // from `from` (kUnchanged when none) up to `until`, beyond which it is as Read gave it.
  static constexpr std::int64_t kUnchanged = std::numeric_limits<std::int64_t>::max();
  struct Change {
    std::int64_t from = kUnchanged;
    std::int64_t until = 0;
  };
  virtual Change PlaceMessages(const FrameClock& clock, std::int64_t earliest) = 0;

  // The audio of frames [from, from + frames), 16-bit interleaved stereo.
  virtual void Read(std::int64_t from, int frames, std::int16_t* interleaved) = 0;

  // Nothing before `frame` will be placed or read any more.
  virtual void Forget(std::int64_t frame) = 0;
};

}  // namespace synth
