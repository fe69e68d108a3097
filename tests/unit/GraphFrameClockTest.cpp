// SPDX-License-Identifier: GPL-3.0-or-later
// Where each frame of a PipeWire stream is heard, from the times its graph reports each cycle:
// beats placed on the line before a cycle are heard at their moments after it, whatever the
// graph did in between (a new driver, a cycle of another length, a sink that stood still).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "backends/synth/linux/GraphFrameClock.h"

namespace {

using synth::GraphFrameClock;
using synth::GraphTime;

constexpr int kRate = 48000;
constexpr int kCycle = 256;
constexpr double kCycleSeconds = static_cast<double>(kCycle) / kRate;

TEST(GraphFrameClockTest, TheNextFrameIsHeardAfterTheDelayAndWhatTheStreamStillHolds) {
  struct Case {
    const char* what;
    GraphTime time;
    int streamRate;
    double heard;
  };
  const std::vector<Case> cases = {
      // As pipewire 0.3.65 reports a stream on a null sink: no delay, nothing queued.
      {"a null sink's cycle", {21823342565765, 1, 48000, 0, 0, 0, 0}, 48000, 21823.342565765},
      {"a device's delay, in graph ticks", {1'000'000'000, 1, 48000, 480, 0, 0, 0}, 48000, 1.010},
      {"frames still queued and in the resampler, at the stream's rate", {1'000'000'000, 1, 48000, 0, 441, 441, 0},
       44100, 1.020},
      {"all of them, graph and stream at other rates", {2'000'000'000, 1, 96000, 960, 882, 0, 0}, 44100, 2.030},
  };
  for (const Case& c : cases) EXPECT_NEAR(synth::NextFrameHeard(c.time, c.streamRate), c.heard, 1e-9) << c.what;
}

// A graph that runs cycles of kCycle frames, and the stream that gives it what each asks for.
struct Graph {
  GraphFrameClock clock{kRate};
  double now = 5000.0;  // the next cycle's moment
  std::uint64_t ticks = 1'000'000;
  std::int64_t nextFrame = 0;
  int silence = 0;  // inserted by the last cycle

  // One cycle: returns what the clock asked of the stream, which the stream then does.
  std::int64_t Cycle(double wander = 0) {
    const GraphTime time{std::llround((now + wander) * 1e9), 1, kRate, 0, 0, 0, ticks};
    const std::int64_t shift = clock.Cycle(nextFrame, synth::NextFrameHeard(time, kRate), kCycle, time);
    silence = shift < 0 ? static_cast<int>(-shift) : 0;
    if (shift > 0) nextFrame += shift;
    nextFrame += kCycle - silence;
    now += kCycleSeconds;
    ticks += kCycle;
    return shift;
  }
  void Run(double seconds, double wander = 0) {
    for (double end = now + seconds; now < end;) ASSERT_EQ(Cycle(wander), 0) << "a steady graph moved the stream";
  }
};

TEST(GraphFrameClockTest, ASteadyGraphWhoseClockWandersByMicrosecondsLeavesTheLineStraight) {
  Graph graph;
  graph.Cycle();
  const double beat = graph.now + 10.0;
  const double before = graph.clock.FrameAt(beat);
  EXPECT_FALSE(graph.clock.Settled()) << "settled in the stream's first cycle";
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(graph.Cycle(i % 2 ? 30e-6 : -30e-6), 0) << "cycle " << i;
  EXPECT_TRUE(graph.clock.Settled());
  // Ten seconds on, a beat due then still lands on the frame it was given at the start.
  EXPECT_NEAR(graph.clock.FrameAt(beat), before, 0.5);
  EXPECT_NEAR(graph.clock.FrameAt(graph.now + 1.0) - graph.clock.FrameAt(graph.now), kRate, 1e-6);
}

// The graph changes under the stream between two cycles; the frame for a beat placed before
// the change is still heard at the beat's moment after it, and the stream settles again.
TEST(GraphFrameClockTest, AfterAChangeOfTheGraphTheStreamIsBroughtBackOntoItsLine) {
  struct Case {
    std::string what;
    double later;          // the next cycle comes this much later than the line has it
    bool newDriver;        // its ticks start again where the stream's were (a moved stream)
    std::vector<std::int64_t> shifts;  // what the cycles from the change on ask of the stream
  };
  const std::vector<Case> cases = {
      {"a new driver whose cycle lies 2 ms later", 0.002, true, {96, 0}},
      {"a new driver whose cycle lies 3 ms earlier", -0.003, true, {-144, 0}},
      {"a new driver 8 ms earlier: silence for more than a cycle", -0.008, true, {-256, -128, 0}},
      {"a sink suspended for a second and a half, read on from where it stopped", 1.5, false, {72000, 0}},
      // Seen as a stream joins a graph at a cycle of another length: the cycle's moment is a
      // cycle late, yet the graph read just what the stream gave.
      {"a cycle reported a cycle late while the graph read the stream unbroken", kCycleSeconds, false, {0, 0}},
      {"a wander within what the line follows", 0.00015, false, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Graph graph;
    graph.Run(1.0);
    const double beat = graph.now + 0.02;  // placed ahead, as messages are
    const auto frame = std::llround(graph.clock.FrameAt(beat));
    graph.now += c.later;
    if (c.newDriver) graph.ticks -= kCycle;
    std::int64_t frameHeardAtBeat = -1;
    for (std::size_t i = 0; i < c.shifts.size(); ++i) {
      const std::int64_t first = graph.nextFrame;
      const double heard = graph.now;
      EXPECT_EQ(graph.Cycle(), c.shifts[i]) << "cycle " << i << " after the change";
      // The frame this cycle plays at the beat's moment, if the beat falls in it.
      const std::int64_t skipped = c.shifts[i] > 0 ? c.shifts[i] : 0;
      const double into = (beat - heard) * kRate;
      if (into >= 0 && into < kCycle && into >= graph.silence)
        frameHeardAtBeat = first + skipped + std::llround(into) - graph.silence;
    }
    const bool beatInTheCycles = frameHeardAtBeat >= 0;
    if (beatInTheCycles) EXPECT_NEAR(static_cast<double>(frameHeardAtBeat), static_cast<double>(frame), 1.0);
    EXPECT_NEAR(graph.clock.FrameAt(beat), static_cast<double>(frame), 1.0) << "the line moved";
    const bool moved = std::any_of(c.shifts.begin(), c.shifts.end(), [](std::int64_t s) { return s != 0; });
    EXPECT_EQ(graph.clock.Settled(), !moved) << "settled right after the stream was moved";
    graph.Run(0.25);
    EXPECT_TRUE(graph.clock.Settled());
  }
}

TEST(GraphFrameClockTest, AStreamBegunAfreshTakesALineOfItsOwn) {
  Graph graph;
  graph.Run(0.5);
  graph.clock.Reset();
  graph.nextFrame = 0;
  graph.now += 3.0;
  EXPECT_EQ(graph.Cycle(), 0);
  EXPECT_NEAR(graph.clock.FrameAt(graph.now), kCycle, 1e-3);
  EXPECT_FALSE(graph.clock.Settled());
}

}  // namespace
