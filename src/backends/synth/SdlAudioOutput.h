// SPDX-License-Identifier: GPL-3.0-or-later
// The audio output on SDL's audio device: whatever driver SDL_AUDIODRIVER names, or the first
// that SDL finds. The device asks for each buffer just before it plays it, so a message is
// placed one buffer and a little after its moment: where the callback for its moment fills.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "backends/synth/AudioClock.h"
#include "backends/synth/AudioOutput.h"

namespace synth {

class SdlAudioOutput final : public AudioDevice {
 public:
  // Null, with `problem` set, when there is no device.
  static std::unique_ptr<AudioDevice> Open(StreamSource& source, const BufferObserver& observer, std::string& problem);
  ~SdlAudioOutput() override;
  // Frees what SDL keeps for the calling thread, before the thread ends.
  static void ForgetThread() { SDL_TLSCleanup(); }

  void Start() override;
  bool Lost() const override;

 private:
  SdlAudioOutput(StreamSource& source, BufferObserver observer);
  static void Callback(void* self, Uint8* stream, int length);
  void Fill(std::int16_t* samples, int frames);

  StreamSource& source_;
  const BufferObserver observer_;
  AudioClock clock_{AudioOutput::kSampleRate};
  std::int64_t nextFrame_ = 0;  // the audio thread's alone
  bool prioritySet_ = false;    // likewise
  bool audioStarted_ = false;   // this output initialised SDL's audio subsystem
  SDL_AudioDeviceID device_ = 0;
  int bufferFrames_ = 0;
};

}  // namespace synth
