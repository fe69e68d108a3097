// SPDX-License-Identifier: GPL-3.0-or-later
// How steady the subdivided beat is as heard: the real pendulix executable at tempo 250 with
// four clicks a beat (16.67 clicks a second, 60 ms apart), through a private PulseAudio and a
// private PipeWire at 48 kHz, recorded from the server's output. Prints `name: value unit`.
//
//   subdivision_bench [PENDULIX] [SECONDS]   (this build's executable, 40 s)
//
// At 60 ms apart a click still rings when the next begins, so no click can be timed by the first
// sample after silence: each is timed where it first crosses a fifth of the loudest click's peak.
// Where that crossing lies in a sound differs from note to note (the accent, the other beats,
// the hi-hat) and with the tail of the click before, but not from bar to bar: each click is
// compared with the clicks at its own place in the bar, which is what a listener hears as jitter.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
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
  std::vector<double> onsets = pendulix_tools::FindOnsets(recording, 0.2, recording.FramesIn(0.003), recording.FramesIn(0.03));
  // The first and the last may be cut by the recording's ends, and the first beats settle.
  if (onsets.size() < 4 * kPartsPerBar) {
    std::fprintf(stderr, "%s: only %zu clicks heard\n", stack.Name().c_str(), onsets.size());
    return false;
  }
  onsets.erase(onsets.begin(), onsets.begin() + kPartsPerBar);
  onsets.pop_back();

  // Each click's distance from the grid through the first, and the clicks counted on it.
  std::map<int, std::vector<double>> errorsAtPlace;
  std::vector<std::pair<long, double>> placed;
  long missing = 0, extra = 0, lastPart = -1;
  for (double onset : onsets) {
    const double at = recording.Milliseconds(onset - onsets.front());
    const long part = std::lround(at / kPartMs);
    if (part == lastPart) ++extra;
    if (part > lastPart + 1) missing += part - lastPart - 1;
    lastPart = part;
    placed.emplace_back(part, at - static_cast<double>(part) * kPartMs);
    errorsAtPlace[static_cast<int>(part % kPartsPerBar)].push_back(at - static_cast<double>(part) * kPartMs);
  }
  std::map<int, double> offsetAtPlace;
  for (auto& [place, errors] : errorsAtPlace) offsetAtPlace[place] = pendulix_tools::Percentile(errors, 0.5);
  std::vector<double> jitter, subIntervals;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const auto [part, error] = placed[i];
    jitter.push_back(std::abs(error - offsetAtPlace[static_cast<int>(part % kPartsPerBar)]));
    // Between two hi-hats of one beat: the same note, with a hi-hat's tail before each.
    if (i > 0 && placed[i - 1].first == part - 1 && part % kSubdivision >= 2)
      subIntervals.push_back(std::abs(error - placed[i - 1].second));
  }
  double spread = 0;
  for (const auto& [place, offset] : offsetAtPlace) spread = std::max(spread, std::abs(offset - offsetAtPlace[0]));
  const std::string name = "t" + std::to_string(kTempo) + "x" + std::to_string(kSubdivision) + "." + stack.Name();
  const double lastAt = placed.back().second + static_cast<double>(placed.back().first) * kPartMs;
  std::printf("%s.clicks: %zu count\n", name.c_str(), placed.size());
  std::printf("%s.missing_clicks: %ld count\n", name.c_str(), missing);
  std::printf("%s.extra_clicks: %ld count\n", name.c_str(), extra);
  std::printf("%s.click_interval_mean_ms: %.4f ms\n", name.c_str(), lastAt / static_cast<double>(placed.back().first));
  std::printf("%s.heard_jitter_p99_ms: %.3f ms\n", name.c_str(), pendulix_tools::Percentile(jitter, 0.99));
  std::printf("%s.heard_jitter_max_ms: %.3f ms\n", name.c_str(), *std::max_element(jitter.begin(), jitter.end()));
  std::printf("%s.hihat_interval_dev_p99_ms: %.3f ms\n", name.c_str(), pendulix_tools::Percentile(subIntervals, 0.99));
  std::printf("%s.place_offset_spread_ms: %.3f ms\n", name.c_str(), spread);
  // How far the last click is from where the grid through the first puts it, each at its place.
  const auto [lastPartCounted, lastError] = placed.back();
  std::printf("%s.drift_ms: %.3f ms\n", name.c_str(),
              lastError - offsetAtPlace[static_cast<int>(lastPartCounted % kPartsPerBar)] + offsetAtPlace[0]);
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
