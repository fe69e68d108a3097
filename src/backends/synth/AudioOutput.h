// The system's default audio output, through SDL, for a source that fills every buffer on the
// audio thread. A sound server may go away under it (restarted, or the desktop switched its
// output): the output then opens the default device anew, about once a second, on a thread
// of its own, so that neither the source's producers nor the window ever wait for it.
#pragma once

#include <SDL2/SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace synth {

class AudioOutput {
 public:
  // Called on the audio thread for each buffer: 16-bit stereo, interleaved.
  using Source = std::function<void(std::int16_t* samples, int frames)>;

  struct Format {
    int sampleRate = 0;
    int bufferFrames = 0;
  };

  // Opens the default output at `sampleRate` (or the device's own rate, which `format`
  // then tells) in buffers of `bufferFrames`; null with `problem` set when there is none.
  // Nothing is called back before Start.
  static std::unique_ptr<AudioOutput> Open(int sampleRate, int bufferFrames, Source source, std::string& problem);
  // The source is called from now on, for every buffer of this device and of the ones that
  // may replace it.
  void Start();
  ~AudioOutput();

  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  const Format& format() const { return format_; }

 private:
  AudioOutput(Source source) : source_(std::move(source)) {}

  // Opens the default device in the format the first open gave; 0 when it cannot.
  SDL_AudioDeviceID OpenDevice(int flags, SDL_AudioSpec& obtained, std::string& problem);
  static void Callback(void* self, Uint8* stream, int length);
  // The keeper's thread: watches the device and opens it anew once it is lost.
  void Keep();

  Source source_;
  Format format_;
  bool audioStarted_ = false;  // this output initialised SDL's audio subsystem
  SDL_AudioDeviceID device_ = 0;  // the keeper's alone once it runs
  std::atomic<std::thread::id> audioThread_{};  // the thread whose priority was last raised

  std::mutex keeperMutex_;
  std::condition_variable keeperWake_;
  bool stopping_ = false;
  std::thread keeper_;
};

}  // namespace synth
