// SPDX-License-Identifier: GPL-3.0-or-later
// The system's audio output for a stream source, looked for and kept on a thread of its own.
//
// On a Linux desktop with a PulseAudio or PipeWire sound server the output is a stream of that
// server, written well ahead of what is heard (PulseAudioOutput); where no server answers, or
// when SDL_AUDIODRIVER names another driver, it is SDL's audio device (SdlAudioOutput). On
// Windows it is a WASAPI stream on the default device (WasapiOutput). SystemAudioOutput.h
// opens the platform's.
// Neither the program nor its end waits for a sound server: the output is looked for at once,
// and again about once a second while there is none or after it was lost (a server that starts
// after the program, restarts, or hangs). One line on stderr says when the sound goes and when
// it comes back.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "backends/common/Waker.h"
#include "backends/synth/StreamSource.h"

namespace synth {

// Called on the audio thread with each buffer that SDL's device has just been given, and the
// moment its callback began; for tests that record what is played.
using BufferObserver = std::function<void(const std::int16_t* samples, int frames, int channels, int sampleRate,
                                          std::chrono::steady_clock::time_point callbackBegan)>;

// One open output. Destroying it stops it: the source is not called any more.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Starts calling the source, which it restarts first.
  virtual void Start() = 0;
  // The output no longer plays: the server or the device went away.
  virtual bool Lost() const = 0;
  // Whether the output calls its loss notice as it is lost, so that nobody need look at Lost
  // from time to time.
  virtual bool NoticesLoss() const { return false; }
};

// Called on the output's own thread when it is lost; it must neither block nor wait.
using LossNotice = std::function<void()>;

class AudioOutput {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;

  // `waker` is woken by the source's senders when a message has arrived: an output that keeps
  // audio well ahead places it then, instead of at its next look. It outlives the output.
  AudioOutput(StreamSource& source, BufferObserver observer, backends::Waker& waker);
  // Returns within about a second, whatever the output is doing.
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Waits up to `patience` for the first look for an output to end: true if one is open. Most
  // outputs open in milliseconds, and the first beats are then heard.
  bool WaitForFirstLook(std::chrono::milliseconds patience);

 private:
  struct Keeper;
  std::shared_ptr<Keeper> keeper_;
  std::thread thread_;
};

}  // namespace synth
