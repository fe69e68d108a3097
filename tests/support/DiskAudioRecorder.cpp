#include "DiskAudioRecorder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>
#include <thread>

#include "backends/synth/BuiltInSynth.h"

namespace pendulix_tests {
namespace {
// A device that falls this far behind its schedule has lost the frames; it starts afresh.
constexpr auto kGiveUpAfter = std::chrono::milliseconds(100);
}  // namespace

DiskAudioRecorder::DiskAudioRecorder(std::string path) : path_(std::move(path)) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  bufferMoments_.reserve(60 * 100 * 5);  // five minutes of 10 ms buffers; more would grow
  synth::SetBufferObserver([this](const std::int16_t*, int frames, int, int sampleRate,
                                  TimePoint callbackBegan) {
    OnBuffer(frames, sampleRate, callbackBegan);
  });
}

DiskAudioRecorder::~DiskAudioRecorder() { synth::SetBufferObserver(nullptr); }

void DiskAudioRecorder::OnBuffer(int frames, int sampleRate, TimePoint callbackBegan) {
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
  if (callbackBegan - due() > kGiveUpAfter) scheduleStart_ += callbackBegan - due();
  bufferMoments_.push_back(due());
  framesSoFar_ += static_cast<std::size_t>(frames);
  std::this_thread::sleep_until(due());
}

pendulix_tools::Recording DiskAudioRecorder::Read() const {
  return pendulix_tools::ReadRawRecording(path_, sampleRate_, 2);
}

DiskAudioRecorder::TimePoint DiskAudioRecorder::MomentOf(std::size_t frame) const {
  if (bufferMoments_.empty() || bufferFrames_ == 0) return {};
  // While the device is paused, SDL's driver writes silence that never passes the callback:
  // the file begins with it.
  std::error_code error;
  const std::size_t fileFrames = std::filesystem::file_size(path_, error) / 4;
  const std::size_t paused = error || fileFrames < framesSoFar_ ? 0 : fileFrames - framesSoFar_;
  if (frame < paused) return bufferMoments_.front();
  frame -= paused;
  const std::size_t buffer = std::min(frame / bufferFrames_, bufferMoments_.size() - 1);
  const std::size_t offset = frame - buffer * bufferFrames_;
  return bufferMoments_[buffer] + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(
                                          static_cast<double>(offset) / sampleRate_));
}

}  // namespace pendulix_tests
