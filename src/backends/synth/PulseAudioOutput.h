// The audio output as a playback stream of the desktop's sound server (PulseAudio, or
// PipeWire through its PulseAudio service), rendered in the stream's write requests on the
// client library's own thread.
#pragma once

#include <pulse/pulseaudio.h>

#include <atomic>

#include "backends/synth/AudioOutput.h"

namespace synth {

class PulseAudioOutput final : public AudioOutput {
 public:
  // Null when no sound server answers.
  static std::unique_ptr<AudioOutput> Open(int sampleRate, const Source& source);
  ~PulseAudioOutput() override;

 private:
  using AudioOutput::AudioOutput;

  bool Connect();
  bool ConnectStream();
  // Waits, holding the loop's lock, until `ready` or `failed` holds or a few seconds pass.
  template <class Ready, class Failed>
  bool WaitFor(Ready ready, Failed failed);
  static void OnContextState(pa_context* context, void* self);
  static void OnStreamState(pa_stream* stream, void* self);
  static void OnWrite(pa_stream* stream, std::size_t bytes, void* self);

  void StartDevice() override;
  bool DeviceLost() override { return lost_.load(std::memory_order_relaxed); }
  void CloseDevice() override;
  bool ReopenDevice() override;

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::atomic<bool> lost_{false};
};

}  // namespace synth
