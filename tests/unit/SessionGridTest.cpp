// SPDX-License-Identifier: GPL-3.0-or-later
// The beat on a shared session's timeline: where each click falls, which one is the accent,
// and what happens when the session moves under it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SessionGrid.h"

namespace {

constexpr double kStart = 1'000'000;  // ms on the tick clock
constexpr double kLatency = 26.3;     // ms, as the built-in synthesizer's

// A session whose beat 0 (a bar's first beat) is heard at `zeroAt` ms.
os::BeatTimeline Session(double tempo, double zeroAt, double quantum) {
  return os::BeatTimeline{tempo, quantum, zeroAt * 1000.0, 0.0, true};
}

struct Heard {
  double due;
  int index;
};

// Passes every millisecond from `from` to `to`, as the beat thread's passes would at worst.
std::vector<Heard> PassEveryMs(TSessionGrid& grid, const os::BeatTimeline& session, Byte beats, double from, double to,
                       double latency = kLatency) {
  std::vector<Heard> heard;
  for (double now = from; now < to; now += 1)
    if (const auto beat = grid.TakeDueBeat(now, latency, session, beats, false))
      heard.push_back({beat->due, beat->indexInBar});
  return heard;
}

TEST(SessionGrid, EachClickIsDueTheLatencyBeforeTheSessionsMomentTheAccentWhereItsBarBegins) {
  TSessionGrid grid;
  const auto session = Session(120, kStart + kLatency, 4);
  const auto heard = PassEveryMs(grid, session, 4, kStart, kStart + 4000);
  ASSERT_EQ(heard.size(), 8u);
  for (std::size_t k = 0; k < heard.size(); ++k) {
    EXPECT_NEAR(heard[k].due, kStart + 500.0 * static_cast<double>(k), 1e-6) << k;
    EXPECT_EQ(heard[k].index, static_cast<int>(k % 4)) << k;
  }
}

TEST(SessionGrid, AFractionalTempoIsKeptExactly) {
  TSessionGrid grid;
  const auto session = Session(123.4, kStart + 10, 3);
  const auto heard = PassEveryMs(grid, session, 3, kStart, kStart + 60000, 10);
  ASSERT_GE(heard.size(), 123u);
  const double period = 60000.0 / 123.4;
  for (std::size_t k = 0; k < heard.size(); ++k) EXPECT_NEAR(heard[k].due, kStart + period * static_cast<double>(k), 1e-6);
}

TEST(SessionGrid, ASessionFasterThanTheFastestClickIsClickedAtAWholeFractionOfIt) {
  EXPECT_EQ(SessionBeatsPerClick(250), 1);
  EXPECT_EQ(SessionBeatsPerClick(251), 2);
  EXPECT_EQ(SessionBeatsPerClick(500), 2);
  EXPECT_EQ(SessionBeatsPerClick(999), 4);
  EXPECT_DOUBLE_EQ(ClickTempo(300), 150);
  EXPECT_DOUBLE_EQ(SessionTempoFor(151, 300), 302) << "a click tempo chosen keeps the multiple";
  EXPECT_DOUBLE_EQ(SessionQuantum(300, 4), 8) << "a bar of 4 clicks is 8 of the session's beats";

  TSessionGrid grid;
  const auto session = Session(300, kStart + kLatency, SessionQuantum(300, 4));
  const auto heard = PassEveryMs(grid, session, 4, kStart, kStart + 1700);
  ASSERT_EQ(heard.size(), 5u);
  for (std::size_t k = 0; k < heard.size(); ++k) {
    EXPECT_NEAR(heard[k].due, kStart + 400.0 * static_cast<double>(k), 1e-6) << "every other beat of the session";
    EXPECT_EQ(heard[k].index, static_cast<int>(k % 4));
  }
}

TEST(SessionGrid, TheSessionMovingAheadNeverBringsABurstNorTwoClicksWithinHalfAClick) {
  // Cases of a session that jumps by a part of a beat, by several beats, or back, between two
  // passes (a peer's session joined, a stall of the thread).
  for (const double jump : {0.1, 0.3, 0.7, 3.0, 7.6, -0.3, -0.7, -2.4}) {
    SCOPED_TRACE(jump);
    TSessionGrid grid;
    auto session = Session(120, kStart + kLatency, 4);
    auto heard = PassEveryMs(grid, session, 4, kStart, kStart + 1200);  // beats 0, 1, 2 heard
    session.originBeat += jump;
    const auto after = PassEveryMs(grid, session, 4, kStart + 1200, kStart + 4000);
    heard.insert(heard.end(), after.begin(), after.end());
    for (std::size_t k = 1; k < heard.size(); ++k) EXPECT_GE(heard[k].due - heard[k - 1].due, 250.0) << k;
    // After the jump every click is on the session's beats, heard at most 50 ms late.
    for (const Heard& h : after) {
      const double beat = session.BeatAt((h.due + kLatency) * 1000.0);
      EXPECT_NEAR(beat, std::round(beat), 1e-6);
      EXPECT_EQ(h.index, ((static_cast<int>(std::lround(beat)) % 4) + 4) % 4) << "the session's bar";
    }
  }
}

TEST(SessionGrid, AStalledPassSoundsOnlyWhatItCanStillSoundInPlace) {
  TSessionGrid grid;
  const auto session = Session(120, kStart + kLatency, 4);
  ASSERT_TRUE(grid.TakeDueBeat(kStart, kLatency, session, 4, false));
  // Two and a half beats later: the beat at +1000 would be heard 250 ms late.
  EXPECT_FALSE(grid.TakeDueBeat(kStart + 1250, kLatency, session, 4, false));
  const auto next = grid.NextDue();
  ASSERT_TRUE(next);
  EXPECT_NEAR(*next, kStart + 1500, 1e-6);
  // A pass a moment late still sounds its click: heard within the latency, on time.
  const auto beat = grid.TakeDueBeat(kStart + 1520, kLatency, session, 4, false);
  ASSERT_TRUE(beat);
  EXPECT_NEAR(beat->due, kStart + 1500, 1e-6);
  EXPECT_EQ(beat->indexInBar, 3);
}

TEST(SessionGrid, AfterAPauseTheBeatPicksUpTheSessionsPhase) {
  TSessionGrid grid;
  const auto session = Session(120, kStart + kLatency, 4);
  PassEveryMs(grid, session, 4, kStart, kStart + 600);  // beats 0 and 1
  // Resumed 3.3 s later: beat 7 (at +3500) is the next, the last of its bar.
  const auto none = grid.TakeDueBeat(kStart + 3300, kLatency, session, 4, true);
  EXPECT_FALSE(none);
  const auto beat = grid.TakeDueBeat(kStart + 3500, kLatency, session, 4, false);
  ASSERT_TRUE(beat);
  EXPECT_NEAR(beat->due, kStart + 3500, 1e-6);
  EXPECT_EQ(beat->indexInBar, 3);
}

TEST(SessionGrid, JoiningGoesOnFromTheLastBeatOfTheGridBefore) {
  TSessionGrid grid;
  // The own grid sounded a beat due at kStart; the session has a beat heard at the same moment.
  grid.Restart(kStart);
  const auto session = Session(120, kStart + kLatency, 4);
  const auto heard = PassEveryMs(grid, session, 4, kStart, kStart + 1100);
  ASSERT_EQ(heard.size(), 2u) << "the beat already sounded is not sounded again";
  EXPECT_NEAR(heard[0].due, kStart + 500, 1e-6);
}

TEST(LastBeat, ItsMomentAndPlaceInTheBarTravelInOneWord) {
  const TLastBeat beat{1'234'567'890'123ull, 15};
  const TLastBeat back = TLastBeat::Of(beat.Word());
  EXPECT_EQ(back.due, beat.due);
  EXPECT_EQ(back.indexInBar, 15);
}

}  // namespace
