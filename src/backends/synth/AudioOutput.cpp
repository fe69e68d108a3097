#include "backends/synth/AudioOutput.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "backends/synth/PulseAudioOutput.h"
#include "backends/synth/SdlAudioOutput.h"
#include "os/ApplicationIdentity.h"
#include "os/RealTimePriorities.h"

namespace synth {
namespace {
constexpr auto kKeeperPeriod = std::chrono::seconds(1);
}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::Open(int sampleRate, Source source, std::string& problem) {
  // A driver that the user names is SDL's to open; otherwise the desktop's sound server, when
  // one answers. Naming PulseAudio asks for that server, and our own stream of it wakes a
  // tenth as often as SDL's driver, which cannot choose the size of the server's requests.
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (!driver || !*driver || std::string_view(driver) == "pulseaudio") {
    if (auto output = PulseAudioOutput::Open(sampleRate, source)) return output;
  }
  return SdlAudioOutput::Open(sampleRate, std::move(source), problem);
}

AudioOutput::~AudioOutput() = default;

void AudioOutput::Start() {
  StartDevice();
  keeper_.Start(kKeeperPeriod, [this] { Keep(); });
}

void AudioOutput::Fill(std::int16_t* samples, int frames) {
  if (audioThread_.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
    // Real-time scheduling, as the beat thread has, where the system grants it: a callback
    // that waits behind other programs sounds its notes late. An output opened anew has a
    // thread of its own.
    sched_param param{};
    param.sched_priority = os::kAudioRealTimePriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    audioThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  source_(samples, frames);
}

void AudioOutput::StopKeeping() { keeper_.Stop(); }

void AudioOutput::Keep() {
  if (!lost_) {
    if (!DeviceLost()) return;
    lost_ = true;
    std::fprintf(stderr,
                 "%s: the sound output was lost; the beat goes on, and the sound will be back once the output "
                 "can be opened again.\n",
                 os::ApplicationName().c_str());
    CloseDevice();
  }
  if (!ReopenDevice()) return;
  lost_ = false;
  std::fprintf(stderr, "%s: the sound output is back.\n", os::ApplicationName().c_str());
}

}  // namespace synth
