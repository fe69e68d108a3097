// SPDX-License-Identifier: GPL-3.0-or-later
// The sample format a system mixer takes a stream in (its "mix format"), and the stereo 16-bit
// audio that the synthesizer renders written in it: float or integer samples of 16, 24 or 32
// bits, in as many channels as the mixer has. Stereo goes to the first two channels, which a
// channel mask puts at front left and front right; further channels stay silent, and a mono
// mixer gets the mean of the two.
#pragma once

#include <cstddef>
#include <cstdint>

namespace synth {

struct MixFormat {
  int sampleRate = 0;
  int channels = 0;
  int containerBytes = 0;  // the bytes each sample takes
  int validBits = 0;       // the bits of them that count, from the most significant
  bool isFloat = false;

  int FrameBytes() const { return channels * containerBytes; }
  // A format that WriteInMixFormat can write.
  bool Writable() const;
};

// Writes `frames` frames of interleaved stereo 16-bit samples into `out`, FrameBytes() bytes
// a frame, in `format`, which must be writable.
void WriteInMixFormat(const std::int16_t* stereo, int frames, const MixFormat& format, std::byte* out);

}  // namespace synth
