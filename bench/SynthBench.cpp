// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the built-in synthesizer, heard through SDL's disk audio driver paced like a sound
// card: how evenly evenly sent notes sound, what it costs, and how soon it first clicks; and
// what loading its soundfont takes, in time and memory.
// Prints `name: value unit` lines.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AudioRecording.h"
#include "DiskAudioRecorder.h"
#include "backends/synth/testing/SynthTesting.h"
#include "backends/synth/SoundFontSearch.h"
#include "backends/synth/Synthesizer.h"
#include "os/Midi.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kBeats = 121;  // 120 intervals
constexpr auto kBeatInterval = 240ms;  // tempo 250, the fastest the program plays
constexpr auto kNoteLength = 130ms;
constexpr auto kSettle = 2500ms;  // the audio clock's loop narrows over its first 2 s
constexpr const char* kLoadOnly = "load";  // the argument that has the program measure the load alone

constexpr DWORD NoteOn(BYTE note) { return 0x7F0099u | note << 8; }
constexpr DWORD NoteOff(BYTE note) { return 0x000089u | note << 8; }

double Milliseconds(SteadyClock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double CpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// Resident memory from /proc/self/statm, to the page.
double ResidentPagesMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Creating the synthesizer from the system's soundfont, first thing in the process. The memory
// it adds includes FluidSynth's own start-up.
int PrintLoadFigures() {
  const std::string soundFont = synth::FindSoundFont(synth::kSystemSoundFontFolder);
  const double before = ResidentPagesMegabytes();
  const auto started = SteadyClock::now();
  const auto synthesizer = synth::Synthesizer::Create(soundFont, 48000);
  const double loadMs = Milliseconds(SteadyClock::now() - started);
  const double growthMb = ResidentPagesMegabytes() - before;
  if (!synthesizer) {
    std::fprintf(stderr, "the soundfont %s did not load\n", soundFont.c_str());
    return 1;
  }
  std::printf("synth_load_ms: %.1f ms\n", loadMs);
  std::printf("synth_load_rss_growth_mb: %.1f MB\n", growthMb);
  return 0;
}

// The load figures come from a fresh run of this program, as a program that starts sees them,
// and what the load leaves behind in the allocator weighs on no other figure.
bool RelayLoadFigures() {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return false;
  FILE* child = popen(("'" + std::string(self) + "' " + kLoadOnly).c_str(), "r");
  if (!child) return false;
  char line[256];
  while (std::fgets(line, sizeof line, child)) std::fputs(line, stdout);
  return pclose(child) == 0;
}

// The spread of intervals around their median: the p99 of |interval - median|.
double JitterP99(const std::vector<double>& intervals) {
  const double median = pendulix_tools::Percentile(intervals, 0.5);
  std::vector<double> deviations;
  for (double interval : intervals) deviations.push_back(std::abs(interval - median));
  return pendulix_tools::Percentile(deviations, 0.99);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == kLoadOnly) return PrintLoadFigures();
  if (!RelayLoadFigures()) return 1;

  // The sender runs as the beat thread does, at the highest priority the system grants.
  sched_param param{};
  param.sched_priority = 10;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

  const std::string path = "/dev/shm/pendulix-synth-bench-" + std::to_string(getpid()) + ".raw";
  std::vector<SteadyClock::time_point> sent;
  double openMs = 0, cpuMs = 0, rssMb = 0;
  SteadyClock::time_point openCalled;
  std::vector<std::optional<std::size_t>> beatSounds;  // onset frame of each beat, if heard apart
  int sampleRate = 48000;
  double longestCallbackLateness = 0;
  double renderingMs = 0;  // the whole session, start-up click included
  double startupMs = 0;
  {
    pendulix_tests::DiskAudioRecorder recorder(path);
    HMIDIOUT synth;
    openCalled = SteadyClock::now();
    if (midiOutOpen(&synth, MIDI_MAPPER, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
      std::fprintf(stderr, "the built-in synthesizer did not open\n");
      return 1;
    }
    openMs = Milliseconds(SteadyClock::now() - openCalled);
    midiOutShortMsg(synth, NoteOn(37));
    std::this_thread::sleep_for(kNoteLength);
    midiOutShortMsg(synth, NoteOff(37));

    const auto start = openCalled + kSettle;
    std::this_thread::sleep_until(start);
    const double cpuBefore = CpuMilliseconds();
    for (int beat = 0; beat < kBeats; ++beat) {
      const BYTE note = beat % 4 == 0 ? 37 : 33;
      std::this_thread::sleep_until(start + beat * kBeatInterval);
      sent.push_back(SteadyClock::now());
      midiOutShortMsg(synth, NoteOn(note));
      std::this_thread::sleep_until(start + beat * kBeatInterval + kNoteLength);
      midiOutShortMsg(synth, NoteOff(note));
    }
    std::this_thread::sleep_until(start + kBeats * kBeatInterval);
    cpuMs = CpuMilliseconds() - cpuBefore;
    rssMb = ResidentMegabytes();
    midiOutClose(synth);

    const auto recording = recorder.Read();
    const auto sounds = pendulix_tools::FindSounds(recording, 0, recording.sampleRate / 20);
    std::vector<SteadyClock::time_point> sounded;
    for (const auto& sound : sounds) sounded.push_back(recorder.MomentOf(sound.onset));
    if (sounds.empty()) {
      std::fprintf(stderr, "the recording is silent\n");
      return 1;
    }
    startupMs = Milliseconds(sounded[0] - openCalled);
    // Each beat's sound lies one latency after its send; a beat whose send the machine held
    // up for long can run into the one before and go unheard as a sound of its own.
    const double latency = synth::MessageLatency() * 1000;
    for (const auto& moment : sent) {
      const SteadyClock::time_point* match = nullptr;
      for (const auto& candidate : sounded) {
        if (std::abs(Milliseconds(candidate - moment) - latency) < 10) match = &candidate;
      }
      beatSounds.push_back(match ? std::optional(sounds[match - sounded.data()].onset) : std::nullopt);
    }
    sampleRate = recording.sampleRate;
    longestCallbackLateness = Milliseconds(recorder.LongestLateness());
    renderingMs = Milliseconds(recorder.Rendering());
  }
  std::filesystem::remove(path);

  // The figure asks for evenly sent notes; the machine sometimes holds a send up, even at the
  // highest priority. Intervals whose two sends were both on time count for it.
  constexpr double kOnTimeMs = 0.25;
  std::vector<double> sendIntervals, evenlySentIntervals, allIntervals, synthErrors;
  int unheard = 0;
  for (std::size_t i = 1; i < sent.size(); ++i) {
    const double sendInterval = Milliseconds(sent[i] - sent[i - 1]);
    sendIntervals.push_back(sendInterval);
    if (!beatSounds[i] || !beatSounds[i - 1]) {
      ++unheard;
      continue;
    }
    const double interval = (*beatSounds[i] - *beatSounds[i - 1]) * 1000.0 / sampleRate;
    allIntervals.push_back(interval);
    synthErrors.push_back(std::abs(interval - sendInterval));
    if (std::abs(sendInterval - Milliseconds(kBeatInterval)) < kOnTimeMs) evenlySentIntervals.push_back(interval);
  }
  const double audioMinutes = kBeats * std::chrono::duration<double>(kBeatInterval).count() / 60;

  std::printf("audio_onset_jitter_p99_ms: %.3f ms\n", JitterP99(evenlySentIntervals));
  std::printf("evenly_sent_intervals: %zu count\n", evenlySentIntervals.size());
  std::printf("audio_onset_jitter_p99_ms_all_sends: %.3f ms\n", JitterP99(allIntervals));
  std::printf("send_jitter_p99_ms: %.3f ms\n", JitterP99(sendIntervals));
  std::printf("onset_interval_minus_send_interval_p99_ms: %.3f ms\n",
              pendulix_tools::Percentile(synthErrors, 0.99));
  std::printf("intervals_not_heard_apart: %d count\n", unheard);
  std::printf("audio_callback_late_max_ms: %.1f ms\n", longestCallbackLateness);
  std::printf("synth_late_messages: %llu count\n", static_cast<unsigned long long>(synth::LateMessages()));
  std::printf("synth_cpu_ms_per_minute: %.1f ms\n", cpuMs / audioMinutes);
  const double sessionMinutes = audioMinutes + std::chrono::duration<double>(kSettle).count() / 60;
  std::printf("synth_callback_ms_per_minute: %.1f ms\n", renderingMs / sessionMinutes);
  std::printf("synth_startup_to_first_click_ms: %.1f ms\n", startupMs);
  std::printf("synth_open_ms: %.1f ms\n", openMs);
  std::printf("synth_latency_ms: %.1f ms\n", synth::MessageLatency() * 1000);
  std::printf("rss_mb_with_synth: %.1f MB\n", rssMb);
  return 0;
}
