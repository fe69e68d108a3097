// SPDX-License-Identifier: GPL-3.0-or-later
// The tempo trainer: its tempo bar by bar, and its starts and stops as the beat thread sees
// them.
#include "TempoTrainer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

TEST(TempoTrainerTest, TheTempoStepsEveryFewBarsAndHoldsAtItsTarget) {
  struct Case {
    TTrainerPlan plan;
    std::uint64_t bars;
    int tempo;
  };
  const TTrainerPlan up{80, 120, 2, 4};
  const TTrainerPlan down{120, 80, -3, 1};  // 80 is no whole number of steps away
  const Case cases[] = {
      {up, 0, 80},     {up, 3, 80},      {up, 4, 82},     {up, 79, 118},
      {up, 80, 120},   {up, 1000, 120},  {up, std::numeric_limits<std::uint64_t>::max(), 120},
      {down, 1, 117},  {down, 13, 81},   {down, 14, 80},  {down, 500, 80},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.plan.TempoAfter(c.bars), c.tempo) << c.plan.from << "-" << c.plan.to << " after " << c.bars;
}

TEST(TempoTrainerTest, AtEachBarLineItSaysOnlyTheTempiThatChangeAndAStartBeginsAfresh) {
  TTempoTrainer trainer;
  TTrainerSwitch Switch{.running = true, .plan = {120, 110, -5, 2}, .starts = 1};
  // What the beat thread reads: the switch through its word.
  const auto barLine = [&] { return trainer.AtBarLine(TTrainerSwitch::FromWord(Switch.Word())); };
  const std::optional<int> none;
  EXPECT_EQ(barLine(), 120) << "its first tempo at once";
  EXPECT_EQ(barLine(), none);
  EXPECT_EQ(barLine(), 115);
  EXPECT_EQ(barLine(), none);
  EXPECT_EQ(barLine(), 110);
  EXPECT_EQ(barLine(), none);
  EXPECT_EQ(barLine(), none) << "held";

  Switch.running = false;
  EXPECT_EQ(barLine(), none);
  Switch.running = true;
  Switch.starts = 2;
  EXPECT_EQ(barLine(), 120) << "started again, from the first tempo";
  Switch.starts = 3;  // stopped and started within one bar
  EXPECT_EQ(barLine(), 120);
  EXPECT_EQ(barLine(), none);
}

}  // namespace
