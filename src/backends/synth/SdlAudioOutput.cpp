// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/SdlAudioOutput.h"

#include <alsa/asoundlib.h>

#include <chrono>

#include "backends/common/QuietAlsa.h"
#include "os/ApplicationIdentity.h"
#include "os/RealTimePriorities.h"

namespace synth {
namespace {

// About 21 ms at 48 kHz, which SDL asks the driver for at a time.
constexpr int kBufferFrames = 1024;
// Beyond a buffer's length, what a message's latency keeps for the callbacks' wander and for a
// sender that woke late, which sends its message with the moment it was due.
constexpr double kLatencyMargin = 0.02;

double Seconds(std::chrono::steady_clock::time_point moment) {
  return std::chrono::duration<double>(moment.time_since_epoch()).count();
}

}  // namespace

SdlAudioOutput::SdlAudioOutput(StreamSource& source, BufferObserver observer)
    : source_(source), observer_(std::move(observer)) {}

std::unique_ptr<AudioDevice> SdlAudioOutput::Open(StreamSource& source, const BufferObserver& observer,
                                                 std::string& problem) {
  std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput(source, observer));
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, os::ApplicationName().c_str());
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Beat");
  snd_lib_error_set_handler(&backends::IgnoreAlsaError);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    snd_lib_error_set_handler(nullptr);
    problem = SDL_GetError();
    return nullptr;
  }
  output->audioStarted_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = AudioOutput::kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = AudioOutput::kChannels;
  wanted.samples = kBufferFrames;
  wanted.callback = &SdlAudioOutput::Callback;
  wanted.userdata = output.get();
  SDL_AudioSpec obtained{};
  // The device starts paused; SDL converts to its own rate.
  output->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  snd_lib_error_set_handler(nullptr);
  if (output->device_ == 0) {
    problem = SDL_GetError();
    return nullptr;
  }
  output->bufferFrames_ = obtained.samples;
  return output;
}

SdlAudioOutput::~SdlAudioOutput() {
  // Returns once the callback has run for the last time.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::Start() {
  // A message sent just after a callback began still lands after the buffer that callback fills.
  source_.Restart(static_cast<double>(bufferFrames_) / AudioOutput::kSampleRate + kLatencyMargin, AudioOutput::kSampleRate);
  SDL_PauseAudioDevice(device_, 0);
}

bool SdlAudioOutput::Lost() const { return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; }

void SdlAudioOutput::Callback(void* self, Uint8* stream, int length) {
  static_cast<SdlAudioOutput*>(self)->Fill(reinterpret_cast<std::int16_t*>(stream),
                                           length / static_cast<int>(AudioOutput::kChannels * sizeof(std::int16_t)));
}

void SdlAudioOutput::Fill(std::int16_t* samples, int frames) {
  const auto began = std::chrono::steady_clock::now();
  if (!prioritySet_) {
    // Real-time scheduling, as the beat thread has, where the system grants it: a callback
    // that waits behind other programs sounds its notes late.
    os::RaiseCallingThreadToRealTime(os::kAudioRealTimePriority);
    prioritySet_ = true;
  }
  clock_.StartBuffer(Seconds(began), frames);
  source_.PlaceMessages(clock_, nextFrame_);
  source_.Read(nextFrame_, frames, samples);
  nextFrame_ += frames;
  source_.Forget(nextFrame_);
  if (observer_) observer_(samples, frames, AudioOutput::kChannels, AudioOutput::kSampleRate, began);
}

}  // namespace synth
