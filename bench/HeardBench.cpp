// SPDX-License-Identifier: GPL-3.0-or-later
// What a user hears of the real pendulix executable, and what it costs: a minute at each of
// tempi 120, 90 and 250 with the window shown, played through a sound server of its own (a
// private PulseAudio at 48 and at 44.1 kHz, and a private PipeWire) and recorded from the
// server's output, on an Xvfb of its own; how long
// after the green lamp lights on the screen each click is played. For comparison, on the same
// server and recorded the same way, a stream of clicks written straight through, each a whole
// number of periods from the first (the peer). Then, on each stack at tempo 120, how far the
// clicks move off their grid as the audio service restarts, the default output changes and a
// mixer moves the stream back. Prints `name: value unit` lines, each name after its tempo.
//
//   heard_bench [PENDULIX] [SECONDS] [TEMPO ...]   (this build's executable, 60 s, 120 90 250)
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AudioRecording.h"
#include "LampWatcher.h"
#include "ProcessStats.h"
#include "RecordedRun.h"
#include "TimedRecorder.h"
#include "SkinLayout.h"

namespace {

using namespace std::chrono_literals;
using e2e::SoundServer;
using Moment = std::chrono::steady_clock::time_point;

constexpr auto kPatience = 10s;
constexpr auto kSettle = 3s;
constexpr int kDefaultTempi[] = {120, 90, 250};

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
  std::vector<double> clicks;     // frames at which each click begins
  std::vector<double> intervals;  // ms
  int bursts = 0;
  int sampleRate = 0;  // the server's, which the clicks are counted in
};

Heard Listen(const pendulix_tools::Recording& recording) {
  // Where each click begins: its first sample after the silence between beats. A threshold
  // crossing would measure the notes' attacks as well, and the accent reaches a third of the
  // peak almost a millisecond sooner after its start than the other beats do.
  Heard heard;
  heard.sampleRate = recording.sampleRate;
  const std::vector<std::size_t> onsets = pendulix_tools::FindClicks(recording);
  heard.bursts = pendulix_tools::CountBursts(recording, onsets, recording.FramesIn(0.02));
  // The first and the last may be cut by the recording's ends.
  for (std::size_t index = 1; index + 1 < onsets.size(); ++index) {
    heard.clicks.push_back(static_cast<double>(onsets[index]));
    if (index > 1) heard.intervals.push_back(recording.Milliseconds(static_cast<double>(onsets[index] - onsets[index - 1])));
  }
  return heard;
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double value : values) sum += value;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

double Milliseconds(Moment::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

void PrintHeard(int tempo, const char* side, const Heard& heard) {
  const double period = 60000.0 / tempo;
  std::vector<double> deviations;
  for (double interval : heard.intervals) deviations.push_back(std::abs(interval - period));
  // How far the last click is from where the grid through the first puts it.
  const double drift = heard.clicks.size() < 2 ? 0
                       : (heard.clicks.back() - heard.clicks.front()) * 1000 / heard.sampleRate -
                             static_cast<double>(heard.intervals.size()) * period;
  std::printf("t%d.%s_heard_intervals: %zu count\n", tempo, side, heard.intervals.size());
  std::printf("t%d.%s_heard_interval_mean_ms: %.4f ms\n", tempo, side, Mean(heard.intervals));
  std::printf("t%d.%s_heard_interval_jitter_p99_ms: %.3f ms\n", tempo, side, pendulix_tools::Percentile(deviations, 0.99));
  std::printf("t%d.%s_heard_interval_max_dev_ms: %.3f ms\n", tempo, side,
              deviations.empty() ? 0 : *std::max_element(deviations.begin(), deviations.end()));
  std::printf("t%d.%s_heard_drift_ms: %.3f ms\n", tempo, side, drift);
  std::printf("t%d.%s_heard_bursts: %d count\n", tempo, side, heard.bursts);
}

void PrintCost(int tempo, const char* side, const Cost& cost) {
  std::printf("t%d.%s_process_cpu_s_per_minute: %.3f s\n", tempo, side, cost.cpuSecondsPerMinute);
  std::printf("t%d.%s_process_wakeups_per_second: %.1f 1/s\n", tempo, side, cost.wakeupsPerSecond);
  std::printf("t%d.%s_rss_mb: %.1f MB\n", tempo, side, cost.residentMegabytes);
}

// From each moment the green lamp lit to the click of that beat played by the server.
std::vector<double> LampToClick(const std::vector<Moment>& lit, const Heard& heard, const bench::TimedRecorder& recorder,
                                int tempo) {
  const auto period = std::chrono::duration<double, std::milli>(60000.0 / tempo);
  std::vector<double> delays;
  for (double click : heard.clicks) {
    const Moment played = recorder.MomentOf(click);
    // The last lighting before the click, within half a beat of it.
    auto after = std::upper_bound(lit.begin(), lit.end(), played);
    if (after == lit.begin()) continue;
    const Moment lighting = *std::prev(after);
    if (played - lighting < period / 2) delays.push_back(Milliseconds(played - lighting));
  }
  return delays;
}

// What one side of the comparison was heard to play and cost; the lamp for ours alone.
struct Measured {
  Heard heard;
  Cost cost;
  std::vector<double> lampToClick;
};

std::optional<Measured> MeasurePendulix(bench::RecordedRun& run, int tempo, std::chrono::seconds span) {
  if (!run.Start(tempo)) return std::nullopt;
  const auto window = run.app.WaitForWindow(kPatience);
  const auto server = run.server.Environment().at("PULSE_SERVER");
  bench::TimedRecorder recorder(server, "test.monitor", run.server.SampleRate(), SoundServer::kChannels);
  const auto litImage = e2e::SkinImage("GREEN_ON");
  const auto lamp = skin::kGreenLamp;
  bench::LampWatcher watcher(run.desktop.Display(), std::stoul(window.value_or("0")),
                             {lamp.left, lamp.top, lamp.width, lamp.height},
                             litImage.Pixel(litImage.width / 2, litImage.height / 2));
  if (!window || !recorder.Start() || !watcher.Start()) return std::nullopt;
  std::this_thread::sleep_for(1s);
  Measured measured;
  measured.cost = Measure(run.app.Process().Pid(), span);
  watcher.Stop();
  recorder.Stop();
  run.End();
  measured.heard = Listen(recorder.Recording());
  measured.lampToClick = LampToClick(watcher.LitMoments(), measured.heard, recorder, tempo);
  return measured;
}

// A WAV file of 16-bit stereo frames at `rate`: a click (a few milliseconds of a decaying
// tone) at the frame nearest each k x period, the first after a second of silence.
void WriteClickTrack(const std::string& path, int tempo, int rate, std::chrono::seconds span) {
  const double period = 60.0 * rate / tempo;
  const auto frames = static_cast<std::size_t>((span.count() + 2) * rate);
  std::vector<std::int16_t> samples(frames * SoundServer::kChannels, 0);
  const auto clickFrames = static_cast<std::size_t>(rate / 200);
  for (double at = rate; at + static_cast<double>(clickFrames) < static_cast<double>(frames); at += period) {
    const auto first = static_cast<std::size_t>(std::llround(at));
    for (std::size_t i = 0; i < clickFrames; ++i) {
      const double fade = 1.0 - static_cast<double>(i) / static_cast<double>(clickFrames);
      // Starts at full strength: its first frame is its onset.
      const auto value = static_cast<std::int16_t>(12000 * fade * std::cos(2 * M_PI * 1000.0 * static_cast<double>(i) / rate));
      for (int channel = 0; channel < SoundServer::kChannels; ++channel) samples[(first + i) * SoundServer::kChannels + channel] = value;
    }
  }
  const auto bytes = static_cast<std::uint32_t>(samples.size() * sizeof(std::int16_t));
  std::string header = "RIFF";
  const auto little = [&header](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) header.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  little(36 + bytes, 4);
  header += "WAVEfmt ";
  little(16, 4);
  little(1, 2);  // PCM
  little(SoundServer::kChannels, 2);
  little(static_cast<std::uint32_t>(rate), 4);
  little(static_cast<std::uint32_t>(rate * SoundServer::kChannels * 2), 4);
  little(SoundServer::kChannels * 2, 2);
  little(16, 2);
  header += "data";
  little(bytes, 4);
  WriteFile(path, header + std::string(reinterpret_cast<const char*>(samples.data()), bytes));
}

// The peer on the same server, recorded the same way: a stream written straight through, each
// click a whole number of the tempo's periods from the first (a file of them, played by
// paplay). What it is heard to do is what the server and the recording do to a stream that
// keeps its own count of frames: the floor below which no figure of ours can go.
std::optional<Measured> MeasurePeer(const SoundServer& server, int tempo, std::chrono::seconds span) {
  TempFolder folder;
  WriteClickTrack(folder.Path("clicks.wav"), tempo, server.SampleRate(), span);
  bench::TimedRecorder recorder(server.Environment().at("PULSE_SERVER"), "test.monitor", server.SampleRate(), SoundServer::kChannels);
  if (!recorder.Start()) return std::nullopt;
  std::this_thread::sleep_for(kSettle);
  e2e::ChildProcess peer({"paplay", folder.Path("clicks.wav")}, server.Environment(), folder.Path("out"),
                         folder.Path("err"));
  std::this_thread::sleep_for(1s);
  Measured measured;
  measured.cost = Measure(peer.Pid(), span);
  peer.WaitForExit(kPatience);
  recorder.Stop();
  measured.heard = Listen(recorder.Recording());
  return measured;
}

// Where a click's moment lies against the grid through `origin`: its distance from the
// nearest whole number of periods, in ms.
double OffTheGrid(Moment click, Moment origin, double periodMs) {
  const double apart = Milliseconds(click - origin);
  return apart - std::round(apart / periodMs) * periodMs;
}

// The largest distance from whole periods of an interval between two clicks of `heard`.
double LargestOffWholePeriods(const Heard& heard, double periodMs) {
  double largest = 0;
  for (std::size_t i = 1; i < heard.clicks.size(); ++i) {
    const double apart = (heard.clicks[i] - heard.clicks[i - 1]) * 1000 / heard.sampleRate;
    largest = std::max(largest, std::abs(apart - std::max(1.0, std::round(apart / periodMs)) * periodMs));
  }
  return largest;
}

// What a desktop does to a playing stream, at tempo 120: the audio service restarted, a new
// default output, the stream moved back by a mixer. Through a move the recorder of the sink
// left and come back to hears the clicks on either side: how far an interval across the move is
// from whole periods is exact, in the sink's frames. No recorder lives through a restart: the
// clicks after it are placed against the grid of those before by the recorders' moments
// (each recorder's own latency, as the server reports it, is in the figure).
bool MeasureEvents(const std::string& executable, const e2e::SoundStack& stack) {
  constexpr int kTempo = 120;
  constexpr double kPeriodMs = 60000.0 / kTempo;
  bench::RecordedRun run(executable, "", stack);
  if (!run.Start(kTempo)) return false;
  const auto address = run.server.Environment().at("PULSE_SERVER");
  const auto recorder = [&](const std::string& sink) {
    return std::make_unique<bench::TimedRecorder>(address, sink + ".monitor", run.server.SampleRate(),
                                                  SoundServer::kChannels);
  };
  auto before = recorder(SoundServer::kSink);
  if (!before->Start()) return false;
  std::this_thread::sleep_for(6s);
  before->Stop();
  // A second recorder with no event between: how far two recorders' moments disagree.
  auto control = recorder(SoundServer::kSink);
  if (!control->Start()) return false;
  std::this_thread::sleep_for(4s);
  control->Stop();
  const Heard first = Listen(before->Recording()), again = Listen(control->Recording());
  if (first.clicks.size() < 4 || again.clicks.size() < 4) {
    std::fprintf(stderr, "%s: too few clicks heard before the events\n", stack.Name().c_str());
    return false;
  }
  // The grid before the restart: through its clicks' moments, the median of their distances.
  std::vector<double> offsets;
  const Moment origin = before->MomentOf(first.clicks.front());
  for (double click : first.clicks) offsets.push_back(OffTheGrid(before->MomentOf(click), origin, kPeriodMs));
  const double gridOffset = pendulix_tools::Percentile(offsets, 0.5);
  const auto largestJump = [&](const bench::TimedRecorder& heardBy, const Heard& heard, Moment until) {
    double largest = 0;
    for (double click : heard.clicks)
      if (heardBy.MomentOf(click) < until)
        largest = std::max(largest, std::abs(OffTheGrid(heardBy.MomentOf(click), origin, kPeriodMs) - gridOffset));
    return largest;
  };
  // Events half a period after a click is heard: a change then falls between two clicks, not
  // into one, which would leave part of it to each sink.
  const auto betweenClicks = [&] {
    const double since = Milliseconds(std::chrono::steady_clock::now() - origin) - gridOffset;
    const double next = (std::floor(since / kPeriodMs) + 1.5) * kPeriodMs;
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(next - since));
  };
  if (!run.server.Restart() || !run.server.AddSink("other")) {
    std::fprintf(stderr, "%s: the server did not come back: %s\n", stack.Name().c_str(), run.server.Failure().c_str());
    return false;
  }
  auto after = recorder(SoundServer::kSink), onOther = recorder("other");
  if (!after->Start() || !onOther->Start()) return false;
  std::this_thread::sleep_for(7s);
  betweenClicks();
  const Moment moved = std::chrono::steady_clock::now();
  const bool followed = run.server.SetDefaultSink("other");
  std::this_thread::sleep_for(4s);
  betweenClicks();
  const bool movedBack = run.server.MoveStreamsOf(run.app.Process().Pid(), SoundServer::kSink);
  std::this_thread::sleep_for(4s);
  after->Stop();
  onOther->Stop();
  run.End();
  if (!followed || !movedBack) {
    std::fprintf(stderr, "%s: the stream could not be moved: %s\n", stack.Name().c_str(), run.server.Failure().c_str());
    return false;
  }
  const Heard back = Listen(after->Recording()), other = Listen(onOther->Recording());
  if (back.clicks.size() < 4 || other.clicks.size() < 2) {
    std::fprintf(stderr, "%s: too few clicks heard around the events (%zu, %zu)\n", stack.Name().c_str(),
                 back.clicks.size(), other.clicks.size());
    return false;
  }
  const Moment end = std::chrono::steady_clock::now();
  const std::string name = "t" + std::to_string(kTempo) + "." + stack.Name();
  std::printf("%s.recorders_disagreement_ms: %.3f ms\n", name.c_str(), largestJump(*control, again, end));
  const double restartJump = largestJump(*after, back, moved), otherJump = largestJump(*onOther, other, end);
  std::printf("%s.restart_jump_by_moments_ms: %.3f ms\n", name.c_str(), restartJump);
  std::printf("%s.new_default_sink_jump_by_moments_ms: %.3f ms\n", name.c_str(), otherJump);
  std::printf("%s.moved_back_interval_off_whole_periods_ms: %.3f ms\n", name.c_str(), LargestOffWholePeriods(back, kPeriodMs));
  std::printf("%s.new_default_sink_interval_off_whole_periods_ms: %.3f ms\n", name.c_str(),
              LargestOffWholePeriods(other, kPeriodMs));
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string executable = argc > 1 ? argv[1] : PENDULIX_EXECUTABLE;
  const auto span = std::chrono::seconds(argc > 2 ? std::atoi(argv[2]) : 60);
  std::vector<int> tempi;
  for (int index = 3; index < argc; ++index) tempi.push_back(std::atoi(argv[index]));
  if (tempi.empty()) tempi.assign(std::begin(kDefaultTempi), std::end(kDefaultTempi));

  // The servers and sink rates users have: PulseAudio at 48 and 44.1 kHz, PipeWire (Debian
  // 12's desktop) at 48 kHz.
  const e2e::SoundStack stacks[] = {{e2e::SoundServerKind::PulseAudio, 48000},
                                    {e2e::SoundServerKind::PulseAudio, 44100},
                                    {e2e::SoundServerKind::PipeWire, 48000}};
  for (const e2e::SoundStack& stack : stacks) {
    for (int tempo : tempi) {
      bench::RecordedRun run(executable, "", stack);
      const std::string pendulix = stack.Name() + ".pendulix";
      const auto ours = MeasurePendulix(run, tempo, span);
      if (!ours) return 1;
      PrintHeard(tempo, pendulix.c_str(), ours->heard);
      PrintCost(tempo, pendulix.c_str(), ours->cost);
      std::printf("t%d.%s.lamp_to_click_p50_ms: %.2f ms\n", tempo, stack.Name().c_str(),
                  pendulix_tools::Percentile(ours->lampToClick, 0.5));
      std::printf("t%d.%s.lamp_to_click_max_ms: %.2f ms\n", tempo, stack.Name().c_str(),
                  ours->lampToClick.empty() ? 0 : *std::max_element(ours->lampToClick.begin(), ours->lampToClick.end()));
      std::printf("t%d.%s.lamp_to_click_count: %zu count\n", tempo, stack.Name().c_str(), ours->lampToClick.size());

      if (const auto peer = MeasurePeer(run.server, tempo, span)) {
        const std::string side = stack.Name() + ".peer";
        PrintHeard(tempo, side.c_str(), peer->heard);
        PrintCost(tempo, side.c_str(), peer->cost);
        std::printf("t%d.%s.cpu_ratio_to_peer: %.2f ratio\n", tempo, stack.Name().c_str(),
                    ours->cost.cpuSecondsPerMinute / peer->cost.cpuSecondsPerMinute);
      } else {
        std::fprintf(stderr, "the peer's recording did not start: no comparison\n");
      }
      std::fflush(stdout);
    }
  }
  bool measured = true;
  for (const e2e::SoundStack& stack : stacks) measured = MeasureEvents(executable, stack) && measured;
  return measured ? 0 : 1;
}
