#include "backends/synth/AudioOutput.h"

#include <alsa/asoundlib.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdio>

namespace synth {
namespace {

constexpr int kChannels = 2;
// Above the beat thread's, so that the audio thread is never kept waiting by it.
constexpr int kAudioPriority = 12;
constexpr auto kKeeperPeriod = std::chrono::seconds(1);

// ALSA prints every failed probe on a machine without a sound card; our one line says it all.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::Open(int sampleRate, int bufferFrames, Source source,
                                               std::string& problem) {
  std::unique_ptr<AudioOutput> output(new AudioOutput(std::move(source)));
  snd_lib_error_set_handler(&IgnoreAlsaError);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    snd_lib_error_set_handler(nullptr);
    problem = SDL_GetError();
    return nullptr;
  }
  output->audioStarted_ = true;
  output->format_ = {sampleRate, bufferFrames};
  SDL_AudioSpec obtained{};
  output->device_ = output->OpenDevice(SDL_AUDIO_ALLOW_FREQUENCY_CHANGE, obtained, problem);
  snd_lib_error_set_handler(nullptr);
  if (output->device_ == 0) return nullptr;
  output->format_ = {obtained.freq, obtained.samples};
  return output;
}

void AudioOutput::Start() {
  SDL_PauseAudioDevice(device_, 0);
  keeper_ = std::thread(&AudioOutput::Keep, this);
}

AudioOutput::~AudioOutput() {
  if (keeper_.joinable()) {
    {
      std::lock_guard lock(keeperMutex_);
      stopping_ = true;
    }
    keeperWake_.notify_all();
    keeper_.join();
  }
  // Returns once the callback has run for the last time.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SDL_AudioDeviceID AudioOutput::OpenDevice(int flags, SDL_AudioSpec& obtained, std::string& problem) {
  SDL_AudioSpec wanted{};
  wanted.freq = format_.sampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kChannels;
  wanted.samples = static_cast<Uint16>(format_.bufferFrames);
  wanted.callback = &AudioOutput::Callback;
  wanted.userdata = this;
  // The device starts paused: the callback runs only once the caller is ready for it.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, flags);
  if (device == 0) problem = SDL_GetError();
  return device;
}

void AudioOutput::Callback(void* self, Uint8* stream, int length) {
  auto& output = *static_cast<AudioOutput*>(self);
  if (output.audioThread_.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
    // Real-time scheduling, as the beat thread has, where the system grants it: a callback
    // that waits behind other programs sounds its notes late. Each device has a thread of
    // its own.
    sched_param param{};
    param.sched_priority = kAudioPriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    output.audioThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  output.source_(reinterpret_cast<std::int16_t*>(stream),
                 length / static_cast<int>(kChannels * sizeof(std::int16_t)));
}

void AudioOutput::Keep() {
  bool lost = false;
  std::unique_lock lock(keeperMutex_);
  while (!keeperWake_.wait_for(lock, kKeeperPeriod, [this] { return stopping_; })) {
    if (!lost) {
      if (SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED) continue;
      lost = true;
      std::fputs("Pendulix: the sound output was lost; the beat goes on, and the sound will be back once the "
                 "output can be opened again.\n", stderr);
      SDL_CloseAudioDevice(device_);
      device_ = 0;
    }
    // The device's own rate may have changed with it: SDL converts to the rate the source
    // renders at.
    SDL_AudioSpec obtained{};
    std::string problem;
    snd_lib_error_set_handler(&IgnoreAlsaError);
    device_ = OpenDevice(0, obtained, problem);
    snd_lib_error_set_handler(nullptr);
    if (device_ == 0) continue;
    lost = false;
    SDL_PauseAudioDevice(device_, 0);
    std::fputs("Pendulix: the sound output is back.\n", stderr);
  }
}

}  // namespace synth
