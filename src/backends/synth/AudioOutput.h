// The system's default audio output, for a source that fills every buffer on the audio thread.
//
// On a desktop with a PulseAudio or PipeWire sound server the output is a stream of that
// server, which is asked for requests of a fixed, generous size, so that the audio thread
// wakes a few dozen times a second (also when SDL_AUDIODRIVER names pulseaudio); elsewhere, or
// when SDL_AUDIODRIVER names another driver, it is SDL's audio device. A sound server may go away under it (restarted, or the desktop
// switched its output): the output then opens anew, about once a second, on a thread of its
// own, so that neither the source's producers nor the window ever wait for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "backends/common/PeriodicThread.h"

namespace synth {

class AudioOutput {
 public:
  // Called on the audio thread for each buffer: 16-bit stereo, interleaved. Buffers may
  // differ in length.
  using Source = std::function<void(std::int16_t* samples, int frames)>;

  struct Format {
    int sampleRate = 0;
    int bufferFrames = 0;  // the most the source is asked for at once
  };

  // Opens the default output at `sampleRate` (or the device's own rate, which `format` then
  // tells); null with `problem` set when there is none. Nothing is called back before Start.
  static std::unique_ptr<AudioOutput> Open(int sampleRate, Source source, std::string& problem);
  virtual ~AudioOutput();

  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  const Format& format() const { return format_; }

  // The source is called from now on, for every buffer of this output and of the ones that
  // may replace it.
  void Start();

 protected:
  AudioOutput(Source source, Format format) : format_(format), source_(std::move(source)) {}

  // For the audio thread: hands the buffer to the source.
  void Fill(std::int16_t* samples, int frames);

  virtual void StartDevice() = 0;
  // The output no longer plays: the server or the device went away.
  virtual bool DeviceLost() = 0;
  virtual void CloseDevice() = 0;
  // Opens and starts the output anew; false when it cannot yet.
  virtual bool ReopenDevice() = 0;

  // Ends the keeper's thread; a derived output calls it first thing in its destructor, before
  // it closes what the keeper may be using.
  void StopKeeping();

  Format format_;

 private:
  // One look of the keeper's at the output.
  void Keep();

  const Source source_;
  std::atomic<std::thread::id> audioThread_{};  // the thread whose priority was last raised
  bool lost_ = false;                           // the keeper's alone
  backends::PeriodicThread keeper_;
};

}  // namespace synth
