// The audio output on SDL's audio device: whatever driver SDL_AUDIODRIVER names, or the first
// that SDL finds.
#pragma once

#include <SDL2/SDL.h>

#include "backends/synth/AudioOutput.h"

namespace synth {

class SdlAudioOutput final : public AudioOutput {
 public:
  static std::unique_ptr<AudioOutput> Open(int sampleRate, Source source, std::string& problem);
  ~SdlAudioOutput() override;

 private:
  using AudioOutput::AudioOutput;

  // Opens the default device in the output's format; 0 when it cannot.
  SDL_AudioDeviceID OpenDevice(int flags, SDL_AudioSpec& obtained, std::string& problem);
  static void Callback(void* self, Uint8* stream, int length);

  void StartDevice() override;
  bool DeviceLost() override;
  void CloseDevice() override;
  bool ReopenDevice() override;

  bool audioStarted_ = false;  // this output initialised SDL's audio subsystem
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace synth
