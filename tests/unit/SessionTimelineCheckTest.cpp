// SPDX-License-Identifier: GPL-3.0-or-later
// Which looks at a shared session's timeline the beat follows: none that cannot place a click
// or that leapt, and the session's again once it has held steady.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SessionTimelineCheck.h"

namespace {

constexpr double kStart = 1e9;  // µs on the tick clock
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A look at `at` µs on a session at `tempo` whose beat 0 fell at kStart, moved by `shift` beats.
os::BeatTimeline LookAt(double at, double shift = 0, double tempo = 120, double quantum = 4) {
  return os::BeatTimeline{tempo, quantum, at, (at - kStart) * tempo / 60e6 + shift, true, kStart};
}

TEST(SessionTimelineCheck, ATimelineThatCannotPlaceAClickIsNotUsable) {
  struct Case {
    const char* what;
    double tempo, origin, originBeat;
    bool usable;
  };
  const Case cases[] = {
      {"sane", 120, kStart, 1000, true},
      {"2^52 beats", 120, kStart, 4503599627370496.0, true},
      {"-2^52 beats", 120, kStart, -4503599627370496.0, true},
      {"beyond 2^52 beats", 120, kStart, 4503599627370498.0, false},
      {"beyond -2^52 beats", 120, kStart, -4503599627370498.0, false},
      {"a beat that is not a number", 120, kStart, kNaN, false},
      {"an infinite beat", 120, kStart, -kInfinity, false},
      {"a tempo that is not a number", kNaN, kStart, 0, false},
      {"an infinite tempo", kInfinity, kStart, 0, false},
      {"no tempo", 0, kStart, 0, false},
      {"a moment that is not a number", 120, kNaN, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimelineUsable(os::BeatTimeline{c.tempo, 4, c.origin, c.originBeat, true, kStart}), c.usable) << c.what;
    TSessionTimelineCheck check;
    EXPECT_EQ(check.Follows(os::BeatTimeline{c.tempo, 4, c.origin, c.originBeat, true, kStart}), c.usable) << c.what;
  }
}

TEST(SessionTimelineCheck, ATransportStartedOrStoppedMoreThan2To52MicrosecondsAwayIsNotUsable) {
  struct Case {
    double playingMoment;
    bool usable;
  };
  const Case cases[] = {
      {kStart, true},
      {kStart - 3.6e9, true},  // an hour ago
      {kStart + 4503599627370496.0, true},
      {kStart + 4503599627370500.0, false},
      {kStart - 9.2e18, false},
      {kNaN, false},
  };
  for (const Case& c : cases) {
    os::BeatTimeline timeline = LookAt(kStart);
    timeline.playingMoment = c.playingMoment;
    EXPECT_EQ(TransportUsable(timeline), c.usable) << c.playingMoment;
  }
}

TEST(SessionTimelineCheck, ALeapOfMoreThanABarAtOneTempoIsNotFollowedAPhaseWithinOneIs) {
  struct Case {
    double shift;
    double quantum;
    double tempo;            // of the second look
    double secondQuantum;    // of the second look
    bool followed;
  };
  const Case cases[] = {
      {0, 4, 120, 4, true},      {3.9, 4, 120, 4, true},  {-3.9, 4, 120, 4, true}, {4.1, 4, 120, 4, false},
      {-4.1, 4, 120, 4, false},  {1e6, 4, 120, 4, false}, {7.9, 8, 120, 8, true},  {8.1, 8, 120, 8, false},
      {1e6, 4, 121, 4, true},    // a new tempo: the beat may have moved by anything
      {10, 4, 120, 16, true},    // a new bar: the phase is reckoned afresh
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shift << " beats, tempo " << c.tempo << ", bar " << c.secondQuantum);
    TSessionTimelineCheck check;
    ASSERT_TRUE(check.Follows(LookAt(kStart + 1e6, 0, 120, c.quantum)));
    EXPECT_EQ(check.Follows(LookAt(kStart + 1.1e6, c.shift, c.tempo, c.secondQuantum)), c.followed);
  }
}

TEST(SessionTimelineCheck, ASessionIsFollowedAgainOnceItHasHeldSteadyForASecond) {
  struct Case {
    double absurd;  // the shift of one look
    double after;   // and of the looks after it
  };
  // A leap that stays; a beat that is not a number, one beyond 2^52.
  for (const Case c : {Case{10, 10}, Case{kNaN, 0}, Case{1e17, 0}}) {
    SCOPED_TRACE(testing::Message() << c.absurd << " then " << c.after);
    TSessionTimelineCheck check;
    double at = kStart;
    ASSERT_TRUE(check.Follows(LookAt(at)));
    at += 5e3;
    EXPECT_FALSE(check.Follows(LookAt(at, c.absurd)));
    // A look every 5 ms: followed again a second after the first steady one, not before.
    const double steady = at + 5e3;
    for (at = steady; at < steady + 1e6; at += 5e3)
      ASSERT_FALSE(check.Follows(LookAt(at, c.after))) << at;
    EXPECT_TRUE(check.Follows(LookAt(at, c.after)));
  }
  // Leaping again and again, five times a second, it is never followed.
  TSessionTimelineCheck check;
  ASSERT_TRUE(check.Follows(LookAt(kStart)));
  for (int k = 1; k < 1000; ++k)
    ASSERT_FALSE(check.Follows(LookAt(kStart + 5e3 * k, (k / 40) % 2 == 0 ? 10 : 0))) << k;
}

TEST(SessionTimelineCheck, AfterForgettingTheNextLookIsFollowedWhereverItIs) {
  TSessionTimelineCheck check;
  ASSERT_TRUE(check.Follows(LookAt(kStart)));
  EXPECT_FALSE(check.Follows(LookAt(kStart + 5e3, 100)));
  check.Forget();
  EXPECT_TRUE(check.Follows(LookAt(kStart + 1e4, 100)));
  check.Forget();
  EXPECT_TRUE(check.Follows(LookAt(kStart + 2e4, -50))) << "a session joined afresh";
  EXPECT_FALSE(check.Follows(LookAt(kStart + 2e4, kNaN))) << "but never one that cannot place a click";
}

}  // namespace
