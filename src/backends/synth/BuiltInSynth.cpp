#include "backends/synth/BuiltInSynth.h"

#include <SDL2/SDL.h>
#include <alsa/asoundlib.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

#include "backends/common/QuietAlsa.h"
#include "backends/synth/AudioClock.h"
#include "backends/synth/MessageQueue.h"
#include "backends/synth/SampleAccurateRenderer.h"
#include "backends/synth/SoundFontSearch.h"
#include "backends/synth/Synthesizer.h"
#include "os/Identity.h"
#include "os/MidiBackend.h"
#include "os/RealTimePriorities.h"

namespace synth {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kSampleRate = 48000;
constexpr int kBufferFrames = 480;  // 10 ms
constexpr int kChannels = 2;
// Room for every message of several seconds of beats should the audio thread stall.
constexpr std::size_t kQueueCapacity = 1024;

double Seconds(SteadyClock::time_point moment) {
  return std::chrono::duration<double>(moment.time_since_epoch()).count();
}

struct TimedMessage {
  double arrival;  // seconds on the steady clock
  backends::ShortMessage message;
};

std::mutex settingsMutex;
std::string soundFontFolder = kSystemSoundFontFolder;
BufferObserver bufferObserver;

std::atomic<bool> mapperOpen{false};
std::atomic<std::uint64_t> lateMessages{0};
std::atomic<double> messageLatency{0};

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

  static void AudioCallback(void* self, Uint8* stream, int length);
  void Fill(std::int16_t* samples, int frames);

  bool holdsMapper_ = true;  // made only by an open that found the mapper free
  SDL_AudioDeviceID device_ = 0;
  bool audioStarted_ = false;  // this open initialised SDL's audio subsystem
  int sampleRate_ = 0;
  double latency_ = 0;
  std::unique_ptr<Synthesizer> synthesizer_;
  std::unique_ptr<SampleAccurateRenderer> renderer_;
  std::unique_ptr<AudioClock> clock_;
  bool priorityRaised_ = false;  // audio thread only
  BufferObserver observer_;
  // Senders take turns here; the audio thread never does.
  std::mutex sendMutex_;
  MessageQueue<TimedMessage, kQueueCapacity> queue_;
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

  snd_lib_error_set_handler(&backends::IgnoreAlsaError);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    snd_lib_error_set_handler(nullptr);
    Complain("the built-in synthesizer found no audio output (%s).", SDL_GetError());
    return {MMSYSERR_NOTENABLED, nullptr};
  }
  synth->audioStarted_ = true;
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, os::ApplicationName().c_str());
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Beat");
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kChannels;
  wanted.samples = kBufferFrames;
  wanted.callback = &BuiltInSynth::AudioCallback;
  wanted.userdata = synth.get();
  SDL_AudioSpec obtained{};
  // The device starts paused: the callback runs only once everything below is in place.
  synth->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                                       SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  snd_lib_error_set_handler(nullptr);
  if (synth->device_ == 0) {
    Complain("the built-in synthesizer found no audio output (%s).", SDL_GetError());
    return {MMSYSERR_NOTENABLED, nullptr};
  }
  synth->sampleRate_ = obtained.freq;
  if (obtained.freq != kSampleRate) {
    // The device plays at a rate of its own: rendering at that rate spares a conversion.
    synth->synthesizer_ = Synthesizer::Create(soundFont, obtained.freq);
    if (!synth->synthesizer_) {
      Complain("the built-in synthesizer could not load the soundfont %s.", soundFont.c_str());
      return {MMSYSERR_NODRIVER, nullptr};
    }
  }
  synth->renderer_ = std::make_unique<SampleAccurateRenderer>(*synth->synthesizer_);
  synth->clock_ = std::make_unique<AudioClock>(obtained.freq);
  // A message that arrives just after a callback still lands after the buffer that callback
  // filled, with a buffer's length to spare for the callbacks' wander.
  const double bufferSeconds = static_cast<double>(obtained.samples) / obtained.freq;
  synth->latency_ = 2 * bufferSeconds + 0.005;
  messageLatency = synth->latency_;
  lateMessages = 0;
  SDL_PauseAudioDevice(synth->device_, 0);
  return {MMSYSERR_NOERROR, std::move(synth)};
}

MMRESULT BuiltInSynth::Send(DWORD packed) {
  const auto message = backends::DecodeShortMessage(packed);
  if (!message) return MMSYSERR_INVALPARAM;
  std::lock_guard lock(sendMutex_);
  // Stamped under the lock, so that the queue's moments never decrease.
  const TimedMessage item{Seconds(SteadyClock::now()), *message};
  return queue_.Push(item) ? MMSYSERR_NOERROR : MIDIERR_NOTREADY;
}

MMRESULT BuiltInSynth::Close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // returns once the callback has run for the last time
    device_ = 0;
  }
  if (audioStarted_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted_ = false;
  }
  renderer_.reset();
  synthesizer_.reset();
  if (holdsMapper_) {
    holdsMapper_ = false;
    mapperOpen = false;
  }
  return MMSYSERR_NOERROR;
}

void BuiltInSynth::AudioCallback(void* self, Uint8* stream, int length) {
  static_cast<BuiltInSynth*>(self)->Fill(reinterpret_cast<std::int16_t*>(stream),
                                         length / static_cast<int>(kChannels * sizeof(std::int16_t)));
}

void BuiltInSynth::Fill(std::int16_t* samples, int frames) {
  const SteadyClock::time_point began = SteadyClock::now();
  if (!priorityRaised_) {
    // Real-time scheduling, as the beat thread has, where the system grants it: a callback
    // that waits behind other programs sounds its notes late.
    sched_param param{};
    param.sched_priority = os::kAudioRealTimePriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    priorityRaised_ = true;
  }
  clock_->StartBuffer(Seconds(began), frames);
  QueuedMessages messages(queue_, *clock_, latency_);
  renderer_->Render(samples, frames, messages);
  lateMessages.store(renderer_->LateMessages(), std::memory_order_relaxed);
  if (observer_) observer_(samples, frames, kChannels, sampleRate_, began);
}

}  // namespace

void SetSoundFontFolder(std::string folder) {
  std::lock_guard lock(settingsMutex);
  soundFontFolder = folder.empty() ? kSystemSoundFontFolder : std::move(folder);
}

void SetBufferObserver(BufferObserver observer) {
  std::lock_guard lock(settingsMutex);
  bufferObserver = std::move(observer);
}

std::uint64_t LateMessages() { return lateMessages.load(std::memory_order_relaxed); }

double MessageLatency() { return messageLatency.load(std::memory_order_relaxed); }

}  // namespace synth

namespace os::midi_backend {

MidiOpenResult OpenMapper() { return synth::BuiltInSynth::Open(); }

}  // namespace os::midi_backend
