// SPDX-License-Identifier: GPL-3.0-or-later
// The audio output as a playback stream of the PipeWire daemon itself (pw_stream), where one
// answers: the desktop's graph asks for each cycle's frames, and says when they are heard.
//
// Implements: a stream at the graph's own rate (nothing resampled), 16-bit stereo, asking for
// cycles of about 5 ms; each cycle's frames placed on the graph's clock (GraphFrameClock), so
// that a message sounds at the frame for its moment plus the latency, on whatever sink the
// session manager links the stream to (a new default sink, a stream moved by a mixer, a sink
// suspended and resumed). The daemon's end (a restart of the audio service) is a lost output.
// Lacks: what the PulseAudio stream does to keep audio written ahead; nothing needs it here.
#pragma once

#include <pipewire/pipewire.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backends/synth/AudioOutput.h"
#include "backends/synth/linux/GraphFrameClock.h"

namespace synth {

class PipeWireOutput final : public AudioDevice {
 public:
  // Null, with `problem` set, when no PipeWire daemon plays the stream; `daemonThere` then says
  // whether one answered on its socket at all. Returns at once, null, once `stop` holds.
  static std::unique_ptr<AudioDevice> Open(StreamSource& source, const BufferObserver& observer,
                                           LossNotice lossNotice, const std::atomic<bool>& stop, std::string& problem,
                                           bool& daemonThere);
  ~PipeWireOutput() override;

  void Start() override;
  bool Lost() const override { return lost_.load(std::memory_order_relaxed); }
  bool NoticesLoss() const override { return true; }

  // The rate the stream plays at: the graph's.
  int SampleRate() const { return rate_; }

 private:
  PipeWireOutput(StreamSource& source, BufferObserver observer, LossNotice lossNotice);

  bool Connect(const std::atomic<bool>& stop, std::string& problem, bool& daemonThere);
  bool MakeStream(int rate, std::string& problem);
  void DestroyStream();
  // Waits, holding the loop's lock, until `ready` holds, or the output is lost, `stop` holds
  // or `patience` has passed.
  template <class Ready>
  bool WaitFor(Ready ready, const std::atomic<bool>& stop, double patienceSeconds);
  void BecomeLost();

  // On the graph's real-time thread, once a cycle.
  void Process();
  void Fill(std::int16_t* samples, int frames, const GraphTime& time);
  void Skip(std::int64_t frames);

  static void OnCoreInfo(void* self, const pw_core_info* info);
  static void OnCoreDone(void* self, std::uint32_t id, int seq);
  static void OnCoreError(void* self, std::uint32_t id, int seq, int result, const char* message);
  static void OnStreamState(void* self, pw_stream_state old, pw_stream_state state, const char* error);
  static void OnProcess(void* self);

  StreamSource& source_;
  const BufferObserver observer_;
  const LossNotice lossNotice_;
  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  pw_stream* stream_ = nullptr;
  spa_hook coreListener_{};
  spa_hook streamListener_{};
  std::atomic<bool> lost_{false};
  // Set on the loop's thread as the daemon answers, read by the opener under the loop's lock.
  int syncSeq_ = -1;
  bool synced_ = false;
  int daemonRate_ = 0;
  int rate_ = AudioOutput::kSampleRate;
  // Written by the graph's thread each cycle, read by the opener.
  std::atomic<std::uint32_t> graphRate_{0};
  // Set by Start; from then on the graph's thread calls the source.
  std::atomic<bool> started_{false};
  // Set by the graph's thread once a started stream's line has settled.
  std::atomic<bool> placed_{false};
  // The graph's thread's alone.
  bool prioritySet_ = false;
  std::int64_t nextFrame_ = 0;
  GraphFrameClock clock_{AudioOutput::kSampleRate};
  std::vector<std::int16_t> scratch_;
};

}  // namespace synth
