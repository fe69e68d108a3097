#include "backends/synth/SdlAudioOutput.h"

#include <alsa/asoundlib.h>

#include "backends/common/QuietAlsa.h"

namespace synth {
namespace {

constexpr int kChannels = 2;
// About 21 ms at 48 kHz, which SDL asks the driver for at a time.
constexpr int kBufferFrames = 1024;

}  // namespace

std::unique_ptr<AudioOutput> SdlAudioOutput::Open(int sampleRate, Source source, std::string& problem) {
  std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput(std::move(source), Format{sampleRate, kBufferFrames}));
  snd_lib_error_set_handler(&backends::IgnoreAlsaError);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    snd_lib_error_set_handler(nullptr);
    problem = SDL_GetError();
    return nullptr;
  }
  output->audioStarted_ = true;
  SDL_AudioSpec obtained{};
  output->device_ = output->OpenDevice(SDL_AUDIO_ALLOW_FREQUENCY_CHANGE, obtained, problem);
  snd_lib_error_set_handler(nullptr);
  if (output->device_ == 0) return nullptr;
  output->format_ = {obtained.freq, obtained.samples};
  return output;
}

SdlAudioOutput::~SdlAudioOutput() {
  StopKeeping();
  CloseDevice();
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SDL_AudioDeviceID SdlAudioOutput::OpenDevice(int flags, SDL_AudioSpec& obtained, std::string& problem) {
  SDL_AudioSpec wanted{};
  wanted.freq = format_.sampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kChannels;
  wanted.samples = static_cast<Uint16>(format_.bufferFrames);
  wanted.callback = &SdlAudioOutput::Callback;
  wanted.userdata = this;
  // The device starts paused: the callback runs only once the output is started.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, flags);
  if (device == 0) problem = SDL_GetError();
  return device;
}

void SdlAudioOutput::Callback(void* self, Uint8* stream, int length) {
  static_cast<SdlAudioOutput*>(self)->Fill(reinterpret_cast<std::int16_t*>(stream),
                                           length / static_cast<int>(kChannels * sizeof(std::int16_t)));
}

void SdlAudioOutput::StartDevice() { SDL_PauseAudioDevice(device_, 0); }

bool SdlAudioOutput::DeviceLost() { return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; }

void SdlAudioOutput::CloseDevice() {
  // Returns once the callback has run for the last time.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
}

bool SdlAudioOutput::ReopenDevice() {
  // The device's own rate may have changed with it: SDL converts to the rate the source
  // renders at.
  SDL_AudioSpec obtained{};
  std::string problem;
  snd_lib_error_set_handler(&backends::IgnoreAlsaError);
  device_ = OpenDevice(0, obtained, problem);
  snd_lib_error_set_handler(nullptr);
  if (device_ == 0) return false;
  StartDevice();
  return true;
}

}  // namespace synth
