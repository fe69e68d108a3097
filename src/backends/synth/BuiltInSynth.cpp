// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/BuiltInSynth.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

#include "backends/common/Waker.h"
#include "backends/synth/AudioOutput.h"
#include "backends/synth/MessageQueue.h"
#include "backends/synth/PhraseRenderer.h"
#include "backends/synth/SoundFontSearch.h"
#include "backends/synth/StreamSource.h"
#include "backends/synth/Synthesizer.h"
#include "os/ApplicationIdentity.h"
#include "os/MidiBackend.h"

namespace synth {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Room for every message of several seconds of beats should the audio thread stall.
constexpr std::size_t kQueueCapacity = 1024;
// A note-on that reaches the stream this long after it could have been placed is no longer the
// beat it was sent for (audio held up for a while): it is dropped, not played.
constexpr double kStaleSeconds = 0.1;
// While a stream starts (the first, or one opened anew after the output was lost), a note-on
// that can no longer sound at its moment belongs to the silence before: it is dropped rather
// than heard off its beat by more than this.
constexpr double kOffBeatSeconds = 0.001;
// A message that still came late raises the latency by its lateness and this, by no more than
// kLargestRaise in all. Lateness beyond that is not the wander of a wake-up but a moment the
// sender knew had passed (a beat made due by a faster tempo), and raises nothing.
constexpr double kLatencyStep = 0.001;
constexpr double kLargestRaise = 0.035;
// Audio already rendered is rendered again for a message that lands in it from a silent moment
// up to this far back.
constexpr double kLongestReplaySeconds = 2.0;
// The first look for an audio output is waited for this long, so that the first beats are heard.
constexpr auto kFirstLookPatience = std::chrono::milliseconds(500);

double Seconds(SteadyClock::time_point moment) {
  return std::chrono::duration<double>(moment.time_since_epoch()).count();
}

struct TimedMessage {
  double arrival;  // seconds on the steady clock
  double due;      // likewise: the moment it should sound, plus the output's latency
  backends::ShortMessage message;
};

bool IsNoteOn(const backends::ShortMessage& message) { return message.Kind() == 0x90 && message.Data2() > 0; }
bool IsNoteOff(const backends::ShortMessage& message) { return message.Kind() == 0x80 || (message.Kind() == 0x90 && message.Data2() == 0); }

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

class BuiltInSynth final : public os::MidiConnection, private StreamSource {
 public:
  static os::MidiOpenResult Open();
  ~BuiltInSynth() override { Close(); }

  os::MMRESULT Send(os::DWORD packed) override;
  os::MMRESULT SendAt(os::DWORD packed, std::int64_t dueInMicroseconds) override;
  std::uint64_t LatencyMicroseconds() const override { return latencyMicroseconds_.load(std::memory_order_relaxed); }
  os::MMRESULT Close() override;

 private:
  os::MMRESULT Queue(os::DWORD packed, double dueIn);

  // The stream the output plays, on the audio thread.
  void Restart(double latency, int sampleRate) override;
  // The synthesizer and its renderer at `sampleRate`; false, with the ones there were kept,
  // when FluidSynth cannot be set up for it.
  bool MakeSynthesizer(int sampleRate);
  Change PlaceMessages(const FrameClock& clock, std::int64_t earliest) override;
  // Takes in the change that placing a message made, if any.
  void Widen(Change& change, std::int64_t changedFrom) const;
  void Read(std::int64_t from, int frames, std::int16_t* interleaved) override;
  void Forget(std::int64_t frame) override;
  void PlaceRefusedNoteOffs(std::int64_t earliest, Change& change);
  // The latency as senders read it, and as the tests and benchmarks do.
  void PublishLatency();

  bool holdsMapper_ = true;  // made only by an open that found the mapper free
  std::string soundFont_;
  int sampleRate_ = AudioOutput::kSampleRate;
  std::unique_ptr<Synthesizer> synthesizer_;
  // Renders alone a note that lands where the stream cannot be rendered again.
  std::unique_ptr<Synthesizer> soloist_;
  std::unique_ptr<PhraseRenderer> renderer_;
  // The audio thread's alone once the output runs.
  double latency_ = 0;
  double largestLatency_ = 0;
  std::uint64_t late_ = 0;
  std::uint64_t dropped_ = 0;
  std::atomic<std::uint64_t> latencyMicroseconds_{0};
  std::unique_ptr<AudioOutput> output_;
  // Woken by senders for a message; it lives as long as a send may.
  backends::Waker waker_;
  // Senders take turns here; the audio thread never does.
  std::mutex sendMutex_;
  MessageQueue<TimedMessage, kQueueCapacity> queue_;
  // Note-offs that found the queue full: the audio thread places them once it has caught up,
  // so that no note is left sounding.
  std::array<std::atomic<bool>, 16 * 128> refusedNoteOffs_{};
  std::atomic<bool> anyRefusedNoteOff_{false};
};

os::MidiOpenResult BuiltInSynth::Open() {
  if (mapperOpen.exchange(true)) return {os::midi_result::kAllocated, nullptr};
  std::unique_ptr<BuiltInSynth> synth(new BuiltInSynth());
  std::string folder;
  BufferObserver observer;
  {
    std::lock_guard lock(settingsMutex);
    folder = soundFontFolder;
    observer = bufferObserver;
  }

  const std::string soundFont = FindSoundFont(folder);
  if (soundFont.empty()) {
    Complain("the built-in synthesizer found no General MIDI soundfont in %s "
             "(the package timgm6mb-soundfont provides one).", folder.c_str());
    return {os::midi_result::kNoDriver, nullptr};
  }
  // Loaded before the output opens, so that the output never waits on it: at the rate of most
  // sinks. A stream at another rate has it made again, from samples FluidSynth keeps.
  synth->soundFont_ = soundFont;
  if (!synth->MakeSynthesizer(AudioOutput::kSampleRate)) {
    Complain("the built-in synthesizer could not load the soundfont %s.", soundFont.c_str());
    return {os::midi_result::kNoDriver, nullptr};
  }
  lateMessages = 0;
  droppedMessages = 0;
  synth->output_ = std::make_unique<AudioOutput>(static_cast<StreamSource&>(*synth), std::move(observer), synth->waker_);
  synth->output_->WaitForFirstLook(kFirstLookPatience);
  return {os::midi_result::kNoError, std::move(synth)};
}

os::MMRESULT BuiltInSynth::Send(os::DWORD packed) { return Queue(packed, 0); }

os::MMRESULT BuiltInSynth::SendAt(os::DWORD packed, std::int64_t dueInMicroseconds) {
  return Queue(packed, static_cast<double>(dueInMicroseconds) * 1e-6);
}

os::MMRESULT BuiltInSynth::Queue(os::DWORD packed, double dueIn) {
  const auto message = backends::DecodeShortMessage(packed);
  if (!message) return os::midi_result::kInvalidParameter;
  {
    std::lock_guard lock(sendMutex_);
    const double now = Seconds(SteadyClock::now());
    if (!queue_.Push({now, now + dueIn, *message})) {
      if (!IsNoteOff(*message)) return os::midi_result::kNotReady;
      refusedNoteOffs_[message->Channel() * 128u + message->Data1()].store(true, std::memory_order_relaxed);
      anyRefusedNoteOff_.store(true, std::memory_order_release);
    }
  }
  // A note-off of a drum has nothing left to stop: it waits for the output's next look.
  if (!IsNoteOff(*message)) waker_.Wake();
  return os::midi_result::kNoError;
}

os::MMRESULT BuiltInSynth::Close() {
  output_.reset();  // returns once the stream is read no more
  renderer_.reset();
  synthesizer_.reset();
  soloist_.reset();
  if (holdsMapper_) {
    holdsMapper_ = false;
    mapperOpen = false;
  }
  return os::midi_result::kNoError;
}

bool BuiltInSynth::MakeSynthesizer(int sampleRate) {
  auto synthesizer = Synthesizer::Create(soundFont_, sampleRate);
  if (!synthesizer) return false;
  // Without a soloist, such a note sounds after what has been rendered.
  auto soloist = Synthesizer::Create(soundFont_, sampleRate);
  renderer_.reset();
  synthesizer_ = std::move(synthesizer);
  soloist_ = std::move(soloist);
  renderer_ = std::make_unique<PhraseRenderer>(*synthesizer_, std::llround(kLongestReplaySeconds * sampleRate),
                                               soloist_.get());
  sampleRate_ = sampleRate;
  return true;
}

void BuiltInSynth::Restart(double latency, int sampleRate) {
  // A stream at a rate the synthesizer does not render at would be heard off pitch and tempo.
  if (sampleRate != sampleRate_ && !MakeSynthesizer(sampleRate))
    std::fprintf(stderr, "%s: the built-in synthesizer could not render at %d Hz.\n", os::ApplicationName().c_str(),
                 sampleRate);
  renderer_->Restart();
  // FluidSynth renders ahead by up to one of its blocks.
  latency_ = latency + static_cast<double>(synthesizer_->BlockFrames()) / sampleRate_;
  largestLatency_ = latency_ + kLargestRaise;
  PublishLatency();
}

void BuiltInSynth::PublishLatency() {
  messageLatency.store(latency_, std::memory_order_relaxed);
  latencyMicroseconds_.store(static_cast<std::uint64_t>(std::llround(latency_ * 1e6)), std::memory_order_relaxed);
}

StreamSource::Change BuiltInSynth::PlaceMessages(const FrameClock& clock, std::int64_t earliest) {
  Change changed;
  while (const TimedMessage* item = queue_.Front()) {
    auto frame = std::llround(clock.FrameAt(item->due + latency_));
    if (frame < earliest) {
      const double lateness = static_cast<double>(earliest - frame) / sampleRate_;
      const double sinceArrival =
          static_cast<double>(earliest) / sampleRate_ - clock.FrameAt(item->arrival + latency_) / sampleRate_;
      frame = earliest;
      // A note-off does not wake the output: it is taken at the next look, where it can only
      // shorten a note that still rings, and is never late.
      if (IsNoteOff(item->message)) {
        // Taken as it comes.
      } else if (IsNoteOn(item->message) &&
                 (sinceArrival > kStaleSeconds || (!clock.Settled() && lateness > kOffBeatSeconds))) {
        ++dropped_;
        queue_.Pop();
        continue;
      } else {
        ++late_;
        // Once the stream runs steadily, a message late by the wander of a wake-up means the
        // latency is too short for this machine: keep more.
        if (clock.Settled() && item->arrival - item->due < kLargestRaise)
          latency_ = std::min(latency_ + lateness + kLatencyStep, largestLatency_);
      }
    }
    Widen(changed, renderer_->Place(frame, item->message));
    queue_.Pop();
  }
  if (anyRefusedNoteOff_.load(std::memory_order_acquire)) PlaceRefusedNoteOffs(earliest, changed);
  lateMessages.store(late_, std::memory_order_relaxed);
  droppedMessages.store(dropped_, std::memory_order_relaxed);
  PublishLatency();
  return changed;
}

void BuiltInSynth::PlaceRefusedNoteOffs(std::int64_t earliest, Change& change) {
  anyRefusedNoteOff_.store(false, std::memory_order_relaxed);
  for (std::size_t i = 0; i < refusedNoteOffs_.size(); ++i) {
    if (!refusedNoteOffs_[i].exchange(false, std::memory_order_relaxed)) continue;
    const auto channel = static_cast<os::BYTE>(i / 128), note = static_cast<os::BYTE>(i % 128);
    if (const auto noteOff = backends::DecodeShortMessage(0x80u | channel | note << 8))
      Widen(change, renderer_->Place(earliest, *noteOff));
  }
}

void BuiltInSynth::Widen(Change& change, std::int64_t changedFrom) const {
  if (changedFrom == kUnchanged) return;
  change.from = std::min(change.from, changedFrom);
  change.until = std::max(change.until, renderer_->ChangeEnd());
}

void BuiltInSynth::Read(std::int64_t from, int frames, std::int16_t* interleaved) {
  renderer_->Read(from, frames, interleaved);
}

void BuiltInSynth::Forget(std::int64_t frame) { renderer_->Forget(frame); }

}  // namespace

Instrumentation& TheInstrumentation() {
  static Instrumentation instrumentation;
  return instrumentation;
}

os::MidiOpenResult OpenBuiltInSynth() { return BuiltInSynth::Open(); }

}  // namespace synth
