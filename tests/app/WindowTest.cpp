// SPDX-License-Identifier: GPL-3.0-or-later
// The skinned window with the whole application: painting, lamps, PAUSE and OFF, Ctrl+Q,
// dragging.
#include "AppFixture.h"
#include "PngWriter.h"

#include <functional>

namespace {

using os::input::MouseButton;

TEST_F(AppTest, TheWindowShowsTheSkinWithTheLampsOfTheBeat) {
  Start();  // held just after the accented beat: both lamps lit
  EXPECT_TRUE(Shows(Inside().BmpGreenOn(), skin::kGreenLamp));
  EXPECT_TRUE(Shows(Inside().BmpRedOn(), skin::kRedLamp));
  EXPECT_TRUE(Shows(Inside().BmpPauseUp(), skin::kPauseKey));
  EXPECT_TRUE(Shows(Inside().BmpOffUp(), skin::kOffKey));
  EXPECT_EQ(Pixel(5, 100), Inside().BmpBack()->Pixel(5, 100));

  const auto picture = headless::Presented(FMain->Handle());
  ASSERT_TRUE(picture && picture->visible);
  pendulix_tools::WritePng(PENDULIX_PICTURE_DIR "/window-lit.png", 144, 106, picture->picture.pixels, 4);

  RunBeatUntil(T + 132);  // the note-off pass: both off
  EXPECT_TRUE(Shows(Inside().BmpGreenOff(), skin::kGreenLamp));
  EXPECT_TRUE(Shows(Inside().BmpRedOff(), skin::kRedLamp));
  RunBeatUntil(T + 502);  // the second beat: green alone
  EXPECT_TRUE(Shows(Inside().BmpGreenOn(), skin::kGreenLamp));
  EXPECT_TRUE(Shows(Inside().BmpRedOff(), skin::kRedLamp));
}

TEST_F(AppTest, PausePressedAndReleasedOnItTogglesAndTheLampsFreeze) {
  Start();
  Press(kPauseClick.x, kPauseClick.y);
  EXPECT_TRUE(Shows(Inside().BmpPauseDown(), skin::kPauseKey));
  Move(200, 80);
  EXPECT_TRUE(Shows(Inside().BmpPauseUp(), skin::kPauseKey));
  Move(kPauseClick.x, kPauseClick.y);
  EXPECT_TRUE(Shows(Inside().BmpPauseDown(), skin::kPauseKey));
  Release(kPauseClick.x, kPauseClick.y);
  EXPECT_TRUE(Inside().Paused());
  EXPECT_TRUE(Shows(Inside().BmpPauseDown(), skin::kPauseKey));

  // Paused: no beat, the lamps as they were, also through a repaint.
  clock->ReleaseHold();
  clock->Advance(5000);
  const std::size_t sent = device->Count();
  InvalidateRect(FMain->Handle(), nullptr, TRUE);
  headless::RunUntilIdle();
  EXPECT_EQ(device->Count(), sent);
  EXPECT_TRUE(Shows(Inside().BmpGreenOn(), skin::kGreenLamp));
  EXPECT_TRUE(Shows(Inside().BmpPauseDown(), skin::kPauseKey));

  Press(kPauseClick.x, kPauseClick.y);
  Release(kPauseClick.x, kPauseClick.y);
  EXPECT_FALSE(Inside().Paused());
  EXPECT_TRUE(Shows(Inside().BmpPauseUp(), skin::kPauseKey));
  RunBeatUntil(clock->NowMs() + 100);
  ASSERT_EQ(NoteOns().size(), 2u) << "the next beat of the bar comes within 100 ms of the resume";
  EXPECT_EQ(NoteOns()[1].Data1(), 33);
}

// The pixels themselves, not the skin's geometry: a change of where a press counts shows here.
TEST_F(AppTest, PressesOnTheEdgesOfTheKeys) {
  struct Case {
    int x, y;
    TPressTarget target;
  };
  const Case cases[] = {{12, 68, ptPause}, {69, 94, ptPause}, {76, 68, ptOff}, {133, 94, ptOff},
                        {40, 67, ptMove},  {40, 95, ptMove},  {11, 80, ptMove}, {72, 80, ptMove}};
  Start();
  for (const Case& c : cases) {
    Press(c.x, c.y);
    EXPECT_EQ(Inside().PressTarget(), c.target) << c.x << "," << c.y;
    Move(0, 0);
    Release(0, 0);  // off every key: nothing toggles, nothing closes
  }
  EXPECT_FALSE(Inside().Paused());
  EXPECT_TRUE(Shows(Inside().BmpPauseUp(), skin::kPauseKey));
}

TEST_F(AppTest, AReleaseOffTheKeyDoesNothingButRestoresThePausedFace) {
  Start();
  Press(kPauseClick.x, kPauseClick.y);
  Move(100, 80);
  Release(100, 80);  // on OFF: neither a toggle nor a close
  EXPECT_FALSE(Inside().Paused());
  EXPECT_TRUE(Shows(Inside().BmpPauseUp(), skin::kPauseKey));

  Inside().TogglePause();
  Press(kPauseClick.x, kPauseClick.y);
  Move(40, 20);
  EXPECT_TRUE(Shows(Inside().BmpPauseUp(), skin::kPauseKey)) << "leaving the key shows it up, also while paused";
  Release(40, 20);
  EXPECT_TRUE(Inside().Paused());
  EXPECT_TRUE(Shows(Inside().BmpPauseDown(), skin::kPauseKey));

  Press(100, 80);  // OFF
  EXPECT_TRUE(Shows(Inside().BmpOffDown(), skin::kOffKey));
  Move(100, 20);
  EXPECT_TRUE(Shows(Inside().BmpOffUp(), skin::kOffKey));
  Release(kPauseClick.x, kPauseClick.y);  // on PAUSE: nothing
  EXPECT_TRUE(Inside().Paused());
}

TEST_F(AppTest, ACancelledCaptureEndsThePressWithoutEffect) {
  Start();
  Inside().TogglePause();
  Press(kPauseClick.x, kPauseClick.y);
  os::input::CancelMode();
  headless::RunUntilIdle();
  EXPECT_FALSE(Inside().MouseHeld());
  EXPECT_TRUE(Inside().Paused());
  EXPECT_TRUE(Shows(Inside().BmpPauseDown(), skin::kPauseKey));
}

TEST_F(AppTest, ADoubleClickOnPauseTogglesTwiceAndTheRightButtonActsAlike) {
  Start();
  for (int i = 0; i < 2; ++i) {
    Press(kPauseClick.x, kPauseClick.y);
    Release(kPauseClick.x, kPauseClick.y);
  }
  EXPECT_FALSE(Inside().Paused());
  Press(kPauseClick.x, kPauseClick.y, MouseButton::Right);
  Release(kPauseClick.x, kPauseClick.y, MouseButton::Right);
  EXPECT_TRUE(Inside().Paused());
}

TEST_F(AppTest, DraggingMovesTheWindowAndTheNewPlaceIsWritten) {
  WriteSettings("[POSITION]\nLeft=300\nTop=200\n");
  Start();
  Press(50, 100);
  Move(60, 95);  // the pointer moved by (+10, -5) on the screen
  EXPECT_EQ(FMain->Left(), 310);
  EXPECT_EQ(FMain->Top(), 195);
  EXPECT_EQ(FMain->Width(), 144);
  Release(50, 100);
  Move(90, 90);
  EXPECT_EQ(FMain->Left(), 310) << "after the release, moves do nothing";
  Quit();
  const auto lines = SettingsLines();
  EXPECT_EQ(lines.at(0), "POSITION/Left=310");
  EXPECT_EQ(lines.at(1), "POSITION/Top=195");
}

// A drag by the right or middle button is the left's equal: it holds the mouse, so that its
// release ends it wherever it happens, and a press and release of another button on the way
// changes nothing.
class AppDragTest : public AppTest, public ::testing::WithParamInterface<MouseButton> {};

TEST_P(AppDragTest, ADragByAnyButtonEndsWithTheReleaseOfThatButtonAlone) {
  const MouseButton button = GetParam();
  WriteSettings("[POSITION]\nLeft=300\nTop=200\n");
  Start();
  Press(40, 10, button);
  Move(170, 90);  // off the window: it follows, by (+130, +80)
  EXPECT_EQ(FMain->Left(), 430);
  EXPECT_EQ(FMain->Top(), 280);
  if (button != MouseButton::Left) {
    Press(40, 10);  // the left button, meanwhile
    Release(40, 10);
  }
  Move(50, 20);
  EXPECT_EQ(FMain->Left(), 440) << "the drag went on";
  Release(300, 300, button);  // far off the window
  EXPECT_FALSE(Inside().MouseHeld());
  EXPECT_EQ(GetCapture(), HWND{});
  Move(-80, -60);  // over the place the window had
  EXPECT_EQ(FMain->Left(), 440);
  EXPECT_EQ(FMain->Top(), 290);
  Quit();
  EXPECT_EQ(SettingsLines().at(0), "POSITION/Left=440");
}

INSTANTIATE_TEST_SUITE_P(EachButton, AppDragTest,
                         ::testing::Values(MouseButton::Left, MouseButton::Right, MouseButton::Middle));

TEST_F(AppTest, ACancelledCaptureEndsADragByTheRightButton) {
  WriteSettings("[POSITION]\nLeft=300\nTop=200\n");
  Start();
  Press(40, 10, MouseButton::Right);
  os::input::CancelMode();
  headless::RunUntilIdle();
  EXPECT_FALSE(Inside().MouseHeld());
  Move(60, 20);
  EXPECT_EQ(FMain->Left(), 300);
}

// T held down repeats: the window system's auto-repeat is no tap. (Taps within the same
// millisecond would set the fastest tempo.)
TEST_F(AppTest, TheRepeatsOfAHeldTAreNoTaps) {
  Start();
  ASSERT_TRUE(FMain->SBTempo->Focused());
  os::input::KeyDown('T');
  for (int repeat = 0; repeat < 5; ++repeat) {
    os::input::Text("t");
    os::input::KeyDown('T');
  }
  os::input::Text("t");
  os::input::KeyUp('T');
  headless::RunUntilIdle();
  EXPECT_EQ(FMain->SBTempo->Value(), 120);
  headless::PressKey('T', "t");  // pressed again: the second tap
  headless::RunUntilIdle();
  EXPECT_EQ(FMain->SBTempo->Value(), 250);
}

TEST_F(AppTest, OffPressedAndReleasedOnItEndsTheApplication) {
  Start();
  Press(100, 80);
  Release(100, 80);
  clock->ReleaseHold();
  MSG message;
  EXPECT_FALSE(GetMessage(&message, HWND{}, 0, 0)) << "the quit message is posted";
  PostQuitMessage(0);
}

// Ctrl+Q in either box ends the program as OFF does, with every setting written back, what was
// typed into the box included; a Q alone, or with Alt as well, does not.
class CtrlQTest : public AppTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CtrlQTest, EndsTheApplicationWithEverySettingWritten) {
  Start();
  TSpinBox* box = GetParam() ? FMain->SBBeats : FMain->SBTempo;
  box->SetFocus();
  box->SelectAll();
  headless::Type(GetParam() ? "3" : "90");
  headless::PressKey('Q', "q");
  headless::WithKeyHeld(VK_MENU, [] { headless::WithKeyHeld(VK_CONTROL, [] { headless::PressKey('Q'); }); });
  headless::RunUntilIdle();
  MSG message;
  ASSERT_FALSE(PeekMessage(&message, HWND{}, WM_QUIT, WM_QUIT, 0)) << "still running";

  headless::WithKeyHeld(VK_CONTROL, [] { headless::PressKey('Q'); });
  headless::RunUntilIdle();
  ASSERT_TRUE(PeekMessage(&message, HWND{}, WM_QUIT, WM_QUIT, 0)) << "the quit message is posted";
  clock->ReleaseHold();
  Application->Run();
  FMain = nullptr;
  EXPECT_EQ(SettingsLines(), (std::vector<std::string>{
                                 "POSITION/Left=440", "POSITION/Top=331",
                                 GetParam() ? "PENDULIX/Tempo=120" : "PENDULIX/Tempo=90",
                                 GetParam() ? "PENDULIX/Beats=3" : "PENDULIX/Beats=4", "MIDI/Device=-1",
                                 "MIDI/MinorTick=33", "MIDI/MajorTick=37", "MIDI/Velocity=127"}));
}

INSTANTIATE_TEST_SUITE_P(EitherBox, CtrlQTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InTheBeatsBox" : "InTheTempoBox"; });

}  // namespace

// A step of a number box repaints only what it changes: the rest of the window, the other box
// and its arrows included, stays as it was, and what is shown is what a whole repaint shows.
// A paint of one button's rectangle once drew the whole background over both boxes.
class StepPictureTest : public AppTest {
 protected:
  std::vector<std::uint32_t> Shown() const {
    const auto presented = headless::Presented(FMain->Handle());
    return presented ? presented->picture.pixels : std::vector<std::uint32_t>{};
  }

  // The pixels of `after` that differ from `before` outside `allowed`, as "x,y" for the message.
  static std::string ChangedOutside(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after,
                                    const skin::Place& allowed) {
    if (before.size() != after.size()) return "a picture of another size";
    std::string changed;
    int count = 0;
    for (int y = 0; y < 106; ++y)
      for (int x = 0; x < 144; ++x) {
        const bool inside = x >= allowed.left && x < allowed.left + allowed.width && y >= allowed.top &&
                            y < allowed.top + allowed.height;
        if (inside || before[y * 144 + x] == after[y * 144 + x]) continue;
        if (++count <= 5) changed += " " + std::to_string(x) + "," + std::to_string(y);
      }
    return count == 0 ? "" : std::to_string(count) + " pixels changed, as" + changed;
  }

  // What the window shows now against what it shows once wholly repainted.
  std::string UnlikeAWholeRepaint() {
    const auto shown = Shown();
    InvalidateRect(FMain->Handle(), nullptr, TRUE);
    headless::RunUntilIdle();
    return ChangedOutside(shown, Shown(), skin::Place{0, 0, 0, 0});
  }
};

TEST_F(StepPictureTest, ArrowsAndKeysChangeOnlyTheirOwnBox) {
  struct Step {
    const char* what;
    bool beats;  // the beats box, else the tempo box
    std::function<void()> press, release;
  };
  const auto arrowPress = [this](int y) { return [this, y] { Press(95, y); }; };
  const auto arrowRelease = [this](int y) { return [this, y] { Release(95, y); }; };
  const auto key = [](WORD vk) {
    return [vk] {
      headless::PressKey(vk);
      headless::RunUntilIdle();
    };
  };
  const int tempoUp = skin::kTempoBox.top + 4, tempoDown = skin::kTempoBox.top + 16;
  const int beatsUp = skin::kBeatsBox.top + 4, beatsDown = skin::kBeatsBox.top + 16;
  const Step steps[] = {
      {"a click on the tempo box's up arrow", false, arrowPress(tempoUp), arrowRelease(tempoUp)},
      {"a click on the tempo box's down arrow", false, arrowPress(tempoDown), arrowRelease(tempoDown)},
      {"a click on the beats box's up arrow", true, arrowPress(beatsUp), arrowRelease(beatsUp)},
      {"a click on the beats box's down arrow", true, arrowPress(beatsDown), arrowRelease(beatsDown)},
      {"a held press on the tempo box's up arrow", false,
       [&] {
         arrowPress(tempoUp)();
         headless::RunFor(1000);  // the press repeats
       },
       arrowRelease(tempoUp)},
      {"the Up key in the tempo box", false, key(VK_UP), [] {}},
      {"the Down key in the beats box", true, key(VK_DOWN), [] {}},
  };
  Start();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const skin::Place box = step.beats ? skin::kBeatsBox : skin::kTempoBox;
    // The box has the focus already: a focus that moves changes the other box's look.
    (step.beats ? FMain->SBBeats : FMain->SBTempo)->SetFocus();
    headless::RunUntilIdle();
    const auto before = Shown();
    step.press();
    EXPECT_EQ(ChangedOutside(before, Shown(), box), "") << "while pressed";
    EXPECT_EQ(UnlikeAWholeRepaint(), "") << "while pressed";
    step.release();
    EXPECT_EQ(ChangedOutside(before, Shown(), box), "") << "after the release";
    EXPECT_EQ(UnlikeAWholeRepaint(), "") << "after the release";
  }
  EXPECT_EQ(FMain->SBBeats->Value(), 3);
  EXPECT_GT(FMain->SBTempo->Value(), 121);
}
