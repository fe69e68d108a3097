// SPDX-License-Identifier: GPL-3.0-or-later
#include "DiskAudioRecorder.h"

#include <stdlib.h>

#include <algorithm>
#include <thread>

#include "backends/synth/testing/SynthTesting.h"

namespace pendulix_tests {
namespace {
// A device that falls this far behind its schedule has lost the frames; it starts afresh.
constexpr auto kGiveUpAfter = std::chrono::milliseconds(100);
// The driver sleeps this long after each buffer, outside the lock its callback runs under, so
// that a thread closing the device can take that lock; the observer holds the buffer until
// this much before the next is due.
constexpr const char* kDriverSleep = "1";
constexpr auto kWakeUpLead = std::chrono::microseconds(1150);
}  // namespace

DiskAudioRecorder::DiskAudioRecorder(std::string path) : path_(std::move(path)) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", kDriverSleep, 1);
  bufferMoments_.reserve(60 * 100 * 5);  // five minutes of 10 ms buffers; more would grow
  synth::SetBufferObserver([this](const std::int16_t* samples, int frames, int channels,
                                  int sampleRate, TimePoint callbackBegan) {
  rendering_ += std::chrono::steady_clock::now() - callbackBegan;
    OnBuffer(samples, frames, channels, sampleRate, callbackBegan);
  });
}

DiskAudioRecorder::~DiskAudioRecorder() { synth::SetBufferObserver(nullptr); }

void DiskAudioRecorder::OnBuffer(const std::int16_t* samples, int frames, int channels,
                                 int sampleRate, TimePoint callbackBegan) {
  if (bufferMoments_.empty()) {
    scheduleStart_ = callbackBegan;
    bufferFrames_ = frames;
    sampleRate_ = sampleRate;
  }
  auto due = [&] {
    return scheduleStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(
                                    static_cast<double>(framesSoFar_) / sampleRate_));
  };
  // The device's clock says when this buffer plays, however late its callback woke.
  longestLateness_ = std::max(longestLateness_, callbackBegan - due());
  if (callbackBegan - due() > kGiveUpAfter) scheduleStart_ += callbackBegan - due();
  bufferMoments_.push_back(due());
  for (int i = 0; i < frames * channels && !firstSound_; ++i) {
    if (samples[i] != 0) firstSound_ = framesSoFar_ + static_cast<std::size_t>(i / channels);
  }
  framesSoFar_ += static_cast<std::size_t>(frames);
  if (const long stall = stall_.exchange(0)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(stall));
    scheduleStart_ += std::chrono::milliseconds(stall);
  }
  std::this_thread::sleep_until(due() - kWakeUpLead);
}

pendulix_tools::Recording DiskAudioRecorder::Read() {
  auto recording = pendulix_tools::ReadRawRecording(path_, sampleRate_, 2);
  // SDL's driver writes silence that never passes the callback while the device is paused,
  // before the first buffer and after the last: the first sound lines the two up.
  fileOffset_ = 0;
  if (firstSound_) {
    for (std::size_t frame = 0; frame < recording.Frames(); ++frame) {
      if (recording.Magnitude(frame) == 0) continue;
      if (frame >= *firstSound_) fileOffset_ = frame - *firstSound_;
      break;
    }
  }
  return recording;
}

DiskAudioRecorder::TimePoint DiskAudioRecorder::MomentOf(std::size_t frame) const {
  if (bufferMoments_.empty() || bufferFrames_ == 0) return {};
  frame = frame < fileOffset_ ? 0 : frame - fileOffset_;
  const std::size_t buffer = std::min(frame / bufferFrames_, bufferMoments_.size() - 1);
  const std::size_t offset = frame - buffer * bufferFrames_;
  return bufferMoments_[buffer] + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(
                                          static_cast<double>(offset) / sampleRate_));
}

}  // namespace pendulix_tests
