// SPDX-License-Identifier: GPL-3.0-or-later
// What a user hears of the real pendulix executable, and what it costs: a minute at tempo 120
// with the window shown, played through a sound server of its own (a private PulseAudio) and
// recorded from the server's output, on an Xvfb of its own. For comparison, on the same server
// and desktop, the cost of a minute of a simple audio-stream metronome from Debian (the peer),
// when it is installed. Prints `name: value unit` lines.
//
//   heard_bench [PENDULIX] [SECONDS]   (the executable of this build, 60 s, by default)
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AudioRecording.h"
#include "ProcessStats.h"
#include "RecordedRun.h"

namespace {

using namespace std::chrono_literals;
using e2e::SoundServer;

constexpr auto kPatience = 10s;
constexpr auto kSettle = 3s;
constexpr int kTempo = 120;
constexpr int kRate = SoundServer::kSampleRate;

struct Cost {
  double cpuSecondsPerMinute = 0;
  double wakeupsPerSecond = 0;
  double residentMegabytes = 0;
};

Cost Measure(pid_t pid, std::chrono::seconds span) {
  const auto before = bench::SampleProcess(pid);
  std::this_thread::sleep_for(span);
  const auto after = bench::SampleProcess(pid);
  return {bench::CpuSecondsPerMinute(before, after), bench::WakeupsPerSecond(before, after),
          bench::ResidentMegabytes(pid)};
}

struct Heard {
  std::vector<double> intervals;  // ms
  int bursts = 0;
};

Heard Listen(const std::string& path, std::size_t fromFrame, std::size_t toFrame) {
  auto recording = pendulix_tools::ReadRawRecording(path, kRate, SoundServer::kChannels);
  // Where each note begins: its first sample after the silence between beats. A threshold
  // crossing would measure the notes' attacks as well, and the accent reaches a third of the
  // peak almost a millisecond sooner after its start than the other beats do.
  Heard heard;
  std::vector<std::size_t> clicks;
  for (const auto& sound : pendulix_tools::FindSounds(recording, 0, kRate / 20)) {
    if (sound.onset < fromFrame) continue;
    if (sound.onset > toFrame) {
      // The recording goes on while the program ends: the next beat is no burst after the last.
      recording.samples.resize(sound.onset * static_cast<std::size_t>(recording.channels));
      break;
    }
    if (!clicks.empty()) heard.intervals.push_back(static_cast<double>(sound.onset - clicks.back()) * 1000 / kRate);
    clicks.push_back(sound.onset);
  }
  heard.bursts = pendulix_tools::CountBursts(recording, clicks, kRate / 50);
  return heard;
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double value : values) sum += value;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

std::vector<double> DeviationsFromMedian(const std::vector<double>& values) {
  const double median = pendulix_tools::Percentile(values, 0.5);
  std::vector<double> deviations;
  for (double value : values) deviations.push_back(std::abs(value - median));
  return deviations;
}

// The peer on the same desktop and server: its own home with its settings, started, set
// beating with its Start key, measured, and ended.
std::optional<Cost> MeasurePeer(const e2e::XvfbDesktop& desktop, const SoundServer& server, std::chrono::seconds span) {
  if (std::system("command -v gtick >/dev/null 2>&1") != 0) return std::nullopt;
  TempFolder home;
  WriteFile(home.Path(".gtickrc"),
            "SampleFilename = <default>\nSoundDevice = <pulseaudio>\nSpeed = " + std::to_string(kTempo) +
                "\nVolume = 100\nMeter = 4\nAccents = 1000\nVisualTick = 0\n");
  auto environment = desktop.Environment();
  for (const auto& [name, value] : server.Environment()) environment[name] = value;
  environment["HOME"] = home.Path();
  e2e::ChildProcess peer({"gtick"}, environment, home.Path("out"), home.Path("err"));
  const auto end = std::chrono::steady_clock::now() + kPatience;
  std::string window;
  while (window.empty() && std::chrono::steady_clock::now() < end) {
    window = desktop.Xdotool({"search", "--onlyvisible", "--name", "GTick"});
    if (!window.empty()) window = window.substr(0, window.find('\n'));
    std::this_thread::sleep_for(200ms);
  }
  if (window.empty()) return std::nullopt;
  desktop.Xdotool({"windowfocus", "--sync", window, "key", "ctrl+s"});
  std::this_thread::sleep_for(kSettle);
  const Cost cost = Measure(peer.Pid(), span);
  peer.Signal(SIGTERM);
  peer.WaitForExit(kPatience);
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string executable = argc > 1 ? argv[1] : PENDULIX_EXECUTABLE;
  const auto span = std::chrono::seconds(argc > 2 ? std::atoi(argv[2]) : 60);
  bench::RecordedRun run(executable, "heard.raw");
  if (!run.Start(kTempo)) return 1;
  const std::size_t fromFrame = run.RecordedFrames();
  const Cost cost = Measure(run.app.Process().Pid(), span);
  const std::size_t toFrame = run.RecordedFrames();
  run.End();
  const Heard heard = Listen(run.RecordingPath(), fromFrame, toFrame);
  const auto deviations = DeviationsFromMedian(heard.intervals);

  std::printf("heard_intervals: %zu count\n", heard.intervals.size());
  std::printf("heard_interval_mean_ms: %.3f ms\n", Mean(heard.intervals));
  std::printf("heard_interval_jitter_p99_ms: %.3f ms\n", pendulix_tools::Percentile(deviations, 0.99));
  std::printf("heard_interval_max_dev_ms: %.3f ms\n", deviations.empty() ? 0 : *std::max_element(deviations.begin(), deviations.end()));
  std::printf("heard_bursts: %d count\n", heard.bursts);
  std::printf("process_cpu_s_per_minute: %.3f s\n", cost.cpuSecondsPerMinute);
  std::printf("process_wakeups_per_second: %.1f 1/s\n", cost.wakeupsPerSecond);
  std::printf("rss_mb: %.1f MB\n", cost.residentMegabytes);

  if (const auto peer = MeasurePeer(run.desktop, run.server, span)) {
    std::printf("peer_cpu_s_per_minute: %.3f s\n", peer->cpuSecondsPerMinute);
    std::printf("peer_rss_mb: %.1f MB\n", peer->residentMegabytes);
    std::printf("cpu_ratio_to_peer: %.2f ratio\n", cost.cpuSecondsPerMinute / peer->cpuSecondsPerMinute);
  } else {
    std::fprintf(stderr, "the peer (gtick) is not installed or did not start: no comparison\n");
  }
  return 0;
}
