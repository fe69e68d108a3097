// SPDX-License-Identifier: GPL-3.0-or-later
// Where each frame of a sound server's stream is heard, from the server's reports of what it
// plays: reports only ever look behind, and the line must not wander between two beats.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "backends/synth/StreamTimeline.h"

namespace {

using synth::StreamTimeline;

constexpr double kRate = 48000;

// A stream heard at `rate` frames a second from moment 100 s on, reported every `every`
// seconds; each report a random 0..`lag` seconds behind, as a server that stamps its reports
// a little after it has read the position.
struct Server {
  double rate = kRate;
  double every = 0.5;
  double lag = 0.004;
  std::mt19937 random{42};

  double Heard(double moment) const { return (moment - 100.0) * rate; }
  void Report(StreamTimeline& timeline, double moment) {
    const double behind = std::uniform_real_distribution<double>(0, lag)(random);
    timeline.AddReport(moment, Heard(moment - behind));
  }
};

// The largest distance, in milliseconds, between the line and the truth over [from, to).
double LargestError(const StreamTimeline& timeline, const Server& server, double from, double to) {
  double largest = 0;
  for (double moment = from; moment < to; moment += 0.05)
    largest = std::max(largest, std::abs(timeline.FrameAt(moment) - server.Heard(moment)) / kRate * 1000);
  return largest;
}

TEST(StreamTimelineTest, LiesAlongTheFrontmostReportsAndStaysThere) {
  struct Case {
    const char* what;
    double rate;
  };
  const Case cases[] = {{"a server on the system's clock", kRate}, {"a card 80 ppm fast", kRate * (1 + 80e-6)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Server server;
    server.rate = c.rate;
    StreamTimeline timeline(kRate);
    double moment = 100.2;
    for (; moment < 160; moment += server.every) server.Report(timeline, moment);
    EXPECT_TRUE(timeline.Settled());
    // Behind by about what the frontmost reports still lag: a constant, heard as latency.
    EXPECT_LT(LargestError(timeline, server, moment - 0.5, moment + 0.5), 0.3);
    // Between two reports the line stands still; from one report to the next it moves by
    // well under a tenth of a millisecond at a beat's distance.
    for (int i = 0; i < 40; ++i, moment += server.every) {
      const double before = timeline.FrameAt(moment + 0.3);
      server.Report(timeline, moment);
      EXPECT_LT(std::abs(timeline.FrameAt(moment + 0.3) - before) / kRate * 1000, 0.06) << "report " << i;
    }
  }
}

TEST(StreamTimelineTest, FollowsAStreamThatJumpedAheadAtOnce) {
  Server server;
  StreamTimeline timeline(kRate);
  double moment = 100.2;
  for (; moment < 110; moment += server.every) server.Report(timeline, moment);
  // Frames skipped: the stream is heard 50 ms further on from here.
  const double skipped = 0.05 * kRate;
  timeline.AddReport(moment, server.Heard(moment) + skipped);
  EXPECT_NEAR(timeline.FrameAt(moment), server.Heard(moment) + skipped, 1);
}

TEST(StreamTimelineTest, ReportsFromAServerThatFellBehindForAWhileDoNotPullTheLineBack) {
  Server server;
  StreamTimeline timeline(kRate);
  double moment = 100.2;
  for (; moment < 120; moment += server.every) server.Report(timeline, moment);
  // Two seconds of reports stamped 30 ms late (a server kept from running).
  server.lag = 0;
  for (const double end = moment + 2; moment < end; moment += server.every)
    timeline.AddReport(moment, server.Heard(moment - 0.03));
  EXPECT_LT(LargestError(timeline, server, moment, moment + 1), 0.3);
  // For good, though, it is followed: the stream is heard later from now on.
  for (const double end = moment + 4; moment < end; moment += server.every)
    timeline.AddReport(moment, server.Heard(moment - 0.03));
  EXPECT_NEAR(timeline.FrameAt(moment), server.Heard(moment - 0.03), 0.001 * kRate);
}

}  // namespace
