// SPDX-License-Identifier: GPL-3.0-or-later
// The audio output as a playback stream of the desktop's sound server (PulseAudio, or PipeWire
// through its PulseAudio service), written well ahead of what is heard.
//
// The stream always holds about a second of audio beyond the frame being heard, mostly
// silence, so the audio thread wakes only a few times a second while nothing sounds. A message
// that arrives wakes it at once; it is placed at the frame for its moment, a few dozen
// milliseconds ahead, and the audio it changed (a click, until it has died away) is written
// anew at its place in the stream (an absolute seek), over the silence the server already holds. The server is asked for a
// small latency of its own, so that what it holds is still in reach when a message comes.
// Where each frame is heard comes from the server's reports of what it plays (StreamTimeline).
#pragma once

#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "backends/synth/AudioOutput.h"
#include "backends/synth/StreamTimeline.h"

namespace synth {

class PulseAudioOutput final : public AudioDevice {
 public:
  // Null when no sound server plays the stream within a few seconds, with `problem` set;
  // `serverThere` then says whether a server was found at all (one that does not answer, or
  // refuses the stream). Returns at once, null, once `stop` holds.
  static std::unique_ptr<AudioDevice> Open(StreamSource& source, backends::Waker& waker, LossNotice lossNotice,
                                           const std::atomic<bool>& stop, std::string& problem, bool& serverThere);
  ~PulseAudioOutput() override;

  void Start() override;
  bool Lost() const override { return lost_.load(std::memory_order_relaxed); }
  bool NoticesLoss() const override { return true; }

 private:
  PulseAudioOutput(StreamSource& source, backends::Waker& waker, LossNotice lossNotice)
      : source_(source), waker_(waker), lossNotice_(std::move(lossNotice)) {}
  // On the loop's thread, from the state callbacks.
  void BecomeLost();

  bool Connect(const std::atomic<bool>& stop, std::string& problem, bool& serverThere);
  bool LoopThreadRuns(const std::atomic<bool>& stop);
  // The default sink's rate, or 0 when the server does not say.
  int DefaultSinkRate(const std::atomic<bool>& stop);
  bool ConnectStream(const std::atomic<bool>& stop, std::string& problem);
  std::uint32_t Bytes(double seconds) const;
  // Waits, holding the loop's lock, until `ready` holds, or `failed`, `stop` or a deadline.
  template <class Ready, class Failed>
  bool WaitFor(Ready ready, Failed failed, const std::atomic<bool>& stop);

  // On the loop's thread: places what has arrived and keeps the stream ahead.
  void Service();
  void Write(std::int64_t from, std::int64_t to);
  void RequestTiming();
  void ScheduleTiming();

  static void OnContextState(pa_context* context, void* self);
  static void OnStreamState(pa_stream* stream, void* self);
  static void OnTick(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when, void* self);
  static void OnServiceTime(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when, void* self);
  static void OnTimingTime(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when, void* self);
  static void OnWake(pa_mainloop_api* api, pa_io_event* event, int fd, pa_io_event_flags_t flags, void* self);
  static void OnTiming(pa_stream* stream, int success, void* self);
  static void OnMoved(pa_stream* stream, void* self);

  // Rates a sink may have that the stream takes on; others are resampled by the server.
  static constexpr int kLowestRate = 8000;
  static constexpr int kHighestRate = 192000;

  StreamSource& source_;
  backends::Waker& waker_;
  const LossNotice lossNotice_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_time_event* serviceTimer_ = nullptr;
  pa_time_event* timingTimer_ = nullptr;
  pa_io_event* wakeEvent_ = nullptr;
  std::atomic<bool> lost_{false};
  // The loop thread's alone once started.
  int rate_ = AudioOutput::kSampleRate;  // the stream's, which is the sink's where it can be
  StreamTimeline timeline_{AudioOutput::kSampleRate};
  std::int64_t writeEnd_ = 0;           // frames written so far, from the stream's start
  double serverLatencyFrames_ = 0;      // how far ahead of what is heard the server reads
  std::int64_t readStep_ = 0;           // the step every read position so far lies on
  bool timingPending_ = false;
  bool lastReportPlaying_ = false;
  bool prioritySet_ = false;
  std::minstd_rand random_{std::random_device{}()};
  std::vector<std::int16_t> buffer_;
};

}  // namespace synth
