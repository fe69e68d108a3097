// SPDX-License-Identifier: GPL-3.0-or-later
// A long run of the real pendulix executable, as a user who leaves it on: tempo 250, PAUSE
// clicked every second, the window dragged now and then, played through a sound server of its
// own (a private PulseAudio) and recorded from the server's output, on an Xvfb of its own. Does
// it grow, does it leak descriptors, does it drop beats? Prints `name: value unit` lines.
//
//   soak_bench [SECONDS] [PENDULIX]   (1800 s and the executable of this build, by default)

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AudioRecording.h"
#include "ProcessStats.h"
#include "RecordedRun.h"
#include "support/SkinPoints.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using e2e::SoundServer;

// Every path has been taken, and the allocator has its working set, before the baseline.
constexpr auto kWarmUp = 60s;
constexpr auto kToggleEvery = 1s;
constexpr int kDragEveryToggles = 30;
constexpr int kTempo = 250;
constexpr double kIntervalMs = 60000.0 / kTempo;
using pendulix_tests::kDragPoint;
using pendulix_tests::kPauseClick;
// After a resume the next beat is due at once and sounds at the beat thread's next pass.
constexpr double kResumeToBeatMs = 105;
constexpr double kSlackMs = 60;
// Gaps longer than this span a pause; beats while running are kIntervalMs apart.
constexpr double kPauseGapMs = 600;

double Milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

struct Pause {
  Clock::time_point from, to;
};

struct Heard {
  int beats = 0;
  int pauseGaps = 0;
  int missed = 0;
  double longestRunningGapMs = 0;
};

// The clicks between two frames. A gap between two while running counts the beats it lacks;
// a gap across a pause may last the pause, plus up to an interval before it and a pass after
// it, and counts the beats beyond that.
Heard Listen(const std::string& path, int sampleRate, std::size_t fromFrame, std::size_t toFrame, double longestPauseMs) {
  const auto recording = pendulix_tools::ReadRawRecording(path, sampleRate, SoundServer::kChannels);
  const auto onsets = pendulix_tools::FindOnsets(recording, 0.3, recording.FramesIn(0.02), recording.FramesIn(0.15));
  Heard heard;
  double previous = -1;
  for (double onset : onsets) {
    if (onset < static_cast<double>(fromFrame) || onset > static_cast<double>(toFrame)) continue;
    ++heard.beats;
    if (previous >= 0) {
      const double gap = recording.Milliseconds(onset - previous);
      int missed = 0;
      if (gap <= kPauseGapMs) {
        heard.longestRunningGapMs = std::max(heard.longestRunningGapMs, gap);
        missed = std::max(0, static_cast<int>(std::lround(gap / kIntervalMs)) - 1);
      } else {
        ++heard.pauseGaps;
        const double longest = longestPauseMs + kIntervalMs + kResumeToBeatMs + kSlackMs;
        if (gap > longest) missed = static_cast<int>(std::ceil((gap - longest) / kIntervalMs));
      }
      // Where, to look at the recording and at what else ran then.
      if (missed > 0)
        std::fprintf(stderr, "missed %d: a gap of %.1f ms, %.1f s into the measured part\n", missed, gap,
                     recording.Seconds(onset - static_cast<double>(fromFrame)));
      heard.missed += missed;
    }
    previous = onset;
  }
  return heard;
}

// Drags the window by a point outside the keys, `dx` and `dy` pixels in small steps.
void Drag(const e2e::XvfbDesktop& desktop, e2e::PendulixApp& app, int dx, int dy) {
  app.MoveTo(kDragPoint.x, kDragPoint.y);
  std::vector<std::string> drag{"mousedown", "1"};
  for (int step = 0; step < 10; ++step)
    drag.insert(drag.end(), {"mousemove_relative", "--", std::to_string(dx / 10), std::to_string(dy / 10)});
  drag.insert(drag.end(), {"mouseup", "1"});
  desktop.Xdotool(drag);
  std::this_thread::sleep_for(100ms);
  app.Locate();
}

}  // namespace

int main(int argc, char** argv) {
  const auto span = std::chrono::seconds(argc > 1 ? std::atoi(argv[1]) : 1800);
  const std::string executable = argc > 2 ? argv[2] : PENDULIX_EXECUTABLE;
  bench::RecordedRun run(executable, "soak.raw");
  if (!run.Start(kTempo)) return 1;
  e2e::PendulixApp& app = run.app;
  const pid_t pid = app.Process().Pid();

  const auto start = Clock::now();
  const auto baselineAt = start + kWarmUp;
  const auto end = baselineAt + span;
  bool paused = false, baselineTaken = false;
  double rssStart = 0, rssPeak = 0;
  int fdsStart = 0;
  std::size_t fromFrame = 0;
  std::vector<Pause> pauses;
  int drags = 0;
  for (int tick = 1;; ++tick) {
    std::this_thread::sleep_until(start + tick * kToggleEvery);
    const auto now = Clock::now();
    if (!baselineTaken && now >= baselineAt && !paused) {
      // Taken while beating, as at the end.
      rssStart = bench::ResidentMegabytes(pid);
      fdsStart = bench::OpenDescriptors(pid);
      fromFrame = run.RecordedFrames();
      baselineTaken = true;
    }
    if (now >= end && baselineTaken && !paused) break;
    rssPeak = std::max(rssPeak, bench::ResidentMegabytes(pid));
    const bool drag = tick % kDragEveryToggles == 0;
    // A drag is made while beating: a pause ends first.
    if (!drag || paused) {
      app.Click(kPauseClick.x, kPauseClick.y);
      if (!paused) {
        pauses.push_back({Clock::now(), {}});
      } else {
        pauses.back().to = Clock::now();
      }
      paused = !paused;
    }
    if (drag) {
      const int direction = (++drags % 2 == 1) ? 1 : -1;
      Drag(run.desktop, app, 120 * direction, 60 * direction);
    }
  }
  std::this_thread::sleep_for(1s);  // the last beats reach the recording
  const double rssEnd = bench::ResidentMegabytes(pid);
  const int fdsEnd = bench::OpenDescriptors(pid);
  const std::size_t toFrame = run.RecordedFrames();
  const auto ran = Clock::now() - start;
  const auto status = run.End();

  double longestPauseMs = 0;
  int pausesCounted = 0;
  for (const Pause& pause : pauses) {
    if (pause.from < baselineAt) continue;
    ++pausesCounted;
    longestPauseMs = std::max(longestPauseMs, Milliseconds(pause.to - pause.from));
  }
  const Heard heard = Listen(run.RecordingPath(), run.server.SampleRate(), fromFrame, toFrame, longestPauseMs);
  std::filesystem::remove(run.RecordingPath());

  std::printf("soak_seconds: %.0f s\n", std::chrono::duration<double>(ran).count());
  std::printf("soak_pauses: %d count\n", pausesCounted);
  std::printf("soak_drags: %d count\n", drags);
  std::printf("soak_beats_heard: %d count\n", heard.beats);
  std::printf("soak_pause_gaps_heard: %d count\n", heard.pauseGaps);
  std::printf("soak_missed_beats: %d count\n", heard.missed);
  std::printf("soak_longest_gap_while_beating_ms: %.1f ms\n", heard.longestRunningGapMs);
  std::printf("soak_longest_pause_ms: %.1f ms\n", longestPauseMs);
  std::printf("soak_rss_start_mb: %.1f MB\n", rssStart);
  std::printf("soak_rss_peak_mb: %.1f MB\n", rssPeak);
  std::printf("soak_rss_growth_mb: %.1f MB\n", rssEnd - rssStart);
  std::printf("soak_open_fds_growth: %d count\n", fdsEnd - fdsStart);
  std::printf("soak_clean_exit: %d bool\n", status && status->exited && status->code == 0 ? 1 : 0);
  return 0;
}
