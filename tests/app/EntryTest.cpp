// SPDX-License-Identifier: GPL-3.0-or-later
// Tempo and beats typed and stepped into the running application.
#include "AppFixture.h"
#include "support/InjectedInput.h"
#include "os/Time.h"

#include <cmath>

namespace {

TEST_F(AppTest, EnterCommitsATypedTempoAndSelectsIt) {
  struct Case {
    std::string typed;
    int interval;
  };
  const Case cases[] = {{"90", 666}, {"130", 461}, {"", 7500}, {"5", 7500}, {"250", 240}};
  Start();
  for (const Case& c : cases) {
    const Word committed = Inside().TickThread().FInterval;
    FMain->SBTempo->SelectAll();
    headless::PressKey(VK_BACK);
    headless::Type(c.typed);
    headless::RunUntilIdle();
    EXPECT_EQ(Inside().TickThread().FInterval, committed) << "typing alone commits nothing";
    headless::PressKey(VK_RETURN, "\r");
    headless::RunUntilIdle();
    EXPECT_EQ(Inside().TickThread().FInterval, c.interval) << "typed '" << c.typed << "'";
    EXPECT_EQ(FMain->SBTempo->SelLength(), static_cast<int>(FMain->SBTempo->Text().size()));
  }
}

// Click into the box, Ctrl+A, type: the whole text is replaced, in either box.
TEST_F(AppTest, CtrlASelectsTheWholeTextOfEitherBox) {
  Start();
  for (TSpinBox* box : {FMain->SBTempo, FMain->SBBeats}) {
    box->SetFocus();
    box->SetSelStart(1);
    box->SetSelLength(0);
    headless::WithKeyHeld(VK_CONTROL, [] { headless::PressKey('A'); });
    headless::Type(box == FMain->SBTempo ? "121" : "3");
    headless::PressKey(VK_RETURN, "\r");
    headless::RunUntilIdle();
  }
  EXPECT_EQ(FMain->SBTempo->Value(), 121);
  EXPECT_EQ(Inside().TickThread().FInterval, 495);
  EXPECT_EQ(FMain->SBBeats->Value(), 3);
}

TEST_F(AppTest, TypingAloneIsNotHeardButIsWrittenAtExit) {
  Start();
  FMain->SBTempo->SelectAll();
  headless::Type("90");
  headless::RunUntilIdle();
  EXPECT_EQ(Inside().TickThread().FInterval, 500);
  Quit();
  const auto lines = SettingsLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PENDULIX/Tempo=90"), lines.end());
}

TEST_F(AppTest, OnlyDigitsAndControlCharactersReachTheBoxes) {
  Start();
  FMain->SBTempo->SelectAll();
  headless::Type("1-+.$a\xC3\xA9" "2");
  headless::RunUntilIdle();
  EXPECT_EQ(FMain->SBTempo->Text(), "12");
  EXPECT_FALSE(Inside().Paused());
}

TEST_F(AppTest, SpaceInEitherBoxPausesAndResumesAndTypesNothing) {
  Start();
  headless::Type(" ");
  headless::RunUntilIdle();
  EXPECT_TRUE(Inside().Paused());
  EXPECT_TRUE(Shows(Inside().BmpPauseDown(), skin::kPauseKey));
  FMain->SBBeats->SetFocus();
  headless::Type(" ");
  headless::RunUntilIdle();
  EXPECT_FALSE(Inside().Paused());
  EXPECT_EQ(FMain->SBTempo->Text(), "120");
  EXPECT_EQ(FMain->SBBeats->Text(), "4");
}

TEST_F(AppTest, StepsOfTheArrowKeysReachTheBeatAtOnceAndEnterSetsTheBarLength) {
  Start();
  headless::PressKey(VK_UP);
  headless::RunUntilIdle();
  EXPECT_EQ(FMain->SBTempo->Value(), 121);
  EXPECT_EQ(Inside().TickThread().FInterval, 495);

  FMain->SBBeats->SetFocus();
  FMain->SBBeats->SelectAll();
  headless::Type("3");
  headless::PressKey(VK_RETURN, "\r");
  headless::RunUntilIdle();
  EXPECT_EQ(Inside().TickThread().FBeats, 3);
}

// Typing 90, Tab, 3, Enter: the tempo is committed as the focus leaves its box, and the 3
// replaces the whole of the beats box's text, which Tab selected.
TEST_F(AppTest, TabAndShiftTabMoveBetweenTheBoxesAndTheBoxLeftCommitsItsText) {
  Start();
  ASSERT_TRUE(FMain->SBTempo->Focused());
  headless::Type("90");
  headless::PressKey(VK_TAB);
  headless::RunUntilIdle();
  EXPECT_TRUE(FMain->SBBeats->Focused());
  EXPECT_EQ(Inside().TickThread().FInterval, 666) << "the tempo box committed 90 as it lost the focus";
  EXPECT_EQ(FMain->SBTempo->Text(), "90") << "no Tab typed into the box";
  headless::Type("3");
  headless::PressKey(VK_RETURN, "\r");
  headless::RunUntilIdle();
  EXPECT_EQ(Inside().TickThread().FBeats, 3);
  EXPECT_EQ(FMain->SBBeats->Text(), "3");

  headless::WithKeyHeld(VK_SHIFT, [] { headless::PressKey(VK_TAB); });
  headless::RunUntilIdle();
  EXPECT_TRUE(FMain->SBTempo->Focused()) << "Shift+Tab goes back";
  headless::PressKey(VK_TAB);
  headless::PressKey(VK_TAB);
  headless::RunUntilIdle();
  EXPECT_TRUE(FMain->SBTempo->Focused()) << "Tab goes round the two boxes";
  EXPECT_EQ(Inside().TickThread().FInterval, 666);
  EXPECT_EQ(Inside().TickThread().FBeats, 3);
}

TEST_F(AppTest, AChangeWhilePausedIsHeardOnlyAfterThePause) {
  Start();
  Inside().TogglePause();
  FMain->SBTempo->SelectAll();
  headless::Type("240");
  headless::PressKey(VK_RETURN, "\r");
  headless::RunUntilIdle();
  EXPECT_EQ(Inside().TickThread().FInterval, 250);
  const std::size_t sent = device->Count();
  clock->ReleaseHold();
  clock->Advance(2000);
  EXPECT_EQ(device->Count(), sent);

  Inside().TogglePause();
  RunBeatUntil(clock->NowMs() + 600);
  const auto ons = NoteOns();
  ASSERT_GE(ons.size(), 3u);
  EXPECT_EQ(ons[2].tick - ons[1].tick, 250u) << "the new tempo, after the pause";
}

// Taps of the T key, with the beat paused so that the clock is the test's alone.
TEST_F(AppTest, TapsInEitherBoxSetTheTempoThroughTheTempoBox) {
  Start();
  Inside().TogglePause();
  const std::uint64_t base = clock->NowMs() + 1000;
  auto tapAt = [&](std::uint64_t moment, const char* key) {
    clock->Set(moment);
    headless::Type(key);
    headless::RunUntilIdle();
  };

  tapAt(base, "t");
  EXPECT_EQ(FMain->SBTempo->Text(), "120") << "one tap gives no tempo";
  tapAt(base + 400, "T");
  EXPECT_EQ(FMain->SBTempo->Text(), "150");
  EXPECT_EQ(Inside().TickThread().FInterval, 400);

  FMain->SBBeats->SetFocus();
  tapAt(base + 800, "t");
  EXPECT_EQ(FMain->SBBeats->Text(), "4") << "the key is not typed";
  tapAt(base + 3000, "t");
  EXPECT_EQ(Inside().TickThread().FInterval, 400) << "after a long gap a new series begins";
  tapAt(base + 3300, "t");
  EXPECT_EQ(FMain->SBTempo->Text(), "200");
  EXPECT_EQ(Inside().TickThread().FInterval, 300);

  // A tempo committed with Enter leaves the box's last reported value behind: taps back to
  // that value still reach the beat.
  FMain->SBTempo->SetFocus();
  FMain->SBTempo->SetValue(120);
  FMain->SBTempo->SelectAll();
  headless::Type("90");
  headless::PressKey(VK_RETURN, "\r");
  headless::RunUntilIdle();
  ASSERT_EQ(Inside().TickThread().FInterval, 666);
  tapAt(base + 6000, "t");
  tapAt(base + 6500, "t");
  EXPECT_EQ(FMain->SBTempo->Text(), "120");
  EXPECT_EQ(Inside().TickThread().FInterval, 500);
}

TEST_F(AppTest, ATappedTempoKeepsThePhaseOfTheBeat) {
  WriteSettings("[PENDULIX]\nTempo=60\n");
  Start();
  RunBeatUntil(T + 700);
  const DWORD firstTap = GetTickCount();
  headless::Type("t");
  headless::RunUntilIdle();
  RunBeatUntil(T + 1150);
  const DWORD secondTap = GetTickCount();
  headless::Type("t");
  headless::RunUntilIdle();
  const int tempo = static_cast<int>(std::lround(60000.0 / (secondTap - firstTap)));
  const DWORD interval = 60000 / tempo;
  ASSERT_EQ(FMain->SBTempo->Value(), tempo);
  ASSERT_EQ(Inside().TickThread().FInterval, interval);

  RunBeatUntil(T + 2000);
  const auto ons = NoteOns();
  ASSERT_GE(ons.size(), 3u);
  const DWORD lastBeat = ons[1].tick;
  ASSERT_LT(lastBeat, secondTap);
  // The next beat comes the new interval after the last one, not after the tap.
  EXPECT_GE(ons[2].tick - lastBeat, interval);
  EXPECT_LT(ons[2].tick - lastBeat, interval + 6);
}

}  // namespace
