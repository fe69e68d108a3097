// SPDX-License-Identifier: GPL-3.0-or-later
// How steady the subdivided beat is as heard: the real pendulix executable at tempo 250 with
// four clicks a beat (16.67 clicks a second, 60 ms apart), through a private PulseAudio and a
// private PipeWire at 48 kHz, recorded from the server's output. Prints `name: value unit`.
//
//   subdivision_bench [PENDULIX] [SECONDS]   (this build's executable, 40 s)
//
// At 60 ms apart a click still rings when the next begins, so no click can be timed by the first
// sample after silence, nor, the clicks being of three notes and two loudnesses on each other's
// tails, by a threshold. But every bar sounds the same: each click is placed against the click
// at its own place in a bar near the start, by where their waveforms match best, to a fraction of
// a frame. How far it lies from where the exact grid puts it is what a listener hears as jitter.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "AudioRecording.h"
#include "ProcessStats.h"
#include "RecordedRun.h"

namespace {

using namespace std::chrono_literals;

constexpr int kTempo = 250;
constexpr int kSubdivision = 4;
constexpr int kBeats = 4;
constexpr double kPartMs = 60000.0 / kTempo / kSubdivision;
constexpr int kPartsPerBar = kBeats * kSubdivision;
// Two windows of the same click, where it should be, are alike to within the recording's noise.
constexpr double kSameClick = 0.9;

struct Match {
  double shift;  // frames, to a fraction by the parabola through the best three
  double likeness;
};

// Where the `frames` frames from `at`, shifted by up to `reach` frames, best match those from
// `reference`: their normalised correlation over both channels.
Match BestMatch(const pendulix_tools::Recording& recording, std::size_t reference, std::size_t at, std::size_t frames,
                int reach) {
  const auto likeness = [&](int shift) {
    double product = 0, first = 0, second = 0;
    const std::size_t from = at + static_cast<std::size_t>(shift);
    for (std::size_t i = 0; i < frames * 2; ++i) {
      const double a = recording.samples[reference * 2 + i], b = recording.samples[from * 2 + i];
      product += a * b;
      first += a * a;
      second += b * b;
    }
    return first > 0 && second > 0 ? product / std::sqrt(first * second) : 0.0;
  };
  int best = -reach;
  std::vector<double> values;
  for (int shift = -reach; shift <= reach; ++shift) {
    values.push_back(likeness(shift));
    if (values.back() > values[static_cast<std::size_t>(best + reach)]) best = shift;
  }
  const auto index = static_cast<std::size_t>(best + reach);
  double fraction = 0;
  if (index > 0 && index + 1 < values.size()) {
    const double left = values[index - 1], middle = values[index], right = values[index + 1];
    const double curve = left - 2 * middle + right;
    if (curve < 0) fraction = 0.5 * (left - right) / curve;
  }
  return {best + fraction, values[index]};
}

bool Measure(const std::string& executable, const e2e::SoundStack& stack, std::chrono::seconds span) {
  bench::RecordedRun run(executable, "heard.raw", stack);
  if (!run.Start(kTempo, "[PRACTICE]\nSubdivision=" + std::to_string(kSubdivision) + "\n",
                 "Pendulix — " + std::to_string(kSubdivision) + " per beat"))
    return false;
  const auto before = bench::SampleProcess(run.app.Process().Pid());
  std::this_thread::sleep_for(span);
  const auto after = bench::SampleProcess(run.app.Process().Pid());
  run.End();
  const auto recording =
      pendulix_tools::ReadRawRecording(run.RecordingPath(), run.server.SampleRate(), e2e::SoundServer::kChannels);
  // The beats, loud and a beat apart, found where they first cross two fifths of the peak: the
  // second bar's first is the grid's origin (the first beat settles), and that bar the reference.
  const std::vector<double> beats =
      pendulix_tools::FindOnsets(recording, 0.4, recording.FramesIn(0.002), recording.FramesIn(0.2));
  const double partFrames = kPartMs * recording.sampleRate / 1000;
  if (beats.size() < 4 * kBeats) {
    std::fprintf(stderr, "%s: only %zu beats heard\n", stack.Name().c_str(), beats.size());
    return false;
  }
  const double origin = beats[kBeats];
  const auto window = recording.FramesIn(0.004), lead = recording.FramesIn(0.0005);
  const int reach = static_cast<int>(recording.FramesIn(0.002));
  // The clicks up to the last beat heard, a bar short of it: the program's end may cut a bar.
  const auto parts = static_cast<long>((beats.back() - origin) / partFrames) - kPartsPerBar;
  std::vector<double> jitter;
  long unlike = 0;
  double last = 0;
  for (long part = kPartsPerBar; part < parts; ++part) {
    const auto reference =
        static_cast<std::size_t>(std::llround(origin + static_cast<double>(part % kPartsPerBar) * partFrames)) - lead;
    const auto expected = static_cast<std::size_t>(std::llround(origin + static_cast<double>(part) * partFrames)) - lead;
    const Match match = BestMatch(recording, reference, expected, window, reach);
    // Not the click of its place: missing, or another sound where it should be.
    if (match.likeness < kSameClick) {
      ++unlike;
      continue;
    }
    last = recording.Milliseconds(match.shift);
    jitter.push_back(std::abs(last));
  }
  if (jitter.empty()) {
    std::fprintf(stderr, "%s: no click like the reference bar's\n", stack.Name().c_str());
    return false;
  }
  const std::string name = "t" + std::to_string(kTempo) + "x" + std::to_string(kSubdivision) + "." + stack.Name();
  std::printf("%s.clicks_compared: %zu count\n", name.c_str(), jitter.size());
  std::printf("%s.clicks_unlike_their_place: %ld count\n", name.c_str(), unlike);
  std::printf("%s.heard_jitter_p99_ms: %.3f ms\n", name.c_str(), pendulix_tools::Percentile(jitter, 0.99));
  std::printf("%s.heard_jitter_max_ms: %.3f ms\n", name.c_str(), *std::max_element(jitter.begin(), jitter.end()));
  // The last click's distance from the grid: what the clicks drifted over the run.
  std::printf("%s.heard_drift_ms: %.3f ms\n", name.c_str(), last);
  std::printf("%s.process_cpu_s_per_minute: %.3f s\n", name.c_str(), bench::CpuSecondsPerMinute(before, after));
  std::printf("%s.process_wakeups_per_second: %.1f 1/s\n", name.c_str(), bench::WakeupsPerSecond(before, after));
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string executable = argc > 1 ? argv[1] : PENDULIX_EXECUTABLE;
  const auto span = std::chrono::seconds(argc > 2 ? std::atoi(argv[2]) : 40);
  bool measured = true;
  for (const e2e::SoundStack stack : {e2e::SoundStack{e2e::SoundServerKind::PulseAudio, 48000},
                                      e2e::SoundStack{e2e::SoundServerKind::PipeWire, 48000}})
    measured = Measure(executable, stack, span) && measured;
  return measured ? 0 : 1;
}
