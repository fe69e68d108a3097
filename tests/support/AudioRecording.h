// SPDX-License-Identifier: GPL-3.0-or-later
// Reads raw 16-bit audio that a program recorded and finds the sounds in it, for tests and
// benchmarks that listen to what the synthesizer plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pendulix_tools {

struct Recording {
  int sampleRate = 0;  // what it was recorded at: a sound server's sinks run at 48 or 44.1 kHz
  int channels = 2;
  std::vector<std::int16_t> samples;  // interleaved

  std::size_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
  // The larger magnitude of the channels at `frame`.
  int Magnitude(std::size_t frame) const;
  double Seconds(double frame) const { return frame / sampleRate; }
  double Milliseconds(double frames) const { return frames * 1000 / sampleRate; }
  // How many frames `seconds` last, rounded down.
  std::size_t FramesIn(double seconds) const { return static_cast<std::size_t>(seconds * sampleRate); }
};

// Raw little-endian 16-bit samples, as SDL's disk audio driver writes them; empty samples
// when the file cannot be read.
Recording ReadRawRecording(const std::string& path, int sampleRate, int channels);
// One channel of a recording, as a recording of its own.
Recording ChannelOf(const Recording& recording, int channel);

struct Sound {
  std::size_t onset;  // first frame above the threshold
  std::size_t end;    // one past the last frame above it
  int peak;           // largest magnitude
};

// Every stretch of sound that follows at least `silenceFrames` frames at or below
// `threshold` (or the start of the recording).
std::vector<Sound> FindSounds(const Recording& recording, int threshold, std::size_t silenceFrames);

// Where each click begins: the first frame that leaves digital silence (a null sink plays exact
// zeros while nothing sounds) after at least `quietSeconds` of it, or after the recording's
// start. A threshold would read a sound's attack as its timing, and sounds differ in attack.
std::vector<std::size_t> FindClicks(const Recording& recording, double quietSeconds = 0.05);

// Where each click begins, to a fraction of a frame: the moment the larger magnitude of the
// channels first crosses `fraction` of the recording's peak, after at least `quietFrames`
// below it and `refractoryFrames` after the previous click (a click's own ringing may cross
// again). The crossing is interpolated between the frames on either side.
std::vector<double> FindOnsets(const Recording& recording, double fraction, std::size_t quietFrames,
                               std::size_t refractoryFrames);

// The clicks after which something loud sounds again out of turn: once a click has died
// away (below 1 % of its peak for `quietFrames`), anything above 10 % of that peak before
// the next click's rise counts as a burst. `onsets` are the clicks' first frames, or where
// they cross a threshold: the last quarter of `quietFrames` before each is its rise.
int CountBursts(const Recording& recording, const std::vector<std::size_t>& onsets, std::size_t quietFrames);

// How alike the sounds starting at two frames are: the normalised correlation of their first
// `frames` frames, 1 for the same waveform, near 0 for unrelated ones. Where a sound's onset
// was found by a threshold, its true start may lie a few frames earlier: the best alignment
// within `slack` frames counts.
double Likeness(const Recording& recording, std::size_t first, std::size_t second, std::size_t frames,
                std::size_t slack = 16);

// The value below which `fraction` (0..1) of `values` lie, by nearest rank.
double Percentile(std::vector<double> values, double fraction);

// A click heard on one side of a recording: where it begins, in seconds, and whether it is an
// accent. The clicks fall in two kinds by their sound, and at more than two beats a bar the
// accents are the fewer. (The first click heard need not be the first beat of a bar.)
struct HeardClick {
  double seconds;
  bool accent;
};
std::vector<HeardClick> HeardClicks(const Recording& side);

}  // namespace pendulix_tools
