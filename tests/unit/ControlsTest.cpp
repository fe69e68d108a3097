// SPDX-License-Identifier: GPL-3.0-or-later
// Controls: mouse input for windowless controls with capture, keys passed by reference,
// focus and its notifications, visible and enabled states, bounds, names, and ownership.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/InjectedInput.h"
#include "support/TestForm.h"
#include "vcl/Controls.h"

namespace {

// A windowless control that writes down its mouse events.
class TProbe : public TGraphicControl {
 public:
  // Covers x 20 to 49 and y 10 to 29 of the form. The mouse events count from its own corner, so a
  // press at (25, 15) of the form is noted as "down 5,5".
  explicit TProbe(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(20, 10, 30, 20); }
  std::vector<std::string> events;

 protected:
  void MouseDown(TMouseButton, TShiftState, int X, int Y) override { Note("down", X, Y); }
  void MouseUp(TMouseButton, TShiftState, int X, int Y) override { Note("up", X, Y); }
  void MouseMove(TShiftState, int X, int Y) override { Note("move", X, Y); }
  void Click() override { events.push_back("click"); }

 private:
  void Note(const char* what, int x, int y) { events.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y)); }
};

// A windowed control that writes down the keys its own handling gets after the events.
class TKeyProbe : public TWinControl {
 public:
  // Stands to the right of the probe without overlapping it, so a press meant for one cannot land
  // on the other.
  explicit TKeyProbe(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(60, 10, 30, 20); }
  std::vector<WPARAM> keysThrough;
  std::vector<WPARAM> charsThrough;

  // Notes the message as it stands once the key events have had it: a key they replaced shows its
  // new value, and one they set to 0 does not get here. The inherited call keeps the usual
  // handling going.
  void DefaultHandler(TMessage& Message) override {
    if (Message.Msg == WM_KEYDOWN) keysThrough.push_back(Message.WParam);
    if (Message.Msg == WM_CHAR) charsThrough.push_back(Message.WParam);
    TWinControl::DefaultHandler(Message);
  }
};

// A form with one windowless and one windowed child. Tests put input in with the headless helpers
// or os::input, then call Run() so that the handlers have run before anything is checked.
class ControlsTest : public FormTest {
 protected:
  // Both controls have the form as owner and parent, so the fixture keeps plain pointers and frees
  // nothing itself. The closing Run() comes before a test injects its first input.
  ControlsTest() {
    probe = New<TProbe>(form);
    probe->SetParent(form);
    keys = New<TKeyProbe>(form);
    keys->SetParent(form);
    Run();
  }

  // Takes form coordinates and runs the loop at once. Tests that want several events waiting
  // together call the headless functions themselves and then Run().
  void Down(int x, int y) { headless::MouseDown(form->Handle(), x, y), Run(); }
  void Up(int x, int y) { headless::MouseUp(form->Handle(), x, y), Run(); }

  TProbe* probe;
  TKeyProbe* keys;
};

TEST_F(ControlsTest, AWindowlessControlHoldsTheMouseFromPressToRelease) {
  Down(25, 15);
  // Far outside the probe, yet it still gets the move, as (150 - 20, 70 - 10) = (130, 60), because
  // the press gave it the capture.
  headless::MouseMove(form->Handle(), 150, 70);
  Run();
  Up(150, 70);
  Down(25, 15);
  Up(26, 16);
  // The first release falls outside the probe and makes no click. The second, at (6, 6), falls
  // inside, and the click comes before the "up".
  EXPECT_EQ(probe->events, (std::vector<std::string>{"down 5,5", "move 130,60", "up 130,60", "down 5,5", "click",
                                                      "up 6,6"}));
  EXPECT_FALSE(probe->MouseCapture());
  EXPECT_EQ(GetCapture(), HWND{});
}

// A press of the right button holds the mouse too, until that button's release: the left
// button's release on the way does not let it go.
TEST_F(ControlsTest, AnyButtonHoldsTheMouseUntilItsOwnRelease) {
  using os::input::MouseButton;
  headless::MouseDown(form->Handle(), 25, 15, MouseButton::Right);
  Run();
  headless::MouseMove(form->Handle(), 150, 70);
  headless::MouseDown(form->Handle(), 150, 70);
  headless::MouseUp(form->Handle(), 150, 70);
  Run();
  // The left button has gone down and up by now, but the right one that began the capture is still
  // held.
  EXPECT_TRUE(probe->MouseCapture());
  headless::MouseUp(form->Handle(), 160, 80, MouseButton::Right);
  Run();
  EXPECT_EQ(probe->events, (std::vector<std::string>{"down 5,5", "move 130,60", "down 130,60", "up 130,60",
                                                      "up 140,70"}));
  EXPECT_FALSE(probe->MouseCapture());
  EXPECT_EQ(GetCapture(), HWND{});
}

// The release is reported at (-1, -1), just outside the control, so a cancelled press does not
// count as a click.
TEST_F(ControlsTest, ACancelledCaptureArrivesAsAReleaseOutside) {
  Down(25, 15);
  os::input::CancelMode();
  Run();
  EXPECT_EQ(probe->events, (std::vector<std::string>{"down 5,5", "up -1,-1"}));
  EXPECT_EQ(GetCapture(), HWND{});
  // Pairs with the press above, as cancelling the mode injected no button release of its own.
  // Nothing is checked after it.
  Up(25, 15);
}

TEST_F(ControlsTest, ClicksOnADisabledOrHiddenWindowlessControlGoToItsParent) {
  std::vector<std::pair<int, int>> formPresses;
  // The form gets the presses in its own coordinates. The two cases press at x 25 and x 26, so the
  // list shows which of them arrived.
  form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) { formPresses.emplace_back(x, y); };
  probe->SetEnabled(false);
  Down(25, 15);
  Up(25, 15);
  // Enabled again before it is hidden, so that the second press tests invisibility alone.
  probe->SetEnabled(true);
  probe->SetVisible(false);
  Down(26, 15);
  Up(26, 15);
  EXPECT_TRUE(probe->events.empty());
  EXPECT_EQ(formPresses, (std::vector<std::pair<int, int>>{{25, 15}, {26, 15}}));
}

// A key held down repeats: its key-downs and the characters it types after the first carry the
// window system's repeat flag, which the handlers find in KeyData.
TEST_F(ControlsTest, TheKeyHandlersSeeWhetherAKeyRepeats) {
  keys->SetFocus();
  std::vector<bool> downs, presses;
  // KeyData holds the flags in its high word, which is where KF_REPEAT is tested. It is read
  // inside the handler because it is 0 again once the message is done.
  keys->OnKeyDown = [&](TObject*, Word&, TShiftState) { downs.push_back(HIWORD(keys->KeyData()) & KF_REPEAT); };
  keys->OnKeyPress = [&](TObject*, AnsiChar&) { presses.push_back(HIWORD(keys->KeyData()) & KF_REPEAT); };
  // The second round shows that a key-up ends the repeat: the next key-down, and its character,
  // count as first ones again.
  for (int press = 0; press < 2; ++press) {
    os::input::KeyDown('T');
    os::input::Text("t");
    os::input::KeyDown('T');
    os::input::Text("t");
    os::input::KeyUp('T');
  }
  Run();
  EXPECT_EQ(downs, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(presses, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(keys->KeyData(), 0) << "outside a key message";
}

TEST_F(ControlsTest, KeyEventsTakeTheKeyByReference) {
  keys->SetFocus();
  // Setting the key to 0 swallows it, and another value goes on in its place. D is left alone and
  // only shows that the shift state comes along.
  keys->OnKeyDown = [](TObject*, Word& key, TShiftState shift) {
    if (key == 'A') key = 0;
    if (key == 'B') key = 'C';
    if (key == 'D') {
      EXPECT_TRUE(shift.Contains(ssShift));
    }
  };
  std::vector<AnsiChar> offered;
  // The character is offered separately: 'a' arrives here although the key-down of A was set to 0.
  keys->OnKeyPress = [&](TObject*, AnsiChar& key) {
    offered.push_back(key);
    if (key == 'a') key = 0;
    if (key == 'b') key = 'c';
  };
  headless::PressKey('A', "a");
  headless::PressKey('B', "b");
  headless::WithKeyHeld(VK_SHIFT, [] { headless::PressKey('D', "D"); });
  // The two UTF-8 bytes are the character U+00E9, which fits 8 bits, so the handler sees 233.
  headless::PressKey(0xBA, "\xc3\xa9");      // é
  headless::PressKey(0xBA, "\xe2\x82\xac");  // a character beyond 8 bits goes on unchanged
  Run();
  // The last character, U+20AC, has no 8-bit value: the handler is offered '?', while the
  // control's own handling below still gets 0x20AC.
  EXPECT_EQ(offered, (std::vector<AnsiChar>{'a', 'b', 'D', 233, '?'}));
  // A is missing and B has become C. Shift is a key-down of its own ahead of D, but types no
  // character, so it is not among those offered.
  EXPECT_EQ(keys->keysThrough, (std::vector<WPARAM>{'C', VK_SHIFT, 'D', 0xBA, 0xBA}));
  EXPECT_EQ(keys->charsThrough, (std::vector<WPARAM>{'c', 'D', 0xE9, 0x20AC}));
}

TEST_F(ControlsTest, FocusMovesWithExitThenEnterAndCannotGoToAHiddenOrDisabledControl) {
  auto* second = New<TKeyProbe>(form);
  second->SetParent(form);
  std::vector<std::string> events;
  keys->OnEnter = [&](TObject*) { events.push_back("enter first"); };
  keys->OnExit = [&](TObject*) { events.push_back("exit first"); };
  second->OnEnter = [&](TObject*) { events.push_back("enter second"); };
  keys->SetFocus();
  second->SetFocus();
  // The control losing the focus hears of it before the one gaining it.
  EXPECT_EQ(events, (std::vector<std::string>{"enter first", "exit first", "enter second"}));
  EXPECT_TRUE(second->Focused());
  EXPECT_FALSE(keys->Focused());

  keys->SetVisible(false);
  EXPECT_FALSE(keys->CanFocus());
  EXPECT_THROW(keys->SetFocus(), EInvalidOperation);
  keys->SetVisible(true);
  // The control itself is visible and enabled again here, so only its parent's state can refuse
  // the focus.
  form->SetEnabled(false);
  EXPECT_FALSE(keys->CanFocus()) << "a disabled parent counts";
  EXPECT_THROW(keys->SetFocus(), EInvalidOperation);
  EXPECT_FALSE(second->Focused()) << "disabling took the focus away";
  form->SetEnabled(true);
}

// Four controls created in another order than their tab order; Tab stops at three of them.
TEST_F(ControlsTest, SelectNextGoesByTabOrderToControlsWithTabStopThatCanTakeTheFocusAndGoesRound) {
  struct Made {
    int tabOrder;
    bool tabStop;
  };
  // Made in the tab order 2, 0, 3, 1, so going by creation order would give another sequence than
  // the one expected.
  const Made made[] = {{2, true}, {0, true}, {3, false}, {1, true}};
  std::vector<TKeyProbe*> byTabOrder(4);
  for (const Made& m : made) {
    auto* control = New<TKeyProbe>(form);
    control->SetParent(form);
    control->TabOrder = m.tabOrder;
    control->TabStop = m.tabStop;
    byTabOrder[m.tabOrder] = control;
  }
  // Gives the tab order of the focused control among these four, or -1 when none of them has the
  // focus.
  auto focusedIndex = [&] {
    for (int i = 0; i < 4; ++i)
      if (byTabOrder[i]->Focused()) return i;
    return -1;
  };
  form->SelectNext(nullptr, true, true);
  EXPECT_EQ(focusedIndex(), 0) << "from nowhere: the first";
  std::vector<int> forward;
  // Starting from 0 the steps are 1, 2, then past 3 round to 0, then 1.
  for (int i = 0; i < 4; ++i) {
    form->SelectNext(byTabOrder[focusedIndex()], true, true);
    forward.push_back(focusedIndex());
  }
  EXPECT_EQ(forward, (std::vector<int>{1, 2, 0, 1})) << "3 has no TabStop; after the last comes the first";
  form->SelectNext(byTabOrder[1], false, true);
  EXPECT_EQ(focusedIndex(), 0);
  // Going back from 0 wraps to the end, where 3 is passed over for want of a TabStop, leaving 2.
  form->SelectNext(byTabOrder[0], false, true);
  EXPECT_EQ(focusedIndex(), 2) << "backward from the first: the last";

  byTabOrder[0]->SetFocus();
  byTabOrder[1]->SetEnabled(false);
  byTabOrder[2]->SetVisible(false);
  form->SelectNext(byTabOrder[0], true, true);
  EXPECT_EQ(focusedIndex(), 0) << "none other can take the focus: it stays";
  // With the last argument false, 3 becomes a candidate. 1 is still passed over as disabled and 2
  // as hidden.
  form->SelectNext(byTabOrder[0], true, false);
  EXPECT_EQ(focusedIndex(), 3) << "without the TabStop test";
}

TEST_F(ControlsTest, VisibleAndEnabledReachTheWindow) {
  std::vector<UINT> notices;
  struct TNoticeProbe : TKeyProbe {
    using TKeyProbe::TKeyProbe;
    std::vector<UINT>* notices = nullptr;
    // Notes the notices on their way in and passes each message on, so the control still reacts to
    // them.
    void Dispatch(TMessage& Message) override {
      if (Message.Msg == CM_VISIBLECHANGED || Message.Msg == CM_ENABLEDCHANGED) notices->push_back(Message.Msg);
      TKeyProbe::Dispatch(Message);
    }
  };
  auto* control = New<TNoticeProbe>(form);
  // Has to be set before the control is shown, hidden, enabled or disabled: Dispatch writes
  // through this pointer, which starts out null.
  control->notices = &notices;
  control->SetParent(form);
  control->SetVisible(false);
  // Changes nothing, so it must send no second notice; the expected list has a single
  // CM_VISIBLECHANGED before the first CM_ENABLEDCHANGED.
  control->SetVisible(false);
  EXPECT_FALSE(IsWindowVisible(control->Handle()));
  control->SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(control->Handle()));
  control->SetVisible(true);
  control->SetEnabled(true);
  EXPECT_TRUE(IsWindowVisible(control->Handle()));
  EXPECT_TRUE(IsWindowEnabled(control->Handle()));
  EXPECT_EQ(notices, (std::vector<UINT>{CM_VISIBLECHANGED, CM_ENABLEDCHANGED, CM_VISIBLECHANGED, CM_ENABLEDCHANGED}));
}

TEST_F(ControlsTest, BoundsOfAWindowedControlMoveItsWindow) {
  keys->SetBounds(5, 6, 40, 22);
  RECT rect;
  GetWindowRect(keys->Handle(), &rect);
  // Screen coordinates: 300 + 5 and 200 + 6 give the top left corner, and adding 40 and 22 gives
  // 345 and 228. BoundsRect stays relative to the form.
  EXPECT_EQ(rect, (RECT{305, 206, 345, 228})) << "the form stands at (300, 200)";
  EXPECT_EQ(keys->BoundsRect(), Rect(5, 6, 45, 28));
  // Its window moved in the window table, not through the control: the fields follow the window.
  SetWindowPos(keys->Handle(), HWND{}, 7, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // Read without a Run() in between: the fields must be up to date as soon as SetWindowPos
  // returns.
  EXPECT_EQ(keys->Left(), 7);
  EXPECT_EQ(keys->Top(), 8);
}

TEST_F(ControlsTest, ATopLevelControlsTextIsItsWindowsTitle) {
  form->SetText("Pendulix");
  keys->SetText("not a title");
  Run();
  EXPECT_EQ(headless::Title(form->Handle()), "Pendulix");
  EXPECT_EQ(headless::Title(keys->Handle()), "") << "a child window has no title of its own";

  // Set before the window is made, the text is its title from the start.
  auto* later = New<TWinControl>(nullptr);
  later->SetText("Later");
  later->HandleNeeded();
  Run();
  EXPECT_EQ(headless::Title(later->Handle()), "Later");
  // Made without an owner or a parent, so the test has to free it.
  later->Free();
}

TEST_F(ControlsTest, TheNameBecomesTheTextUntilTheTextIsItsOwn) {
  probe->SetName("Probe1");
  EXPECT_EQ(probe->Text(), "Probe1");
  // The text still equals the old name, so it follows the new one. After "mine" is set it no
  // longer does.
  probe->SetName("Probe2");
  EXPECT_EQ(probe->Text(), "Probe2");
  probe->SetText("mine");
  probe->SetName("Probe3");
  EXPECT_EQ(probe->Text(), "mine");

  // A control being loaded does not take its name as text. The flag goes before the next SetName,
  // so that there the missing csSetCaption is the only thing holding the text back.
  keys->ComponentState.Include(csLoading);
  keys->SetName("Loaded");
  EXPECT_EQ(keys->Text(), "");
  keys->ControlStyle.Exclude(csSetCaption);
  keys->ComponentState.Exclude(csLoading);
  keys->SetName("Plain");
  EXPECT_EQ(keys->Text(), "");
}

TEST_F(ControlsTest, AnExceptionInAHandlerGoesToTheApplicationAndTheLoopGoesOn) {
  std::vector<std::string> reported;
  // The handler is global and its replacement refers to a local vector, so the old one is put back
  // before the test ends.
  const auto saved = ApplicationHandleException;
  ApplicationHandleException = [&] {
    try {
      // Rethrows the exception being handled to get at its type, which works only if the hook is
      // called from within a catch block.
      throw;
    } catch (const Exception& error) {
      reported.push_back(error.Message());
    }
  };
  form->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) { throw Exception("no"); };
  // (120, 60) is clear of both child controls, so the form's own handler gets the press. The
  // second press shows that the loop survived the first exception.
  Down(120, 60);
  Up(120, 60);
  Down(120, 60);
  Up(120, 60);
  ApplicationHandleException = saved;
  EXPECT_EQ(reported, (std::vector<std::string>{"no", "no"}));
}

TEST_F(ControlsTest, AParentFreesItsChildrenAndAFreedChildLeavesItsParent) {
  // None of the three controls has an owner, so the parent is what frees them here, not ownership.
  auto* panel = New<TKeyProbe>(nullptr);
  panel->SetParent(form);
  auto* inner = New<TProbe>(nullptr);
  inner->SetParent(panel);
  auto* gone = New<TProbe>(nullptr);
  gone->SetParent(panel);
  gone->Free();
  // Freeing a child by hand takes it out of the panel's list, so the panel does not free it a
  // second time.
  EXPECT_EQ(panel->ControlCount(), 1);
  EXPECT_EQ(panel->Controls(0), inner);
  const int before = form->ControlCount();
  panel->Free();  // frees `inner` too; the sanitizers would see it leak otherwise
  EXPECT_EQ(form->ControlCount(), before - 1);
}

}  // namespace
