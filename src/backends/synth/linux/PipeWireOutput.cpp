// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/linux/PipeWireOutput.h"

#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "os/ApplicationIdentity.h"
#include "os/RealTimePriorities.h"

namespace synth {
namespace {

constexpr int kBytesPerFrame = AudioOutput::kChannels * static_cast<int>(sizeof(std::int16_t));
// The cycle the stream asks the graph for: a message waits for the next cycle, and then for
// the device, so the latency must hold two cycles and the device's delay.
constexpr int kCycleFrames = 256;
// A message sounds this long after its moment (as on the PulseAudio stream); one that comes
// later raises it (see BuiltInSynth).
constexpr double kLatencySeconds = 0.025;
// Rates a graph may run at that the stream takes on.
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 192000;
// A daemon that neither answers nor refuses is given up after this long; the graph's first
// cycle is waited for this long to learn its rate (a graph without a sink yet runs none).
constexpr double kConnectSeconds = 3.0;
constexpr double kFirstCycleSeconds = 1.0;
constexpr std::int64_t kWaitSliceNanoseconds = 5'000'000;
// A graph that stood still for longer than this (a sink suspended) has left nothing that
// still sounds: the stream begins afresh on a line of its own rather than catching up.
constexpr double kLongestSkipSeconds = 0.5;
// What the stream skips is rendered this many frames at a time.
constexpr int kSkipBlockFrames = 4096;

std::once_flag libraryStarted;

}  // namespace

PipeWireOutput::PipeWireOutput(StreamSource& source, BufferObserver observer, LossNotice lossNotice)
    : source_(source), observer_(std::move(observer)), lossNotice_(std::move(lossNotice)) {}

std::unique_ptr<AudioDevice> PipeWireOutput::Open(StreamSource& source, const BufferObserver& observer,
                                                  LossNotice lossNotice, const std::atomic<bool>& stop,
                                                  std::string& problem, bool& daemonThere) {
  std::call_once(libraryStarted, [] { pw_init(nullptr, nullptr); });
  daemonThere = false;
  std::unique_ptr<PipeWireOutput> output(new PipeWireOutput(source, observer, std::move(lossNotice)));
  if (!output->Connect(stop, problem, daemonThere)) return nullptr;
  daemonThere = true;
  pw_thread_loop_lock(output->loop_);
  int rate = output->daemonRate_ >= kLowestRate && output->daemonRate_ <= kHighestRate ? output->daemonRate_
                                                                                       : AudioOutput::kSampleRate;
  bool made = output->MakeStream(rate, problem);
  if (made) {
    // The graph's first cycle says the rate it runs at, which a device may have set.
    output->WaitFor([&] { return output->graphRate_.load(std::memory_order_relaxed) != 0; }, stop, kFirstCycleSeconds);
    const auto graphRate = static_cast<int>(output->graphRate_.load(std::memory_order_relaxed));
    if (graphRate != rate && graphRate >= kLowestRate && graphRate <= kHighestRate) {
      output->DestroyStream();
      made = output->MakeStream(graphRate, problem);
    }
  }
  const bool lost = output->lost_.load(std::memory_order_relaxed);
  pw_thread_loop_unlock(output->loop_);
  if (!made || lost || stop) {
    if (made) problem = "the PipeWire daemon ended the stream";
    return nullptr;
  }
  return output;
}

PipeWireOutput::~PipeWireOutput() {
  if (!loop_) return;
  // Once the loop has stopped, no event of the daemon's comes any more; once the stream is
  // destroyed, the graph's thread calls it no more.
  pw_thread_loop_stop(loop_);
  DestroyStream();
  if (core_) {
    spa_hook_remove(&coreListener_);
    pw_core_disconnect(core_);
  }
  if (context_) pw_context_destroy(context_);
  pw_thread_loop_destroy(loop_);
}

bool PipeWireOutput::Connect(const std::atomic<bool>& stop, std::string& problem, bool& daemonThere) {
  loop_ = pw_thread_loop_new("pendulix-audio", nullptr);
  if (!loop_) {
    problem = "PipeWire's client library could not start";
    return false;
  }
  context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
  if (!context_ || pw_thread_loop_start(loop_) < 0) {
    problem = "PipeWire's client library could not start";
    return false;
  }
  pw_thread_loop_lock(loop_);
  core_ = pw_context_connect(context_, nullptr, 0);
  if (!core_) {
    problem = std::string("no PipeWire daemon answered: ") + std::strerror(errno);
    pw_thread_loop_unlock(loop_);
    return false;
  }
  static const pw_core_events coreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.info = &PipeWireOutput::OnCoreInfo;
    events.done = &PipeWireOutput::OnCoreDone;
    events.error = &PipeWireOutput::OnCoreError;
    return events;
  }();
  pw_core_add_listener(core_, &coreListener_, &coreEvents, this);
  // The daemon answers a sync once it has sent what it says of itself (its clock's rate).
  syncSeq_ = pw_core_sync(core_, PW_ID_CORE, 0);
  const bool answered = WaitFor([this] { return synced_; }, stop, kConnectSeconds);
  pw_thread_loop_unlock(loop_);
  if (answered) return true;
  if (!lost_.load(std::memory_order_relaxed)) {
    daemonThere = true;
    problem = "the PipeWire daemon does not answer";
  } else {
    problem = "the PipeWire daemon refused the connection";
  }
  return false;
}

bool PipeWireOutput::MakeStream(int rate, std::string& problem) {
  rate_ = rate;
  clock_ = GraphFrameClock(rate);
  graphRate_.store(0, std::memory_order_relaxed);
  const std::string latency = std::to_string(kCycleFrames) + "/" + std::to_string(rate);
  pw_properties* properties =
      pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Music",
                        PW_KEY_MEDIA_NAME, "Beat", PW_KEY_APP_NAME, os::ApplicationName().c_str(), PW_KEY_NODE_NAME,
                        os::ApplicationName().c_str(), PW_KEY_NODE_LATENCY, latency.c_str(), nullptr);
  // Which process plays it, as a mixer shows (and a desktop's tools look streams up by).
  const pw_properties* ours = pw_context_get_properties(context_);
  for (const char* key : {PW_KEY_APP_PROCESS_ID, PW_KEY_APP_PROCESS_BINARY, PW_KEY_APP_PROCESS_USER, PW_KEY_APP_PROCESS_HOST})
    if (const char* value = pw_properties_get(ours, key)) pw_properties_set(properties, key, value);
  stream_ = pw_stream_new(core_, "Beat", properties);
  if (!stream_) {
    problem = "the PipeWire daemon refused the stream";
    return false;
  }
  static const pw_stream_events streamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = &PipeWireOutput::OnStreamState;
    events.process = &PipeWireOutput::OnProcess;
    return events;
  }();
  pw_stream_add_listener(stream_, &streamListener_, &streamEvents, this);
  spa_audio_info_raw format{};
  format.format = SPA_AUDIO_FORMAT_S16;
  format.rate = static_cast<std::uint32_t>(rate);
  format.channels = AudioOutput::kChannels;
  format.position[0] = SPA_AUDIO_CHANNEL_FL;
  format.position[1] = SPA_AUDIO_CHANNEL_FR;
  std::uint8_t podSpace[1024];
  spa_pod_builder builder{};
  spa_pod_builder_init(&builder, podSpace, sizeof podSpace);
  const spa_pod* parameters[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
  // Linked by the session manager to the default sink, and moved as it changes.
  const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                  PW_STREAM_FLAG_RT_PROCESS);
  if (pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, parameters, 1) < 0) {
    problem = "the PipeWire daemon refused the stream";
    return false;
  }
  return true;
}

void PipeWireOutput::DestroyStream() {
  if (!stream_) return;
  spa_hook_remove(&streamListener_);
  pw_stream_destroy(stream_);
  stream_ = nullptr;
}

template <class Ready>
bool PipeWireOutput::WaitFor(Ready ready, const std::atomic<bool>& stop, double patienceSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(patienceSeconds);
  while (!ready()) {
    if (lost_.load(std::memory_order_relaxed) || stop || std::chrono::steady_clock::now() >= deadline) return false;
    // Woken by the loop's signal, or after a slice: what the graph's thread sets it does not
    // signal (that would take the loop's lock in the real-time thread).
    timespec until{};
    pw_thread_loop_get_time(loop_, &until, kWaitSliceNanoseconds);
    pw_thread_loop_timed_wait_full(loop_, &until);
  }
  return true;
}

void PipeWireOutput::Start() {
  // The graph's thread leaves the source alone until it is started.
  source_.Restart(kLatencySeconds, rate_);
  scratch_.resize(static_cast<std::size_t>(kSkipBlockFrames) * AudioOutput::kChannels);
  started_.store(true, std::memory_order_release);
  // The first beats come at once: the cycles that place the line are waited for (a stream
  // may be linked to its sink a few cycles after it began).
  pw_thread_loop_lock(loop_);
  const std::atomic<bool> never{false};
  WaitFor([this] { return placed_.load(std::memory_order_acquire); }, never, kFirstCycleSeconds);
  pw_thread_loop_unlock(loop_);
}

void PipeWireOutput::BecomeLost() {
  if (lost_.exchange(true, std::memory_order_relaxed)) return;
  if (lossNotice_) lossNotice_();
}

void PipeWireOutput::OnCoreInfo(void* self, const pw_core_info* info) {
  auto& output = *static_cast<PipeWireOutput*>(self);
  if (!info->props) return;
  if (const char* rate = spa_dict_lookup(info->props, "default.clock.rate")) output.daemonRate_ = std::atoi(rate);
}

void PipeWireOutput::OnCoreDone(void* self, std::uint32_t id, int seq) {
  auto& output = *static_cast<PipeWireOutput*>(self);
  if (id == PW_ID_CORE && seq == output.syncSeq_) output.synced_ = true;
  pw_thread_loop_signal(output.loop_, false);
}

void PipeWireOutput::OnCoreError(void* self, std::uint32_t id, int, int result, const char*) {
  auto& output = *static_cast<PipeWireOutput*>(self);
  // The connection itself failed (the daemon ended): everything on it is gone.
  if (id == PW_ID_CORE && result == -EPIPE) output.BecomeLost();
  pw_thread_loop_signal(output.loop_, false);
}

void PipeWireOutput::OnStreamState(void* self, pw_stream_state, pw_stream_state state, const char*) {
  auto& output = *static_cast<PipeWireOutput*>(self);
  if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) output.BecomeLost();
  pw_thread_loop_signal(output.loop_, false);
}

void PipeWireOutput::OnProcess(void* self) { static_cast<PipeWireOutput*>(self)->Process(); }

void PipeWireOutput::Process() {
  if (!prioritySet_) {
    // Real-time scheduling, as the beat thread has, where the system grants it.
    os::RaiseCallingThreadToRealTime(os::kAudioRealTimePriority);
    prioritySet_ = true;
  }
  pw_buffer* buffer = pw_stream_dequeue_buffer(stream_);
  if (!buffer) return;
  spa_data& data = buffer->buffer->datas[0];
  pw_time time{};
  pw_stream_get_time_n(stream_, &time, sizeof time);
  graphRate_.store(time.rate.denom, std::memory_order_relaxed);
  auto frames = static_cast<int>(data.maxsize / kBytesPerFrame);
  if (buffer->requested > 0) frames = std::min(frames, static_cast<int>(buffer->requested));
  auto* samples = static_cast<std::int16_t*>(data.data);
  if (samples && frames > 0) {
    if (started_.load(std::memory_order_acquire)) {
      const GraphTime graphTime{time.now,    time.rate.num, time.rate.denom, time.delay,
                                time.queued, time.buffered, time.ticks};
      Fill(samples, frames, graphTime);
    } else {
      std::fill_n(samples, static_cast<std::size_t>(frames) * AudioOutput::kChannels, std::int16_t{0});
    }
  } else {
    frames = 0;
  }
  data.chunk->offset = 0;
  data.chunk->stride = kBytesPerFrame;
  data.chunk->size = static_cast<std::uint32_t>(frames * kBytesPerFrame);
  buffer->size = static_cast<std::uint64_t>(frames);
  pw_stream_queue_buffer(stream_, buffer);
}

void PipeWireOutput::Fill(std::int16_t* samples, int frames, const GraphTime& time) {
  const double heard = NextFrameHeard(time, rate_);
  const auto began = std::chrono::steady_clock::now();
  std::int64_t shift = clock_.Cycle(nextFrame_, heard, frames, time);
  if (shift > static_cast<std::int64_t>(kLongestSkipSeconds * rate_)) {
    source_.Restart(kLatencySeconds, rate_);
    nextFrame_ = 0;
    clock_.Reset();
    shift = clock_.Cycle(nextFrame_, heard, frames, time);
  }
  if (shift > 0) Skip(shift);
  const int silence = shift < 0 ? static_cast<int>(-shift) : 0;
  std::fill_n(samples, static_cast<std::size_t>(silence) * AudioOutput::kChannels, std::int16_t{0});
  source_.PlaceMessages(clock_, nextFrame_);
  source_.Read(nextFrame_, frames - silence, samples + static_cast<std::ptrdiff_t>(silence) * AudioOutput::kChannels);
  nextFrame_ += frames - silence;
  source_.Forget(nextFrame_);
  if (observer_) observer_(samples, frames, AudioOutput::kChannels, rate_, began);
  if (clock_.Settled()) placed_.store(true, std::memory_order_release);
}

void PipeWireOutput::Skip(std::int64_t frames) {
  // What was due in the frames skipped is not made up: their messages come late, and are
  // dropped while the stream settles.
  while (frames > 0) {
    const auto block = static_cast<int>(std::min<std::int64_t>(frames, kSkipBlockFrames));
    source_.Read(nextFrame_, block, scratch_.data());
    nextFrame_ += block;
    frames -= block;
    source_.Forget(nextFrame_);
  }
}

}  // namespace synth
