// SPDX-License-Identifier: GPL-3.0-or-later
// Where each frame of a sound server's stream is heard, from the server's reports of what it
// plays: beats a period apart must lie a period's frames apart in the stream, whatever the
// reports do, while the line keeps near where the stream is heard.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "backends/synth/StreamTimeline.h"

// Recorded reports of real servers, beside this test.
#define STREAM_REPORTS_DIR PENDULIX_SOURCE_DIR "/tests/unit/data/stream-reports"

namespace {

using synth::StreamTimeline;

constexpr double kRate = 48000;
constexpr double kStart = 100.0;
constexpr double kPeriod = 0.5;  // the beats of tempo 120

// A stream whose frame `Heard(t)` plays at moment t, and the reports a server makes of it.
struct Server {
  enum class Kind {
    kFine,   // PulseAudio: the position as it was a little before the stamp
    kCycles  // PipeWire: the position read at the start of each graph cycle, one cycle ahead
  };
  Kind kind = Kind::kFine;
  double rate = kRate;
  int cycleFrames = 256;
  double lateBy = 0.0001;
  // Added to where the stream is heard from a moment on (a cycle lost, a stream moved).
  std::function<double(double)> shift = [](double) { return 0.0; };
  std::mt19937 random{7};

  double Heard(double moment) const { return (moment - kStart) * rate + shift(moment); }
  double Reported(double moment) {
    if (kind == Kind::kFine) return Heard(moment - std::uniform_real_distribution<double>(0, lateBy)(random));
    const double heard = Heard(moment);
    return (std::floor(heard / cycleFrames) + 1) * cycleFrames;
  }
};

// The program's use of the line: reports at random moments about once a second (one after
// another as the stream starts, every 50 ms in its first second), a beat placed on the line
// every period, 25 ms ahead.
struct Played {
  std::vector<double> beats;   // the frames the beats were placed at
  double largestOffMs = 0;     // how far the line strayed from the stream, after the first second
  double meanOffMs = 0;
};

Played Play(StreamTimeline& timeline, Server& server, double seconds, double from = kStart) {
  std::mt19937 random{11};
  Played run;
  double nextReport = from;
  double nextBeat = from + 0.2;
  double offSum = 0;
  int offCount = 0;
  for (double moment = from; moment < from + seconds; moment += 0.001) {
    if (moment >= nextReport) {
      timeline.AddReport(moment, server.Reported(moment));
      // One after another as the stream starts, until they have placed the line.
      const double pace = !timeline.Started() || timeline.WarmingUp() ? 0.001 : moment - from < 1.0 ? 0.05 : 0.9;
      nextReport = moment + pace * std::uniform_real_distribution<double>(0.5, 1.5)(random);
    }
    if (moment >= nextBeat && !timeline.WarmingUp()) {
      run.beats.push_back(timeline.FrameAt(nextBeat + 0.025));
      nextBeat += kPeriod;
    }
    if (moment - from > 1.0) {
      const double off = (timeline.FrameAt(moment) - server.Heard(moment)) / kRate * 1000;
      run.largestOffMs = std::max(run.largestOffMs, std::abs(off));
      offSum += off;
      ++offCount;
    }
  }
  run.meanOffMs = offCount ? offSum / offCount : 0;
  return run;
}

// The largest change of the interval between beats from one beat to the next, in frames, and
// the largest distance of an interval from the period at the nominal rate.
double LargestIntervalChange(const std::vector<double>& beats) {
  double largest = 0;
  for (std::size_t i = 2; i < beats.size(); ++i)
    largest = std::max(largest, std::abs((beats[i] - beats[i - 1]) - (beats[i - 1] - beats[i - 2])));
  return largest;
}
double LargestIntervalError(const std::vector<double>& beats) {
  double largest = 0;
  for (std::size_t i = 1; i < beats.size(); ++i)
    largest = std::max(largest, std::abs(beats[i] - beats[i - 1] - kPeriod * kRate));
  return largest;
}

TEST(StreamTimelineTest, BeatsAPeriodApartLieAPeriodsFramesApartWhateverTheReports) {
  struct Case {
    const char* what;
    Server::Kind kind;
    int cycleFrames;
    double lateBy;
    double largestOffMs;  // how near the stream the line keeps
  };
  const Case cases[] = {
      {"PulseAudio's fine reports", Server::Kind::kFine, 0, 0.0001, 0.2},
      {"reports up to 4 ms late", Server::Kind::kFine, 0, 0.004, 2.5},
      {"PipeWire's graph cycles of 256 frames", Server::Kind::kCycles, 256, 0, 6.5},
      {"graph cycles of 1024 frames", Server::Kind::kCycles, 1024, 0, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Server server;
    server.kind = c.kind;
    server.cycleFrames = c.cycleFrames;
    server.lateBy = c.lateBy;
    StreamTimeline timeline(kRate);
    const Played run = Play(timeline, server, 300);
    ASSERT_GT(run.beats.size(), 500u);
    // Every interval is the period's frames, to the frame: no drift, no wander, no jump.
    EXPECT_LT(LargestIntervalError(run.beats), 1.0);
    EXPECT_LT(std::abs(run.beats.back() - run.beats.front() - (run.beats.size() - 1) * kPeriod * kRate), 1.0);
    EXPECT_LT(run.largestOffMs, c.largestOffMs);
    EXPECT_TRUE(timeline.Settled());
  }
}

TEST(StreamTimelineTest, ADeviceOnAClockOfItsOwnIsFollowedWithoutAJump) {
  for (const double ppm : {80.0, -30.0}) {
    SCOPED_TRACE(ppm);
    for (const Server::Kind kind : {Server::Kind::kFine, Server::Kind::kCycles}) {
      Server server;
      server.kind = kind;
      server.rate = kRate * (1 + ppm * 1e-6);
      StreamTimeline timeline(kRate);
      const Played run = Play(timeline, server, 600);
      // The interval takes on the device's rate a few parts per million at a time.
      EXPECT_LT(LargestIntervalChange(run.beats), 0.1 * kPeriod * kRate * 1e-3 / 2);
      EXPECT_LT(run.largestOffMs, 12);
      // Once learnt, the line keeps near the stream.
      const Played later = Play(timeline, server, 120, kStart + 600);
      EXPECT_LT(later.largestOffMs, kind == Server::Kind::kFine ? 2.5 : 8.0);
      EXPECT_NEAR(later.beats.back() - later.beats.front(), (later.beats.size() - 1) * kPeriod * server.rate,
                  0.0005 * kRate);
    }
  }
}

// The server moved what is heard without a word (a graph cycle lost on a busy machine, a
// stall): the line slews there, and no interval changes by more than a part in ten thousand.
TEST(StreamTimelineTest, AStreamHeardElsewhereUnannouncedIsSlewedToAndNeverJumpedTo) {
  for (const double shiftMs : {-5.3, -20.0, 8.0, -1.5}) {
    SCOPED_TRACE(shiftMs);
    Server server;
    StreamTimeline timeline(kRate);
    Play(timeline, server, 60);
    const double when = kStart + 60.5;
    server.shift = [&](double moment) { return moment >= when ? shiftMs * 1e-3 * kRate : 0.0; };
    const Played run = Play(timeline, server, 1500, kStart + 60);
    EXPECT_LT(LargestIntervalChange(run.beats), 1e-4 * kPeriod * kRate + 0.5);
    const double finalOffMs = (timeline.FrameAt(kStart + 1560) - server.Heard(kStart + 1560)) / kRate * 1000;
    EXPECT_LT(std::abs(finalOffMs), 2.1) << "back near the stream in the end";
  }
}

// The server said it moved the stream (to another sink, a sink suspended and resumed): the
// reports from the new place put the line there before a beat is placed on it, so the beats
// keep their moments on the steady clock.
TEST(StreamTimelineTest, AStreamTheServerMovedIsPlacedAfreshBeforeABeatLiesOnIt) {
  for (const Server::Kind kind : {Server::Kind::kFine, Server::Kind::kCycles}) {
    for (const double shiftMs : {-20.0, 8.0, -3.0}) {
      SCOPED_TRACE(shiftMs);
      Server server;
      server.kind = kind;
      StreamTimeline timeline(kRate);
      Play(timeline, server, 60);
      const double offBefore = timeline.FrameAt(kStart + 60) - server.Heard(kStart + 60);
      server.shift = [&](double moment) { return moment >= kStart + 60 ? shiftMs * 1e-3 * kRate : 0.0; };
      timeline.Moved();
      EXPECT_TRUE(timeline.WarmingUp()) << "nothing is placed until the reports from the new place come";
      const Played run = Play(timeline, server, 30, kStart + 60);
      const double offAfter = run.beats.front() - server.Heard(kStart + 60.2 + 0.025);
      EXPECT_NEAR(offAfter / kRate * 1000, offBefore / kRate * 1000, kind == Server::Kind::kFine ? 0.2 : 2.0)
          << "the first beat after the move is heard as far from its moment as before";
      EXPECT_LT(LargestIntervalError(run.beats), 1.0);
    }
  }
}

TEST(StreamTimelineTest, AStreamThatIsElsewhereAltogetherIsJumpedToAfterAFewReports) {
  // A device that stood still for three seconds, unannounced, and is heard that much later.
  Server server;
  StreamTimeline timeline(kRate);
  Play(timeline, server, 30);
  server.shift = [](double moment) { return moment >= kStart + 30 ? -3.0 * kRate : 0.0; };
  double moment = kStart + 30.2;
  for (int report = 0; report < 3; ++report, moment += 0.3) timeline.AddReport(moment, server.Reported(moment));
  EXPECT_NEAR(timeline.FrameAt(moment), server.Heard(moment), 0.001 * kRate);

  // Two reports far off, then the stream where it was: a server that stamped them late.
  for (int report = 0; report < 2; ++report, moment += 0.3) timeline.AddReport(moment, server.Reported(moment - 0.08));
  for (int report = 0; report < 5; ++report, moment += 0.3) timeline.AddReport(moment, server.Reported(moment));
  EXPECT_NEAR(timeline.FrameAt(moment), server.Heard(moment), 0.001 * kRate);
}

TEST(StreamTimelineTest, ReportsThatComeEarlyNowAndThenDoNotMoveTheLine) {
  Server server;
  StreamTimeline timeline(kRate);
  Play(timeline, server, 30);
  const double before = timeline.FrameAt(kStart + 60);
  for (double moment = kStart + 30; moment < kStart + 60; moment += 1) {
    const bool early = static_cast<int>(moment) % 10 == 0;
    timeline.AddReport(moment, server.Reported(moment) + (early ? 0.01 * kRate : 0));
  }
  EXPECT_NEAR(timeline.FrameAt(kStart + 60), before, 0.5);
}

TEST(StreamTimelineTest, TheFirstReportsOfAStreamAreReadAheadAndPlaceNothing) {
  Server server;
  server.kind = Server::Kind::kCycles;
  StreamTimeline timeline(kRate);
  EXPECT_FALSE(timeline.Started());
  // As it starts, the stream is read two cycles ahead of where it will be heard.
  double moment = kStart;
  for (; moment < kStart + 0.02; moment += 0.0005) timeline.AddReport(moment, server.Reported(moment) + 512);
  EXPECT_TRUE(timeline.WarmingUp());
  for (; moment < kStart + 0.2; moment += 0.0005) timeline.AddReport(moment, server.Reported(moment));
  EXPECT_FALSE(timeline.WarmingUp());
  EXPECT_FALSE(timeline.Settled());
  // The line lies at the top of the cycles: where the stream has been read to.
  const double above = timeline.FrameAt(moment) - server.Heard(moment);
  EXPECT_GE(above, 0);
  EXPECT_LE(above, server.cycleFrames + 1);
}

// wine's audio clock under the Windows build: the position moves in whole mixer periods of
// 10 ms, and a reading's moment is when it was asked for. The readings that place the line
// come just after a period's step (the thread wakes on the mixer's event), the later ones at any
// point of a period. The line settles: once placed it keeps the nominal rate for the first
// minutes, whatever phase of the steps the readings happen to catch.
TEST(StreamTimelineTest, ReadingsInWholeMixerPeriodsLetTheLineSettle) {
  constexpr double kMixerPeriod = 0.01;
  constexpr double kPeriodFrames = kMixerPeriod * kRate;
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random{seed};
    StreamTimeline timeline(kRate);
    const auto position = [&](double moment) { return std::floor((moment - kStart) / kMixerPeriod) * kPeriodFrames; };
    double moment = kStart;
    for (; timeline.WarmingUp() || !timeline.Started(); moment += kMixerPeriod)
      timeline.AddReport(moment + 0.0001, position(moment + 0.0001));
    std::vector<double> beats;
    double nextBeat = moment + 0.2;
    for (double nextReading = moment; moment < kStart + 90; moment += 0.0005) {
      if (moment >= nextReading) {
        timeline.AddReport(moment, position(moment));
        const double pace = timeline.Settled() ? 0.9 : 0.05;
        nextReading = moment + pace * std::uniform_real_distribution<double>(0.5, 1.5)(random);
      }
      if (moment >= nextBeat) {
        beats.push_back(timeline.FrameAt(nextBeat + 0.025));
        nextBeat += kPeriod;
      }
    }
    ASSERT_GT(beats.size(), 150u);
    // Not one frame of slewing over the run, and the line stays within a period of the steps.
    EXPECT_LT(std::abs(beats.back() - beats.front() - (beats.size() - 1) * kPeriod * kRate), 1.0);
    EXPECT_LT(std::abs(timeline.FrameAt(moment) - position(moment) - kPeriodFrames / 2), kPeriodFrames);
  }
}

// Reports that the program received from real servers (a 40 s run at tempo 120 on each): the
// moment of each on the steady clock and the frame it said was heard.
std::vector<std::pair<double, double>> Recorded(const std::string& name) {
  std::ifstream file(STREAM_REPORTS_DIR "/" + name);
  std::vector<std::pair<double, double>> reports;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    double moment = 0, frame = 0;
    if (fields >> moment >> frame) reports.emplace_back(moment, frame);
  }
  return reports;
}

TEST(StreamTimelineTest, RecordedReportsOfRealServersPlaceEveryBeatOnItsFrame) {
  struct Case {
    const char* file;
    double rate;
    bool steady;  // the stream kept its place against the steady clock
  };
  const Case cases[] = {{"pipewire-48000.txt", 48000, true},
                        {"pipewire-48000-cycle-lost.txt", 48000, false},
                        {"pipewire-44100.txt", 44100, true},
                        {"pulseaudio-48000.txt", 48000, true},
                        {"pulseaudio-44100.txt", 44100, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto reports = Recorded(c.file);
    ASSERT_GT(reports.size(), 30u) << "the recorded reports are missing";
    StreamTimeline timeline(c.rate);
    std::vector<double> beats;
    double nextBeat = reports.front().first + 0.3;
    for (const auto& [moment, frame] : reports) {
      for (; nextBeat < moment; nextBeat += kPeriod)
        if (timeline.Started() && !timeline.WarmingUp()) beats.push_back(timeline.FrameAt(nextBeat + 0.025));
      timeline.AddReport(moment, frame);
    }
    ASSERT_GT(beats.size(), 60u);
    // Within a hundredth of a millisecond of the period, every interval and over the run.
    const double period = kPeriod * c.rate;
    double largest = 0;
    for (std::size_t i = 1; i < beats.size(); ++i) largest = std::max(largest, std::abs(beats[i] - beats[i - 1] - period));
    EXPECT_LT(largest / c.rate * 1000, 0.01);
    // Over the run; a stream that fell behind by a graph cycle is slewed after, a few parts
    // per million.
    EXPECT_LT(std::abs(beats.back() - beats.front() - (beats.size() - 1) * period) / c.rate * 1000, c.steady ? 0.1 : 0.5);
  }
}

}  // namespace
