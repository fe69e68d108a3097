// SPDX-License-Identifier: GPL-3.0-or-later
// The up/down button: its picture to the pixel, what it invalidates, and its presses with
// auto-repeat over virtual time.
#include <gtest/gtest.h>

#include "SpinBox.h"
#include "os/ScreenBackend.h"
#include "os/testing/Timers.h"
#include "os/Time.h"
#include "support/InjectedInput.h"
#include "support/TestForm.h"

namespace {

using Picture = std::vector<std::string>;

// Puts an up/down button on a test form, sends it mouse input and checks its pixels, the area it
// invalidates and the clicks it reports. Pictures are compared as rows of letters, one for each
// colour in this legend. Press notes the tick count, and the click handler stores each report with
// the time since then, so repeats can be checked to the millisecond. BmpIndex links the parts: 0
// is idle, 1 shows the upper half pressed and 2 the lower, and the repeats follow it too.
const std::map<TColor, char> kLegend{{clBtnFace, '.'},   {cl3DDkShadow, 'D'}, {clBtnShadow, 'S'},
                                     {clBtnHighlight, 'H'}, {clBtnText, 'T'}};

// down is false for the upper half and true for the lower. repeated is false for the press itself
// and true for the reports its timer makes.
struct Report {
  bool down;
  bool repeated;
  DWORD atMs;  // since the press
};

class SpinBoxBtnTest : public FormTest {
 protected:
  SpinBoxBtnTest() {
    button = New<TSpinBoxBtn>(nullptr);
    button->SetLeft(10);
    button->SetTop(5);
    button->SetParent(form);
    button->OnBtnClick = [this](TSpinBoxBtn* sender, bool down, bool repeated) {
      EXPECT_EQ(sender, button);
      reports.push_back({down, repeated, GetTickCount() - pressedAt});
    };
    Run();
  }

  Picture Drawn() { return form->Picture(button->BoundsRect(), kLegend); }

  // x and y count from the button's corner and are moved to the form's coordinates here. The time
  // is taken before the event is sent, because the first report is made while the press is
  // handled.
  void Press(int x, int y, os::input::MouseButton which = os::input::MouseButton::Left) {
    pressedAt = GetTickCount();
    headless::MouseDown(form->Handle(), button->Left() + x, button->Top() + y, which);
    Run();
  }
  void Release(int x, int y, os::input::MouseButton which = os::input::MouseButton::Left) {
    headless::MouseUp(form->Handle(), button->Left() + x, button->Top() + y, which);
    Run();
  }

  TSpinBoxBtn* button;
  std::vector<Report> reports;
  DWORD pressedAt = 0;
};

// The height of 21 gives two halves of 21 / 2 = 10 rows, the lower one from row 10, which leaves
// row 20 over.
TEST_F(SpinBoxBtnTest, IdleButtonIsTwoRaisedHalvesWithArrows) {
  EXPECT_EQ(button->Width(), 14);
  EXPECT_EQ(button->Height(), 21);
  const Picture expected{
      ".............D",  // 0
      ".HHHHHHHHHHHSD",  //
      ".H..........SD",  //
      ".H....T.....SD",  // apex (6, 3)
      ".H...TTT....SD",  //
      ".H..TTTTT...SD",  // base (4, 5) to (8, 5)
      ".H..........SD",  //
      ".H..........SD",  //
      ".SSSSSSSSSSSSD",  //
      "DDDDDDDDDDDDDD",  // 9: the dark frame's bottom row
      ".............D",  // 10: the lower half
      ".HHHHHHHHHHHSD",  //
      ".H..........SD",  //
      ".H..........SD",  //
      ".H..TTTTT...SD",  // base (4, 14) to (8, 14)
      ".H...TTT....SD",  //
      ".H....T.....SD",  // apex (6, 16)
      ".H..........SD",  //
      ".SSSSSSSSSSSSD",  //
      "DDDDDDDDDDDDDD",  //
      "..............",  // 20: the odd row belongs to neither half
  };
  EXPECT_EQ(Drawn(), expected);
}

TEST_F(SpinBoxBtnTest, PressedUpperHalfIsSunkenWithTheArrowMovedDownRight) {
  button->SetBmpIndex(1);
  Run();
  const Picture expected{
      "SSSSSSSSSSSSSH",  //
      "SDDDDDDDDDDD.H",  //
      "SD...........H",  //
      "SD...........H",  //
      "SD.....T.....H",  // apex (7, 4)
      "SD....TTT....H",  //
      "SD...TTTTT...H",  // base (5, 6) to (9, 6)
      "SD...........H",  //
      "S............H",  //
      "HHHHHHHHHHHHHH",  //
  };
  Picture upper = Drawn();
  // Only rows 0 to 9 are compared in full; row 14, the base of the lower arrow, stands for the
  // other half.
  upper.resize(10);
  EXPECT_EQ(upper, expected);
  EXPECT_EQ(Drawn()[14], ".H..TTTTT...SD") << "the lower half stays raised";
}

TEST_F(SpinBoxBtnTest, ArrowsOfA13By20ButtonAndOfAVerySmallOne) {
  // With an even height the halves fill the button, so row 19 is the lower frame's bottom and no
  // row is left over.
  button->SetBounds(10, 5, 13, 20);
  Run();
  Picture picture = Drawn();
  ASSERT_EQ(picture.size(), 20u);
  EXPECT_EQ(picture[3], ".H....T....SD");
  EXPECT_EQ(picture[5], ".H..TTTTT..SD");
  EXPECT_EQ(picture[10], "............D") << "the lower half starts at row 10";
  EXPECT_EQ(picture[14], ".H..TTTTT..SD");
  EXPECT_EQ(picture[16], ".H....T....SD");
  EXPECT_EQ(picture[19], "DDDDDDDDDDDDD");

  // Halves 4 pixels high: the arrows are still triangles, D = 1, drawn over the frame.
  button->SetBounds(10, 5, 10, 8);
  Run();
  const Picture small{
      ".........D",  //
      ".HHHTHHHSD",  //
      ".SSTTTSSSD",  //
      "DDDDDDDDDD",  //
      ".........D",  //
      ".HHTTTHHSD",  //
      ".SSSTSSSSD",  //
      "DDDDDDDDDD",  //
  };
  EXPECT_EQ(Drawn(), small);
}

TEST_F(SpinBoxBtnTest, DisabledArrowsAreGrey) {
  button->SetEnabled(false);
  Run();
  // These are the tips of both arrows and ends of their bases, at the places the idle picture
  // shows.
  for (auto [x, y] : {std::pair{6, 3}, {4, 5}, {8, 5}, {6, 16}, {4, 14}})
    EXPECT_EQ(form->Pixel(button->Left() + x, button->Top() + y), ColorToPixel(clGrayText)) << x << "," << y;
}

TEST_F(SpinBoxBtnTest, WritingBmpIndexInvalidatesOnlyTheHalvesThatChange) {
  const RECT upper{10, 5, 24, 15};
  // The lower rectangle is 11 rows high, from 15 to 26, because it takes in the odd last row that
  // neither half paints as its own.
  const RECT lower{10, 15, 24, 26};
  const RECT whole{10, 5, 24, 26};
  struct Step {
    int from, to;
    RECT invalid;
  };
  for (const Step& step : {Step{0, 1, upper}, Step{1, 0, upper}, Step{0, 2, lower}, Step{1, 2, whole},
                           Step{2, 1, whole}, Step{2, 2, RECT{}}, Step{0, 0, RECT{}}}) {
    button->SetBmpIndex(step.from);
    // Lets the first write be painted, so that the update rectangle read below comes from the
    // second write alone.
    Run();
    button->SetBmpIndex(step.to);
    // Going between 1 and 2 raises one half and sinks the other, so both are invalid; writing the
    // value already held leaves the rectangle empty.
    EXPECT_EQ(UpdateRect(), step.invalid) << step.from << " -> " << step.to;
    EXPECT_EQ(button->BmpIndex(), step.to);
    PAINTSTRUCT paint;
    BeginPaint(form->Handle(), &paint);
    EXPECT_FALSE(paint.fErase) << "the background is not erased";
    EndPaint(form->Handle(), &paint);
  }
}

TEST_F(SpinBoxBtnTest, HiddenButtonInvalidatesNothing) {
  button->SetVisible(false);
  Run();
  // The index is stored even while the button is hidden; only the invalidation is left out.
  button->SetBmpIndex(1);
  EXPECT_EQ(UpdateRect(), RECT{});
  EXPECT_EQ(button->BmpIndex(), 1);
}

TEST_F(SpinBoxBtnTest, HeldPressReportsAtOnceThenRepeatsFrom400MsEvery100Ms) {
  Press(6, 2);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(reports[0].down);
  EXPECT_FALSE(reports[0].repeated);
  EXPECT_EQ(button->BmpIndex(), 1);

  headless::RunFor(1000);
  Release(6, 2);
  std::vector<DWORD> repeats;
  for (const Report& report : reports)
    if (report.repeated) repeats.push_back(report.atMs);
  // A timer due exactly at the end of the run still fires, hence the repeat at 1000. With the
  // press itself these seven make the eight reports expected below.
  EXPECT_EQ(repeats, (std::vector<DWORD>{400, 500, 600, 700, 800, 900, 1000}));
  EXPECT_EQ(button->BmpIndex(), 0);

  headless::RunFor(1000);
  EXPECT_EQ(reports.size(), 8u) << "the release stops the repeats";
  EXPECT_FALSE(os::NextTimerDue());
}

TEST_F(SpinBoxBtnTest, HalfIsChosenByTheRowPressed) {
  struct Case {
    int y;
    int bmpIndex;
    bool down;
  };
  // Row 10 is painted as the top of the lower half, yet a press on it counts as the upper one. The
  // lower half takes presses from row 11 on, including the left-over row 20.
  for (const Case& c : {Case{0, 1, false}, Case{10, 1, false}, Case{11, 2, true}, Case{20, 2, true}}) {
    reports.clear();
    Press(6, c.y);
    EXPECT_EQ(button->BmpIndex(), c.bmpIndex) << "row " << c.y;
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].down, c.down) << "row " << c.y;
    Release(6, c.y);
  }
}

TEST_F(SpinBoxBtnTest, RepeatsFollowTheHalfShownPressed) {
  Press(6, 2);
  headless::RunFor(400);
  // The repeat looks at the index when it fires, not at the row pressed: the one at 400 ms reports
  // up, the one at 500 ms reports down.
  button->SetBmpIndex(2);
  headless::RunFor(100);
  Release(6, 2);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_FALSE(reports[1].down);
  EXPECT_TRUE(reports[2].down);
}

TEST_F(SpinBoxBtnTest, RightButtonAndDisabledButtonDoNothing) {
  Press(6, 2, os::input::MouseButton::Right);
  headless::RunFor(600);
  Release(6, 2, os::input::MouseButton::Right);
  button->SetEnabled(false);
  Press(6, 2);
  headless::RunFor(600);
  Release(6, 2);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(button->BmpIndex(), 0);
  EXPECT_FALSE(os::NextTimerDue());
}

TEST_F(SpinBoxBtnTest, TheMouseDownEventFiresForEveryButton) {
  std::vector<TMouseButton> pressed;
  // This event comes for the right button too, while OnBtnClick answers the left one alone.
  button->OnMouseDown = [&](TObject*, TMouseButton which, TShiftState, int, int) { pressed.push_back(which); };
  Press(6, 2, os::input::MouseButton::Right);
  Release(6, 2, os::input::MouseButton::Right);
  Press(6, 2);
  Release(6, 2);
  EXPECT_EQ(pressed, (std::vector<TMouseButton>{mbRight, mbLeft}));
}

TEST_F(SpinBoxBtnTest, ReleaseOutsideTheButtonStillEndsThePress) {
  Press(6, 2);
  // This is (110, 1) on the form, well outside the button, which still gets the release because it
  // holds the capture since the press.
  Release(100, -4);
  EXPECT_EQ(button->BmpIndex(), 0);
  EXPECT_FALSE(os::NextTimerDue());
}

TEST_F(SpinBoxBtnTest, LostCaptureOrDisablingEndsTheRepeats) {
  Press(6, 2);
  // Takes the capture away without a button-up message, so the button must return to idle by
  // itself.
  os::input::CancelMode();
  Run();
  EXPECT_EQ(button->BmpIndex(), 0);
  EXPECT_FALSE(os::NextTimerDue());

  Press(6, 15);
  button->SetEnabled(false);
  // Disabling resets the picture at once, before any further messages are handled. Enabling the
  // button again while the mouse is still down does not resume the repeats.
  EXPECT_EQ(button->BmpIndex(), 0);
  headless::RunFor(1000);
  button->SetEnabled(true);
  headless::RunFor(1000);
  EXPECT_EQ(reports.size(), 2u) << "only the two presses";
  Release(6, 15);
}

TEST_F(SpinBoxBtnTest, DestroyingAHeldButtonStopsItsTimer) {
  Press(6, 2);
  ASSERT_TRUE(os::NextTimerDue());
  button->Free();
  EXPECT_FALSE(os::NextTimerDue());
  headless::RunFor(1000);
  // (16, 7) is the spot pressed before, written in the form's coordinates because Release would
  // read the position of the button just freed.
  headless::MouseUp(form->Handle(), 16, 7);
  Run();
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(SpinBoxBtnTest, AnExceptionFromARepeatGoesToTheApplicationAndRepeatsGoOn) {
  int failures = 0;
  // The handler is global, so it is put back before the check for the sake of the tests that
  // follow.
  const auto saved = ApplicationHandleException;
  ApplicationHandleException = [&] { ++failures; };
  button->OnBtnClick = [](TSpinBoxBtn*, bool, bool repeated) {
    if (repeated) throw Exception("step failed");
  };
  Press(6, 2);
  headless::RunFor(600);
  Release(6, 2);
  ApplicationHandleException = saved;
  // Repeats fall at 400, 500 and 600 ms and each one throws; the first report does not.
  EXPECT_EQ(failures, 3);
}

TEST_F(SpinBoxBtnTest, TwoButtonsOnOneWindowRunTheirOwnTimers) {
  auto* other = New<TSpinBoxBtn>(nullptr);
  other->SetBounds(40, 5, 14, 21);
  other->SetParent(form);
  std::vector<DWORD> otherRepeats;
  other->OnBtnClick = [&](TSpinBoxBtn*, bool, bool repeated) {
    if (repeated) otherRepeats.push_back(GetTickCount() - pressedAt);
  };
  Press(6, 2);
  headless::RunFor(250);
  // A second press while the first is held, as a second pointer would make it.
  other->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 2));
  headless::RunFor(400);
  // At 650 ms the first button has repeated three times. Its release goes to it as a message, so
  // the second button stays pressed.
  button->Perform(WM_LBUTTONUP, 0, MAKELPARAM(6, 2));
  headless::RunFor(200);
  Release(36, 2);  // the mouse's own release goes to the button that holds the capture

  std::vector<DWORD> repeats;
  for (const Report& report : reports)
    if (report.repeated) repeats.push_back(report.atMs);
  EXPECT_EQ(repeats, (std::vector<DWORD>{400, 500, 600}));
  // Times count from the first press. The second came at 250 ms, so its repeats start at 250 + 400
  // = 650 and go on until the run ends at 850.
  EXPECT_EQ(otherRepeats, (std::vector<DWORD>{650, 750, 850}));
  EXPECT_FALSE(os::NextTimerDue());
}

}  // namespace
