// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/PulseAudioOutput.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>

#include "os/ApplicationIdentity.h"
#include "os/RealTimePriorities.h"

namespace synth {
namespace {

constexpr int kBytesPerFrame = AudioOutput::kChannels * static_cast<int>(sizeof(std::int16_t));
// How far ahead of what is heard the stream is kept written, at the least, and how often the
// audio thread looks at it while nothing arrives. It writes whole blocks (kLargestWrite): the
// server's word that it is done with each one wakes the audio thread, so the fewer the better.
constexpr double kAheadSeconds = 0.9;
constexpr double kServiceSeconds = 0.6;
// The server's own latency, asked for: what it holds beyond this is ours to write over.
constexpr double kServerLatencySeconds = 0.01;
// The server asks for more every time it has played this much: rarely, as nothing is asked
// for (the stream is kept ahead by the clock), and each request wakes the audio thread.
constexpr double kRequestSeconds = 1.0;
// The most the server is asked to hold; well beyond what is written ahead.
constexpr double kLargestHeldSeconds = 4.0;
// A message sounds this long after its moment, unless it comes later than that allows; it is
// then placed as soon as the stream can take it, and the latency grows (see BuiltInSynth).
constexpr double kLatencySeconds = 0.025;
// Beyond the server's reach, what the placing of a message keeps for the write to get there.
constexpr double kReachMarginSeconds = 0.003;
// Reports of where the stream is heard, once the line through them has settled: about one a
// second (the server's clock and ours part by parts per million).
constexpr double kTimingSeconds = 0.9;
// While the line through them settles, in the stream's first seconds, they are asked for more
// often, and messages are kept further from what the server may have read.
constexpr double kSettlingTimingSeconds = 0.05;
constexpr double kPlacingTimingSeconds = 0.002;
constexpr double kSettlingReachSeconds = 0.01;
// The first report is waited for this long as the stream starts, so that the first beat finds
// the stream placed in time.
constexpr auto kFirstReportPatience = std::chrono::milliseconds(500);
// A server that neither answers nor refuses is given up after this long; the wait is looked
// at this often, so that the end of the program is not held up by it.
constexpr auto kConnectTimeout = std::chrono::seconds(3);
constexpr pa_usec_t kTickMicroseconds = 50'000;
constexpr auto kTickPeriod = std::chrono::microseconds(kTickMicroseconds);
// The server takes each write as a block of shared memory, and says when it is done with it,
// which wakes the audio thread: a few large blocks, then. This one fills a slot of its pool.
constexpr std::int64_t kLargestWrite = 16000;
// The graph cycles a server that reads in whole cycles may run in, in frames.
constexpr std::int64_t kSmallestGraphCycle = 64;
constexpr std::int64_t kLargestGraphCycle = 8192;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The steady-clock moment of a server timestamp, which is on the system's wall clock.
double SteadyMomentOf(const struct timeval& wall) {
  const auto realNow = std::chrono::system_clock::now().time_since_epoch();
  const double steadyNow = SteadySeconds();
  const double realSeconds = std::chrono::duration<double>(realNow).count();
  const double wallSeconds = static_cast<double>(wall.tv_sec) + static_cast<double>(wall.tv_usec) * 1e-6;
  return steadyNow - (realSeconds - wallSeconds);
}

}  // namespace

std::uint32_t PulseAudioOutput::Bytes(double seconds) const {
  return static_cast<std::uint32_t>(std::llround(seconds * rate_)) * kBytesPerFrame;
}

std::unique_ptr<AudioDevice> PulseAudioOutput::Open(StreamSource& source, backends::Waker& waker, LossNotice lossNotice,
                                                    const std::atomic<bool>& stop, std::string& problem,
                                                    bool& serverThere) {
  std::unique_ptr<PulseAudioOutput> output(new PulseAudioOutput(source, waker, std::move(lossNotice)));
  serverThere = false;
  if (!output->Connect(stop, problem, serverThere)) return nullptr;
  serverThere = true;
  if (!output->ConnectStream(stop, problem)) return nullptr;
  return output;
}

PulseAudioOutput::~PulseAudioOutput() {
  // Once the loop has stopped, no callback runs any more.
  if (loop_) pa_threaded_mainloop_stop(loop_);
  if (stream_) {
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }
  if (context_) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  // Frees the events made on the loop too.
  if (loop_) pa_threaded_mainloop_free(loop_);
}

bool PulseAudioOutput::Connect(const std::atomic<bool>& stop, std::string& problem, bool& serverThere) {
  loop_ = pa_threaded_mainloop_new();
  if (!loop_) {
    problem = "the sound server's client library could not start";
    return false;
  }
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), os::ApplicationName().c_str());
  if (!context_) {
    problem = "the sound server's client library could not start";
    return false;
  }
  pa_context_set_state_callback(context_, &OnContextState, this);
  // Never starts a server of its own: the desktop's, or none.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    problem = std::string("no sound server answered: ") + pa_strerror(pa_context_errno(context_));
    return false;
  }
  if (pa_threaded_mainloop_start(loop_) < 0 || !LoopThreadRuns(stop)) {
    problem = "the sound server's client library could not start its thread";
    return false;
  }
  pa_threaded_mainloop_lock(loop_);
  const bool ready = WaitFor([this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; },
                             [this] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); }, stop);
  const int error = pa_context_errno(context_);
  const bool answered = PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
  pa_threaded_mainloop_unlock(loop_);
  if (ready) return true;
  if (answered) {
    // Still trying: a server is there, but does not answer.
    serverThere = true;
    problem = "the sound server does not answer";
  } else {
    serverThere = error != PA_ERR_CONNECTIONREFUSED && error != PA_ERR_INVALIDSERVER && error != PA_ERR_NOENTITY;
    problem = std::string("no sound server answered: ") + pa_strerror(error);
  }
  return false;
}

int PulseAudioOutput::DefaultSinkRate(const std::atomic<bool>& stop) {
  struct Asked {
    pa_threaded_mainloop* loop;
    bool answered = false;
    int rate = 0;
  } asked{loop_};
  const auto answer = [](pa_context*, const pa_sink_info* info, int eol, void* self) {
    auto& asked = *static_cast<Asked*>(self);
    if (info && info->sample_spec.rate > 0) asked.rate = static_cast<int>(info->sample_spec.rate);
    if (eol != 0 || info) asked.answered = true;
    pa_threaded_mainloop_signal(asked.loop, 0);
  };
  pa_operation* request = pa_context_get_sink_info_by_name(context_, "@DEFAULT_SINK@", answer, &asked);
  if (!request) return 0;
  WaitFor([&] { return asked.answered; }, [this] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); },
          stop);
  // Not answered in time: the answer must not come to an `asked` that is gone.
  if (!asked.answered) pa_operation_cancel(request);
  pa_operation_unref(request);
  return asked.rate;
}

bool PulseAudioOutput::ConnectStream(const std::atomic<bool>& stop, std::string& problem) {
  pa_threaded_mainloop_lock(loop_);
  // At the sink's own rate: the server then plays the stream as it is written. Through its
  // resampler, a stream's reported position strays from what is heard as parts of the stream
  // are written anew.
  const int sinkRate = DefaultSinkRate(stop);
  if (sinkRate >= kLowestRate && sinkRate <= kHighestRate) rate_ = sinkRate;
  timeline_ = StreamTimeline(rate_);
  const pa_sample_spec sampleFormat{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(rate_), AudioOutput::kChannels};
  stream_ = pa_stream_new(context_, "Beat", &sampleFormat, nullptr);
  bool ready = false;
  if (stream_) {
    pa_stream_set_state_callback(stream_, &OnStreamState, this);
    pa_stream_set_moved_callback(stream_, &OnMoved, this);
    pa_stream_set_suspended_callback(stream_, &OnMoved, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = Bytes(kLargestHeldSeconds);
    // With ADJUST_LATENCY the server's own latency is half of what the target length leaves
    // beyond two requests.
    attributes.tlength = Bytes(2 * kRequestSeconds + 2 * kServerLatencySeconds);
    attributes.minreq = Bytes(kRequestSeconds);
    // Plays from the start and never stops for want of data: every frame keeps its moment.
    attributes.prebuf = 0;
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
    if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) == 0) {
      ready = WaitFor([this] { return pa_stream_get_state(stream_) == PA_STREAM_READY; },
                      [this] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)); }, stop);
    }
  }
  if (!ready) problem = std::string("the sound server refused the stream: ") + pa_strerror(pa_context_errno(context_));
  pa_threaded_mainloop_unlock(loop_);
  return ready;
}

bool PulseAudioOutput::LoopThreadRuns(const std::atomic<bool>& stop) {
  // The library takes a thread that the system refused (a limit on processes) for one that
  // runs: nothing would then ever wake a wait on the loop. A call made on the loop's thread
  // says it is there.
  struct Sign {
    std::mutex mutex;
    std::condition_variable given;
    bool runs = false;
  };
  auto sign = std::make_shared<Sign>();
  // The loop's own reference, should the sign come after this wait has given up.
  auto* held = new std::shared_ptr<Sign>(sign);
  pa_threaded_mainloop_lock(loop_);
  pa_threaded_mainloop_once_unlocked(
      loop_,
      [](pa_threaded_mainloop*, void* self) {
        std::unique_ptr<std::shared_ptr<Sign>> sign(static_cast<std::shared_ptr<Sign>*>(self));
        std::lock_guard lock((*sign)->mutex);
        (*sign)->runs = true;
        (*sign)->given.notify_all();
      },
      held);
  pa_threaded_mainloop_unlock(loop_);
  std::unique_lock lock(sign->mutex);
  const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
  while (!sign->runs && !stop && std::chrono::steady_clock::now() < deadline) sign->given.wait_for(lock, kTickPeriod);
  if (sign->runs) return true;
  // A loop without its thread can be neither stopped nor freed: the library would wait for a
  // thread that never was. It is left as it is, with the connection it holds.
  loop_ = nullptr;
  context_ = nullptr;
  return false;
}

template <class Ready, class Failed>
bool PulseAudioOutput::WaitFor(Ready ready, Failed failed, const std::atomic<bool>& stop) {
  // A server that has stopped answering wakes nobody: a tick of the loop's own looks at the
  // deadline and at the end of the program.
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  pa_time_event* tick = pa_context_rttime_new(context_, pa_rtclock_now() + kTickMicroseconds, &OnTick, this);
  const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
  bool done = false;
  while (!(done = ready())) {
    if (failed() || stop || std::chrono::steady_clock::now() >= deadline) break;
    pa_threaded_mainloop_wait(loop_);
  }
  if (tick) api->time_free(tick);
  return done;
}

void PulseAudioOutput::Start() {
  pa_threaded_mainloop_lock(loop_);
  source_.Restart(kLatencySeconds, rate_);
  Write(0, std::llround(kAheadSeconds * rate_));
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  // libpulse's loop waits on descriptors: the waker's is one.
  if (waker_.Usable())
    wakeEvent_ = api->io_new(api, static_cast<int>(waker_.Waitable()), PA_IO_EVENT_INPUT, &OnWake, this);
  serviceTimer_ = pa_context_rttime_new(context_, pa_rtclock_now() + kTickMicroseconds, &OnServiceTime, this);
  timingTimer_ = pa_context_rttime_new(context_, pa_rtclock_now() + kTickMicroseconds, &OnTimingTime, this);
  if (pa_operation* uncork = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(uncork);
  const auto end = std::chrono::steady_clock::now() + kFirstReportPatience;
  // One report after another, until they place the line.
  while ((!timeline_.Started() || timeline_.WarmingUp()) && !lost_ && std::chrono::steady_clock::now() < end) {
    if (!timingPending_) RequestTiming();
    // Woken by the report's arrival, or by the tick of the loop's own.
    pa_threaded_mainloop_wait(loop_);
  }
  pa_threaded_mainloop_unlock(loop_);
}

void PulseAudioOutput::Service() {
  if (!prioritySet_) {
    // Real-time scheduling, as the beat thread has, where the system grants it.
    os::RaiseCallingThreadToRealTime(os::kAudioRealTimePriority);
    prioritySet_ = true;
  }
  const double now = SteadySeconds();
  const bool settled = timeline_.Settled();
  if (!timeline_.Started() || timeline_.WarmingUp()) return;  // the first reports are on their way
  const double heard = timeline_.FrameAt(now);
  const double reach = kReachMarginSeconds + (settled ? 0 : kSettlingReachSeconds);
  const auto earliest =
      static_cast<std::int64_t>(std::ceil(heard + timeline_.Ahead(now) + serverLatencyFrames_ + reach * rate_));
  const StreamSource::Change changed = source_.PlaceMessages(timeline_, earliest);
  // While voices sound, a message may take effect up to half of FluidSynth's block before its
  // frame, still well within reach. Past the change (a click died away) the server holds what
  // it should already.
  const auto reachMargin = static_cast<std::int64_t>(kReachMarginSeconds * rate_);
  if (changed.from < writeEnd_) Write(std::max(changed.from, earliest - reachMargin), std::min(changed.until, writeEnd_));
  const auto target = static_cast<std::int64_t>(heard + kAheadSeconds * rate_);
  if (target > writeEnd_) {
    const std::int64_t blocks = (target - writeEnd_ + kLargestWrite - 1) / kLargestWrite;
    Write(writeEnd_, writeEnd_ + blocks * kLargestWrite);
  }
  source_.Forget(earliest - reachMargin);
}

void PulseAudioOutput::Write(std::int64_t from, std::int64_t to) {
  while (from < to) {
    const auto frames = static_cast<int>(std::min(to - from, kLargestWrite));
    buffer_.resize(static_cast<std::size_t>(frames) * AudioOutput::kChannels);
    source_.Read(from, frames, buffer_.data());
    // At its own place in the stream, over what the server may hold there already.
    if (pa_stream_write(stream_, buffer_.data(), buffer_.size() * sizeof(std::int16_t), nullptr,
                        from * kBytesPerFrame, PA_SEEK_ABSOLUTE) < 0) {
      return;
    }
    from += frames;
  }
  writeEnd_ = std::max(writeEnd_, to);
}

void PulseAudioOutput::RequestTiming() {
  timingPending_ = true;
  if (pa_operation* request = pa_stream_update_timing_info(stream_, &OnTiming, this)) {
    pa_operation_unref(request);
  } else {
    timingPending_ = false;
  }
}

void PulseAudioOutput::BecomeLost() {
  if (lost_.exchange(true, std::memory_order_relaxed)) return;
  if (lossNotice_) lossNotice_();
}

void PulseAudioOutput::OnContextState(pa_context* context, void* self) {
  auto& output = *static_cast<PulseAudioOutput*>(self);
  if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) output.BecomeLost();
  pa_threaded_mainloop_signal(output.loop_, 0);
}

void PulseAudioOutput::OnStreamState(pa_stream* stream, void* self) {
  auto& output = *static_cast<PulseAudioOutput*>(self);
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) output.BecomeLost();
  pa_threaded_mainloop_signal(output.loop_, 0);
}

void PulseAudioOutput::OnTick(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self) {
  auto& output = *static_cast<PulseAudioOutput*>(self);
  pa_threaded_mainloop_signal(output.loop_, 0);
  pa_context_rttime_restart(output.context_, event, pa_rtclock_now() + kTickMicroseconds);
  (void)api;
}

void PulseAudioOutput::OnServiceTime(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void* self) {
  auto& output = *static_cast<PulseAudioOutput*>(self);
  output.Service();
  pa_context_rttime_restart(output.context_, event,
                            pa_rtclock_now() + static_cast<pa_usec_t>(kServiceSeconds * 1e6));
}

void PulseAudioOutput::OnTimingTime(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  auto& output = *static_cast<PulseAudioOutput*>(self);
  if (!output.timingPending_) output.RequestTiming();
  output.ScheduleTiming();
}

void PulseAudioOutput::ScheduleTiming() {
  // At moments of their own, a little sooner or later each time: reports asked for at a
  // steady pace, or with the beats, could all fall at the same point of the server's graph
  // cycle, and all look behind by the same part of one.
  // One after another while they place the line (a stream that moved), but not while the
  // stream stands (a suspended sink), when they can place nothing.
  const double pace = timeline_.WarmingUp() && lastReportPlaying_ ? kPlacingTimingSeconds
                      : timeline_.Settled()                       ? kTimingSeconds
                                                                  : kSettlingTimingSeconds;
  const double next = pace * std::uniform_real_distribution<double>(0.5, 1.5)(random_);
  pa_context_rttime_restart(context_, timingTimer_, pa_rtclock_now() + static_cast<pa_usec_t>(next * 1e6));
}

void PulseAudioOutput::OnWake(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self) {
  auto& output = *static_cast<PulseAudioOutput*>(self);
  output.waker_.Clear();
  output.Service();
}

void PulseAudioOutput::OnMoved(pa_stream*, void* self) {
  auto& output = *static_cast<PulseAudioOutput*>(self);
  output.timeline_.Moved();
  output.readStep_ = 0;  // the new sink's graph may run in other cycles
  // Where it is heard now comes from reports asked for often again until they settle.
  if (output.timingTimer_) output.ScheduleTiming();
}

void PulseAudioOutput::OnTiming(pa_stream* stream, int success, void* self) {
  auto& output = *static_cast<PulseAudioOutput*>(self);
  output.timingPending_ = false;
  pa_threaded_mainloop_signal(output.loop_, 0);  // for a start that waits for the first report
  const pa_timing_info* info = success ? pa_stream_get_timing_info(stream) : nullptr;
  output.lastReportPlaying_ = info && info->playing;
  if (!info || info->read_index_corrupt || !info->playing) return;
  // The frame heard at the server's moment: the one it read last, less what it holds.
  output.serverLatencyFrames_ = static_cast<double>(info->sink_usec) * output.rate_ / 1e6;
  // PipeWire's PulseAudio service reads the stream a graph cycle at a time and reports no
  // latency of the sink: what it has read is heard during the cycle that follows. The cycle is
  // the step its read positions all fall on.
  const auto readFrames = static_cast<std::int64_t>(info->read_index / kBytesPerFrame);
  if (readFrames > 0) output.readStep_ = std::gcd(output.readStep_, readFrames);
  if (info->sink_usec == 0 && output.readStep_ >= kSmallestGraphCycle && output.readStep_ <= kLargestGraphCycle)
    output.serverLatencyFrames_ = static_cast<double>(output.readStep_);
  const double heard = static_cast<double>(info->read_index) / kBytesPerFrame - output.serverLatencyFrames_;
  output.timeline_.AddReport(SteadyMomentOf(info->timestamp), heard);
}

}  // namespace synth
