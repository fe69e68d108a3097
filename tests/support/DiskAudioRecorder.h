// SPDX-License-Identifier: GPL-3.0-or-later
// Records what the built-in synthesizer plays into a raw file, through SDL's disk audio driver
// (48 kHz, 16-bit, stereo), and paces the driver like a sound card.
//
// The driver on its own sleeps a fixed whole number of milliseconds after each buffer, so its
// file drifts from real time by a few percent and by every late wake-up. Here the driver
// sleeps only a millisecond; the synthesizer's buffer observer holds each buffer until the
// next is nearly due on a steady schedule, as a device with its own clock takes them, and
// keeps the moment each buffer is due, so that a frame of the file can be placed on the steady
// clock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AudioRecording.h"

namespace pendulix_tests {

class DiskAudioRecorder {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Points SDL at `path`; the synthesizer opened next records there.
  explicit DiskAudioRecorder(std::string path);
  ~DiskAudioRecorder();
  DiskAudioRecorder(const DiskAudioRecorder&) = delete;
  DiskAudioRecorder& operator=(const DiskAudioRecorder&) = delete;

  // After the synthesizer has been closed:
  pendulix_tools::Recording Read();
  // After Read: the steady-clock moment at which `frame` of the file plays on the device's
  // schedule.
  TimePoint MomentOf(std::size_t frame) const;
  const std::string& Path() const { return path_; }
  // The most a callback began after its buffer was due: how long the audio thread was held up.
  std::chrono::steady_clock::duration LongestLateness() const { return longestLateness_; }
  // The time the callbacks took to fill their buffers, all together.
  std::chrono::steady_clock::duration Rendering() const { return rendering_; }

  // Holds the audio thread up in the next callback for `duration`, as a device that stalls
  // (a sound server that hangs, a machine that swaps) would; the device goes on from there.
  void StallNextBuffer(std::chrono::milliseconds duration) { stall_.store(duration.count()); }

 private:
  void OnBuffer(const std::int16_t* samples, int frames, int channels, int sampleRate,
                TimePoint callbackBegan);

  std::string path_;
  int bufferFrames_ = 0;
  int sampleRate_ = 48000;
  std::size_t framesSoFar_ = 0;
  TimePoint scheduleStart_;
  std::vector<TimePoint> bufferMoments_;
  std::chrono::steady_clock::duration longestLateness_{};
  std::chrono::steady_clock::duration rendering_{};
  std::atomic<long> stall_{0};              // milliseconds, for the audio thread to take
  std::optional<std::size_t> firstSound_;  // the first frame the callback filled with sound
  std::size_t fileOffset_ = 0;             // where the callback's first frame lies in the file
};

}  // namespace pendulix_tests
