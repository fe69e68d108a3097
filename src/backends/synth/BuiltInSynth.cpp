#include "backends/synth/BuiltInSynth.h"

#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

#include "backends/synth/AudioClock.h"
#include "backends/synth/AudioOutput.h"
#include "backends/synth/MessageQueue.h"
#include "backends/synth/SampleAccurateRenderer.h"
#include "backends/synth/SoundFontSearch.h"
#include "backends/synth/Synthesizer.h"
#include "os/ApplicationIdentity.h"
#include "os/MidiBackend.h"

namespace synth {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kSampleRate = 48000;
constexpr int kChannels = 2;
// Room for every message of several seconds of beats should the audio thread stall.
constexpr std::size_t kQueueCapacity = 1024;
// A note-on this late is no longer the beat it was sent for: it is dropped, not played.
constexpr double kStaleSeconds = 0.1;
// Beyond the buffer's length, what a message's latency keeps for the callbacks' wander and
// for the synthesizer's block that may be rendered ahead.
constexpr double kLatencyMargin = 0.002;
// A message that still came late raises the latency by its lateness and this, up to a limit.
constexpr double kLatencyStep = 0.001;
constexpr double kLargestLatency = 0.25;

double Seconds(SteadyClock::time_point moment) {
  return std::chrono::duration<double>(moment.time_since_epoch()).count();
}

struct TimedMessage {
  double arrival;  // seconds on the steady clock
  backends::ShortMessage message;
};

bool IsNoteOff(const backends::ShortMessage& message) {
  return message.Kind() == 0x80 || (message.Kind() == 0x90 && message.Data2() == 0);
}

Instrumentation& instrumentation = TheInstrumentation();
std::mutex& settingsMutex = instrumentation.mutex;
std::string& soundFontFolder = instrumentation.soundFontFolder;
BufferObserver& bufferObserver = instrumentation.bufferObserver;

std::atomic<bool> mapperOpen{false};
std::atomic<std::uint64_t>& lateMessages = instrumentation.lateMessages;
std::atomic<std::uint64_t>& droppedMessages = instrumentation.droppedMessages;
std::atomic<double>& messageLatency = instrumentation.messageLatency;

void Complain(const char* format, ...) {
  std::fprintf(stderr, "%s: ", os::ApplicationName().c_str());
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputs(" The beat goes on without sound.\n", stderr);
}

class BuiltInSynth final : public os::MidiConnection {
 public:
  static os::MidiOpenResult Open();
  ~BuiltInSynth() override { Close(); }

  MMRESULT Send(DWORD packed) override;
  MMRESULT Close() override;

 private:
  // The queue's messages, at the frames the clock gives for their moments.
  class QueuedMessages final : public MessageSource {
   public:
    QueuedMessages(MessageQueue<TimedMessage, kQueueCapacity>& queue, const AudioClock& clock,
                   double latency)
        : queue_(queue), clock_(clock), latency_(latency) {}
    const ScheduledMessage* Next() override {
      const TimedMessage* item = queue_.Front();
      if (!item) return nullptr;
      next_ = {std::llround(clock_.FrameAt(item->arrival + latency_)), item->message};
      return &next_;
    }
    void Consume() override { queue_.Pop(); }

   private:
    MessageQueue<TimedMessage, kQueueCapacity>& queue_;
    const AudioClock& clock_;
    const double latency_;
    ScheduledMessage next_{};
  };

  void Fill(std::int16_t* samples, int frames);
  void ApplyRefusedNoteOffs();

  bool holdsMapper_ = true;  // made only by an open that found the mapper free
  int sampleRate_ = 0;
  // The audio thread's alone once the output runs.
  double latency_ = 0;
  std::unique_ptr<Synthesizer> synthesizer_;
  std::unique_ptr<SampleAccurateRenderer> renderer_;
  std::unique_ptr<AudioClock> clock_;
  std::uint64_t lateSeen_ = 0;
  BufferObserver observer_;
  std::unique_ptr<AudioOutput> output_;
  // Senders take turns here; the audio thread never does.
  std::mutex sendMutex_;
  MessageQueue<TimedMessage, kQueueCapacity> queue_;
  // Note-offs that found the queue full: the audio thread applies them once it has caught
  // up, so that no note is left sounding.
  std::array<std::atomic<bool>, 16 * 128> refusedNoteOffs_{};
  std::atomic<bool> anyRefusedNoteOff_{false};
};

os::MidiOpenResult BuiltInSynth::Open() {
  if (mapperOpen.exchange(true)) return {MMSYSERR_ALLOCATED, nullptr};
  std::unique_ptr<BuiltInSynth> synth(new BuiltInSynth());
  std::string folder;
  {
    std::lock_guard lock(settingsMutex);
    folder = soundFontFolder;
    synth->observer_ = bufferObserver;
  }

  const std::string soundFont = FindSoundFont(folder);
  if (soundFont.empty()) {
    Complain("the built-in synthesizer found no General MIDI soundfont in %s "
             "(the package timgm6mb-soundfont provides one).", folder.c_str());
    return {MMSYSERR_NODRIVER, nullptr};
  }

  // Loaded before the device opens, so that the device never waits on it.
  synth->synthesizer_ = Synthesizer::Create(soundFont, kSampleRate);
  if (!synth->synthesizer_) {
    Complain("the built-in synthesizer could not load the soundfont %s.", soundFont.c_str());
    return {MMSYSERR_NODRIVER, nullptr};
  }

  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, os::ApplicationName().c_str());
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Beat");
  BuiltInSynth* self = synth.get();
  std::string problem;
  synth->output_ = AudioOutput::Open(
      kSampleRate, [self](std::int16_t* samples, int frames) { self->Fill(samples, frames); }, problem);
  if (!synth->output_) {
    Complain("the built-in synthesizer found no audio output (%s).", problem.c_str());
    return {MMSYSERR_NOTENABLED, nullptr};
  }
  const AudioOutput::Format format = synth->output_->format();
  synth->sampleRate_ = format.sampleRate;
  if (format.sampleRate != kSampleRate) {
    // The device plays at a rate of its own: rendering at that rate spares a conversion.
    synth->synthesizer_ = Synthesizer::Create(soundFont, format.sampleRate);
    if (!synth->synthesizer_) {
      Complain("the built-in synthesizer could not load the soundfont %s.", soundFont.c_str());
      return {MMSYSERR_NODRIVER, nullptr};
    }
  }
  synth->renderer_ = std::make_unique<SampleAccurateRenderer>(
      *synth->synthesizer_, std::llround(kStaleSeconds * format.sampleRate));
  synth->clock_ = std::make_unique<AudioClock>(format.sampleRate);
  // A message sent just after a callback began still lands after the buffer that callback
  // fills: its latency is the longest buffer's length and a little.
  synth->latency_ = static_cast<double>(format.bufferFrames + synth->synthesizer_->BlockFrames()) / format.sampleRate +
                    kLatencyMargin;
  messageLatency = synth->latency_;
  lateMessages = 0;
  droppedMessages = 0;
  synth->output_->Start();
  return {MMSYSERR_NOERROR, std::move(synth)};
}

MMRESULT BuiltInSynth::Send(DWORD packed) {
  const auto message = backends::DecodeShortMessage(packed);
  if (!message) return MMSYSERR_INVALPARAM;
  std::lock_guard lock(sendMutex_);
  // Stamped under the lock, so that the queue's moments never decrease.
  const TimedMessage item{Seconds(SteadyClock::now()), *message};
  if (queue_.Push(item)) return MMSYSERR_NOERROR;
  if (!IsNoteOff(*message)) return MIDIERR_NOTREADY;
  refusedNoteOffs_[message->Channel() * 128u + message->Data1()].store(true, std::memory_order_relaxed);
  anyRefusedNoteOff_.store(true, std::memory_order_release);
  return MMSYSERR_NOERROR;
}

MMRESULT BuiltInSynth::Close() {
  output_.reset();  // returns once the callback has run for the last time
  renderer_.reset();
  synthesizer_.reset();
  if (holdsMapper_) {
    holdsMapper_ = false;
    mapperOpen = false;
  }
  return MMSYSERR_NOERROR;
}

void BuiltInSynth::Fill(std::int16_t* samples, int frames) {
  const SteadyClock::time_point began = SteadyClock::now();
  clock_->StartBuffer(Seconds(began), frames);
  QueuedMessages messages(queue_, *clock_, latency_);
  renderer_->Render(samples, frames, messages);
  if (renderer_->LateMessages() != lateSeen_) {
    lateSeen_ = renderer_->LateMessages();
    // Once the stream runs steadily, a late message means the callbacks come earlier than the
    // latency allows for: keep more. While it starts, or after a stall, messages are late
    // because the stream was not there for them.
    const double lateness = static_cast<double>(renderer_->LastLateness()) / sampleRate_;
    if (clock_->Settled() && lateness <= kStaleSeconds)
      latency_ = std::min(latency_ + lateness + kLatencyStep, kLargestLatency);
    lateMessages.store(lateSeen_, std::memory_order_relaxed);
    droppedMessages.store(renderer_->DroppedMessages(), std::memory_order_relaxed);
    messageLatency.store(latency_, std::memory_order_relaxed);
  }
  if (anyRefusedNoteOff_.load(std::memory_order_acquire) && !queue_.Front()) ApplyRefusedNoteOffs();
  if (observer_) observer_(samples, frames, kChannels, sampleRate_, began);
}

void BuiltInSynth::ApplyRefusedNoteOffs() {
  anyRefusedNoteOff_.store(false, std::memory_order_relaxed);
  for (std::size_t i = 0; i < refusedNoteOffs_.size(); ++i) {
    if (!refusedNoteOffs_[i].exchange(false, std::memory_order_relaxed)) continue;
    const auto channel = static_cast<BYTE>(i / 128), note = static_cast<BYTE>(i % 128);
    if (const auto noteOff = backends::DecodeShortMessage(0x80u | channel | note << 8)) synthesizer_->Apply(*noteOff);
  }
}

}  // namespace

Instrumentation& TheInstrumentation() {
  static Instrumentation instrumentation;
  return instrumentation;
}

os::MidiOpenResult OpenBuiltInSynth() { return BuiltInSynth::Open(); }

}  // namespace synth
