// SPDX-License-Identifier: GPL-3.0-or-later
// What the beat thread plays on each beat: the accent pattern, the silent bars, and the clicks
// between the beats.
#include "BeatPattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string SoundsOfABar(const TAccentPattern& pattern, unsigned beats) {
  std::string sounds;
  for (unsigned i = 0; i < beats; ++i) sounds += "Xx."[pattern.SoundOf(i)];
  return sounds;
}

TEST(BeatPatternTest, APatternRepeatsWithinTheBarAndOnlyItsFirstSixteenBeatsCount) {
  struct Case {
    std::string text;
    unsigned beats;
    std::string sounds;
  };
  const Case cases[] = {
      {"X.xX", 4, "X.xX"},
      {"X.", 5, "X.X.X"},
      {"x", 3, "xxx"},
      {"X.xx", 2, "X."},
      // Characters past the sixteenth would need more than the word's bits.
      {"................XXXXXXXXXXXXXXXXXXXXXXXX", 16, "................"},
      {"xxxxxxxxxxxxxxx.X", 16, "xxxxxxxxxxxxxxx."},
  };
  for (const Case& c : cases) {
    const auto pattern = TAccentPattern::FromText(c.text);
    ASSERT_TRUE(pattern) << c.text;
    EXPECT_EQ(SoundsOfABar(TAccentPattern::FromWord(pattern->Word()), c.beats), c.sounds) << c.text;
  }
  EXPECT_EQ(SoundsOfABar(TAccentPattern(), 4), "Xxxx") << "without one, the major tick on the first beat";
}

// Bars in which a beat sounds ("S") or is silent ("-"), a beat a bar, from a switch that the
// test changes before the beat at some bars.
TEST(BeatPatternTest, SilentBarsAreCountedFromTheFirstBarLineAfterTheyAreTurnedOn) {
  TSilentBarsSwitch on{.on = true, .bars = {1, 2}, .turnedOn = 1};
  TSilentBarsCount count;
  const auto bars = [&count](const TSilentBarsSwitch& Switch, int n, bool barLine = true) {
    std::string heard;
    for (int i = 0; i < n; ++i) {
      const TSilentBarsSwitch passed = TSilentBarsSwitch::FromWord(Switch.Word());
      count.BeatSounded(passed, barLine);
      heard += count.Silent(passed) ? "-" : "S";
    }
    return heard;
  };
  EXPECT_EQ(bars(on, 7), "S--S--S");
  const TSilentBarsSwitch off{.on = false, .bars = {1, 2}, .turnedOn = 1};
  EXPECT_EQ(bars(on, 1), "-");
  EXPECT_EQ(bars(off, 2), "SS") << "off sounds at once";
  on.turnedOn = 2;
  EXPECT_EQ(bars(on, 1, false), "S") << "turned on within a bar: that bar is played";
  EXPECT_EQ(bars(on, 4), "S--S");
  on.turnedOn = 3;
  EXPECT_EQ(bars(on, 1, false), "S") << "and again, after silent bars too";
  EXPECT_EQ(bars(on, 3), "S--");
}

TEST(BeatPatternTest, ClicksBetweenBeatsFallOnExactFractionsAndALatePassSkipsToTheLatest) {
  TSubClicks clicks;
  clicks.BeatSounded();
  // A beat at 1000 ms and the next at 1666.667: three clicks a beat.
  const double beat = 1000, next = 1000 + 2000.0 / 3;
  EXPECT_DOUBLE_EQ(*clicks.NextDue(beat, next, 3), 1000 + 2000.0 / 9);
  EXPECT_FALSE(clicks.TakeDue(beat, next, 3, 1222, false)) << "due in the next tick";
  EXPECT_DOUBLE_EQ(*clicks.TakeDue(beat, next, 3, 1223, false), 1000 + 2000.0 / 9);
  EXPECT_DOUBLE_EQ(*clicks.NextDue(beat, next, 3), 1000 + 4000.0 / 9);
  // Four a beat from now on: the next is the first past the one sounded, at 2/4.
  EXPECT_DOUBLE_EQ(*clicks.NextDue(beat, next, 4), 1000 + 2000.0 / 6);
  EXPECT_FALSE(clicks.NextDue(beat, next, 1)) << "one a beat: none between";

  clicks.BeatSounded();
  EXPECT_DOUBLE_EQ(*clicks.TakeDue(0, 500, 4, 400, false), 375) << "the latest due, not a burst";
  EXPECT_FALSE(clicks.NextDue(0, 500, 4));

  clicks.BeatSounded();
  EXPECT_FALSE(clicks.TakeDue(0, 500, 4, 130, true)) << "due while paused: not sounded late";
  EXPECT_DOUBLE_EQ(*clicks.TakeDue(0, 500, 4, 250, true), 250) << "due at the resume itself";
}

}  // namespace
