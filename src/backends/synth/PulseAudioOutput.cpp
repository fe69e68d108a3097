#include "backends/synth/PulseAudioOutput.h"

#include <algorithm>
#include <chrono>

#include "os/ApplicationIdentity.h"

namespace synth {
namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * static_cast<int>(sizeof(std::int16_t));
// The server asks for 20 ms at a time and keeps three such requests' worth: the audio thread
// wakes some fifty times a second, and a note sounds about 80 ms after it was sent.
constexpr int kRequestMs = 20;
constexpr int kRequestsBuffered = 3;
// A server that neither answers nor refuses is given up after this long.
constexpr auto kConnectTimeout = std::chrono::seconds(3);

}  // namespace

std::unique_ptr<AudioOutput> PulseAudioOutput::Open(int sampleRate, const Source& source) {
  std::unique_ptr<PulseAudioOutput> output(
      new PulseAudioOutput(source, Format{sampleRate, sampleRate * kRequestMs / 1000}));
  if (!output->Connect()) return nullptr;
  return output;
}

PulseAudioOutput::~PulseAudioOutput() {
  StopKeeping();
  CloseDevice();
}

bool PulseAudioOutput::Connect() {
  lost_ = false;
  loop_ = pa_threaded_mainloop_new();
  if (!loop_) return false;
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), os::ApplicationName().c_str());
  if (!context_) return false;
  pa_context_set_state_callback(context_, &OnContextState, this);
  // Never starts a server of its own: the desktop's, or none.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  if (pa_threaded_mainloop_start(loop_) < 0) return false;
  pa_threaded_mainloop_lock(loop_);
  const bool ready = WaitFor([this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; },
                             [this] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); });
  pa_threaded_mainloop_unlock(loop_);
  return ready;
}

bool PulseAudioOutput::ConnectStream() {
  pa_threaded_mainloop_lock(loop_);
  const pa_sample_spec sampleFormat{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(format_.sampleRate), kChannels};
  stream_ = pa_stream_new(context_, "Beat", &sampleFormat, nullptr);
  bool ready = false;
  if (stream_) {
    pa_stream_set_state_callback(stream_, &OnStreamState, this);
    pa_stream_set_write_callback(stream_, &OnWrite, this);
    const auto request = static_cast<std::uint32_t>(format_.bufferFrames * kBytesPerFrame);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = kRequestsBuffered * request;
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = request;
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    // The server keeps the stream's whole latency near tlength, whatever the device's own.
    if (pa_stream_connect_playback(stream_, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) == 0) {
      ready = WaitFor([this] { return pa_stream_get_state(stream_) == PA_STREAM_READY; },
                      [this] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)); });
    }
  }
  pa_threaded_mainloop_unlock(loop_);
  return ready;
}

template <class Ready, class Failed>
bool PulseAudioOutput::WaitFor(Ready ready, Failed failed) {
  const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
  while (!ready()) {
    if (failed() || std::chrono::steady_clock::now() >= deadline) return false;
    // Woken by every change of state; the deadline is checked at each.
    pa_threaded_mainloop_wait(loop_);
  }
  return true;
}

void PulseAudioOutput::OnContextState(pa_context* context, void* self) {
  auto& output = *static_cast<PulseAudioOutput*>(self);
  if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) output.lost_.store(true, std::memory_order_relaxed);
  pa_threaded_mainloop_signal(output.loop_, 0);
}

void PulseAudioOutput::OnStreamState(pa_stream* stream, void* self) {
  auto& output = *static_cast<PulseAudioOutput*>(self);
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) output.lost_.store(true, std::memory_order_relaxed);
  pa_threaded_mainloop_signal(output.loop_, 0);
}

void PulseAudioOutput::OnWrite(pa_stream* stream, std::size_t bytes, void* self) {
  auto& output = *static_cast<PulseAudioOutput*>(self);
  while (bytes >= static_cast<std::size_t>(kBytesPerFrame)) {
    void* buffer = nullptr;
    std::size_t size = bytes;
    if (pa_stream_begin_write(stream, &buffer, &size) < 0 || !buffer) return;
    const auto largest = static_cast<std::size_t>(output.format_.bufferFrames * kBytesPerFrame);
    size = std::min({size, bytes, largest});
    const int frames = static_cast<int>(size) / kBytesPerFrame;
    size = static_cast<std::size_t>(frames * kBytesPerFrame);
    output.Fill(static_cast<std::int16_t*>(buffer), frames);
    if (pa_stream_write(stream, buffer, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    bytes -= size;
  }
}

void PulseAudioOutput::StartDevice() {
  if (!ConnectStream()) lost_.store(true, std::memory_order_relaxed);
}

void PulseAudioOutput::CloseDevice() {
  // Once the loop has stopped, no callback runs any more.
  if (loop_) pa_threaded_mainloop_stop(loop_);
  if (stream_) {
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }
  if (context_) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  if (loop_) {
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }
}

bool PulseAudioOutput::ReopenDevice() {
  CloseDevice();
  if (!Connect() || !ConnectStream()) {
    CloseDevice();
    lost_.store(true, std::memory_order_relaxed);
    return false;
  }
  return true;
}

}  // namespace synth
