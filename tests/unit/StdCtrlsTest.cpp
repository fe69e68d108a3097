// SPDX-License-Identifier: GPL-3.0-or-later
// The single-line edit: typing and deleting, caret and selection by keys and mouse, the
// clipboard, its read-only state, its change notification, and how it looks.
#include <gtest/gtest.h>

#include "os/Fonts.h"
#include "os/Utf8.h"
#include "support/InjectedInput.h"
#include "support/TestForm.h"
#include "vcl/StdCtrls.h"

namespace {

// Puts one focused edit on a test form and drives it with injected keys, mouse actions and posted
// messages, then checks its text, selection and drawn pixels. The OnChange handler appends the
// whole text to texts, so a test can follow the changes in order or show that there were none.
// Positions and lengths count characters, not UTF-8 bytes, and CaretX turns such a position into a
// form coordinate by measuring the text. The key helpers end with Run, so their effect is visible
// on return.
class StdCtrlsTest : public FormTest {
 protected:
  StdCtrlsTest() {
    edit = New<TCustomEdit>(form);
    edit->SetBounds(10, 10, 100, 21);
    edit->SetParent(form);
    edit->OnChange = [this](TObject* sender) {
      EXPECT_EQ(sender, edit);
      texts.push_back(edit->Text());
    };
    // Injected keys go to the focused control, so tests can type without further set-up.
    edit->SetFocus();
    Run();
  }

  // Shift is held only around this key press, so it cannot affect the next one.
  void Key(WORD key, bool shift = false) {
    if (shift) {
      headless::WithKeyHeld(VK_SHIFT, [key] { headless::PressKey(key); });
    } else {
      headless::PressKey(key);
    }
    Run();
  }
  void Type(const std::string& text) {
    headless::Type(text);
    Run();
  }
  // Takes a capital letter, because the virtual key codes of letters equal their upper-case ASCII
  // codes.
  void Control(WORD letter) {
    headless::WithKeyHeld(VK_CONTROL, [letter] { headless::PressKey(letter); });
    Run();
  }
  // The x of the caret before character `index`, in form coordinates.
  int CaretX(int index) { return 10 + 2 + 1 + os::MeasureText(os::DecodeUtf8(edit->Text()))[static_cast<std::size_t>(index)]; }
  // The start is set first, since the length counts from it.
  void Select(int start, int length) {
    edit->SetSelStart(start);
    edit->SetSelLength(length);
  }

  TCustomEdit* edit;
  // The text after each OnChange, oldest first, including changes made by SetText.
  std::vector<std::string> texts;
};

TEST_F(StdCtrlsTest, TypingInsertsAtTheCaretAndReplacesTheSelection) {
  Type("1250");
  Key(VK_LEFT);
  Key(VK_LEFT);
  Type("x");
  EXPECT_EQ(edit->Text(), "12x50");
  // Covers "2x5", so typing 9 leaves "190" with the caret at 2. Replacing a selection is one
  // change, not a removal followed by an insertion.
  Select(1, 3);
  Type("9");
  EXPECT_EQ(edit->Text(), "190");
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(texts, (std::vector<std::string>{"1", "12", "125", "1250", "12x50", "190"}));
  EXPECT_TRUE(edit->Modified);
}

TEST_F(StdCtrlsTest, BackspaceAndDeleteRemoveTheSelectionOrOneCharacter) {
  edit->SetText("abcdef");
  struct Step {
    int selStart, selLength;
    WORD key;
    const char* after;
    int caret;
  };
  // Each step works on the text the step before left. Backspace at the start and Delete at the end
  // have nothing to remove.
  const Step steps[] = {
      {3, 0, VK_BACK, "abdef", 2},  {2, 0, VK_DELETE, "abef", 2}, {1, 2, VK_BACK, "af", 1},
      {0, 0, VK_BACK, "af", 0},     {2, 0, VK_DELETE, "af", 2},   {0, 2, VK_DELETE, "", 0},
  };
  for (const Step& step : steps) {
    Select(step.selStart, step.selLength);
    Key(step.key);
    EXPECT_EQ(edit->Text(), step.after);
    EXPECT_EQ(edit->SelStart(), step.caret);
    EXPECT_EQ(edit->SelLength(), 0);
  }
  // One change from SetText and four from the steps that removed something.
  EXPECT_EQ(texts.size(), 5u) << "one change each, none when nothing was removed";
}

TEST_F(StdCtrlsTest, ArrowsHomeAndEndMoveTheCaretAndShiftSelects) {
  edit->SetText("12345");
  struct Step {
    WORD key;
    bool shift;
    int selStart, selLength;
  };
  // The steps continue from one another. SelStart is the lower end whichever way the selection was
  // made: Shift+Left from 5 gives start 4, length 1. A plain arrow with a selection only collapses
  // it to the end on that side, so Right after 3..5 lands on 5.
  const Step steps[] = {
      {VK_END, false, 5, 0},   {VK_LEFT, true, 4, 1},  {VK_LEFT, true, 3, 2}, {VK_RIGHT, false, 5, 0},
      {VK_HOME, true, 0, 5},   {VK_RIGHT, true, 1, 4}, {VK_LEFT, false, 1, 0}, {VK_LEFT, false, 0, 0},
      {VK_LEFT, false, 0, 0},  {VK_END, true, 0, 5},   {VK_HOME, false, 0, 0},
  };
  for (const Step& step : steps) {
    Key(step.key, step.shift);
    EXPECT_EQ(edit->SelStart(), step.selStart) << step.key;
    EXPECT_EQ(edit->SelLength(), step.selLength) << step.key;
  }
  EXPECT_TRUE(texts.size() == 1) << "moving the caret changes no text";
}

TEST_F(StdCtrlsTest, TheClipboardKeysCopyCutAndPasteTheFirstLine) {
  edit->SetText("4/4 time");
  Select(2, 0);
  Control('A');
  EXPECT_EQ(edit->SelText(), "4/4 time") << "Ctrl+A selects all";
  EXPECT_EQ(edit->Text(), "4/4 time");
  Select(0, 3);
  Control('C');
  EXPECT_EQ(headless::ClipboardText(), "4/4");
  Select(3, 5);
  Control('X');
  EXPECT_EQ(headless::ClipboardText(), " time");
  EXPECT_EQ(edit->Text(), "4/4");
  headless::SetClipboardText("\xc2\xbd beat\r\nsecond line");
  Select(1, 1);
  Control('V');
  EXPECT_EQ(edit->Text(), "4\xc2\xbd beat4");
  EXPECT_EQ(edit->SelStart(), 7) << "positions count characters";
}

TEST_F(StdCtrlsTest, TypingAndPastingStopAtMaxLength) {
  edit->SetMaxLength(5);
  Type("123456");
  EXPECT_EQ(edit->Text(), "12345");
  // Three characters remain outside the selection, so there is room for two of the six on the
  // clipboard.
  Select(1, 2);
  headless::SetClipboardText("abcdef");
  Control('V');
  EXPECT_EQ(edit->Text(), "1ab45") << "what fits in place of the selection";
  EXPECT_EQ(edit->SelStart(), 3);
  const std::size_t changes = texts.size();
  Control('V');
  EXPECT_EQ(texts.size(), changes) << "nothing fitted, nothing changed";

  edit->SetText("set by the program");
  EXPECT_EQ(edit->Text(), "set by the program") << "not cut";
  // Fifteen characters remain outside the selection, already more than the limit of 5. The key is
  // refused as a whole, so the selection is not deleted either.
  Select(0, 3);
  Type("x");
  EXPECT_EQ(edit->Text(), "set by the program") << "typed beyond the limit";
  Key(VK_BACK);
  EXPECT_EQ(edit->Text(), " by the program") << "it may shrink";

  // A megabyte on the clipboard: what fits of its first line.
  headless::SetClipboardText(std::string(1 << 20, '7'));
  edit->SelectAll();
  Control('V');
  EXPECT_EQ(edit->Text(), "77777");
  edit->SetMaxLength(3);
  headless::SetClipboardText("\xc2\xbd\xc2\xbd\xc2\xbd\xc2\xbd");
  edit->SelectAll();
  Control('V');
  EXPECT_EQ(edit->Text(), "\xc2\xbd\xc2\xbd\xc2\xbd") << "characters, not bytes";
}

TEST_F(StdCtrlsTest, AReadOnlyEditKeepsItsTextButCopiesAndMoves) {
  edit->SetText("120");
  edit->SetReadOnly(true);
  texts.clear();
  Select(0, 3);
  Type("9");
  Key(VK_BACK);
  Key(VK_DELETE);
  Control('X');
  headless::SetClipboardText("77");
  Control('V');
  EXPECT_EQ(edit->Text(), "120");
  EXPECT_TRUE(texts.empty());
  Select(1, 0);
  Control('A');
  Control('C');
  EXPECT_EQ(headless::ClipboardText(), "120");
  Key(VK_HOME);
  EXPECT_EQ(edit->SelStart(), 0);
  edit->SetSelText("1");
  EXPECT_EQ(edit->Text(), "1120") << "code may still change it";
}

TEST_F(StdCtrlsTest, WritingTheTextItHasDoesNothing) {
  edit->SetText("abc");
  Select(1, 1);
  edit->SetText("abc");
  EXPECT_EQ(texts, std::vector<std::string>{"abc"});
  EXPECT_EQ(edit->SelStart(), 1);
  edit->SetText("abd");
  EXPECT_EQ(edit->SelStart(), 0) << "a new text puts the caret at the start";
  EXPECT_EQ(edit->SelLength(), 0);
  // Set by typing, not by SetText.
  EXPECT_FALSE(edit->Modified);
  EXPECT_EQ(form->ChildChanges, 2) << "the parent hears of each change";
}

TEST_F(StdCtrlsTest, TheMousePlacesTheCaretAndSelects) {
  edit->SetText("12345");
  auto* other = New<TCustomEdit>(form);
  other->SetBounds(10, 40, 50, 21);
  other->SetParent(form);
  // Moves the focus away, so that the click has to bring it back.
  other->SetFocus();
  Run();

  headless::MouseDown(form->Handle(), CaretX(2) + 1, 20);
  Run();
  EXPECT_TRUE(edit->Focused()) << "a click gives the focus";
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(edit->SelLength(), 0) << "and does not select everything";
  headless::MouseMove(form->Handle(), CaretX(4), 25);
  Run();
  // 200 lies beyond the edit's right edge at 110. The held mouse still selects, and the caret
  // stops at the end of the text: 2 to 5, length 3.
  headless::MouseMove(form->Handle(), 200, 25);  // dragging past the end
  Run();
  headless::MouseUp(form->Handle(), 200, 25);
  Run();
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(edit->SelLength(), 3);

  // The fixed end stays at 2 from the drag, and the caret moves to 1, which makes a selection of
  // one character starting at 1.
  headless::WithKeyHeld(VK_SHIFT, [&] {
    headless::MouseDown(form->Handle(), CaretX(1), 20);
    headless::MouseUp(form->Handle(), CaretX(1), 20);
  });
  Run();
  EXPECT_EQ(edit->SelStart(), 1);
  EXPECT_EQ(edit->SelLength(), 1) << "shift-click moves the caret end of the selection";
}

TEST_F(StdCtrlsTest, FocusByCodeSelectsAllAndPostedSelectionsArrive) {
  edit->SetText("240");
  auto* other = New<TCustomEdit>(form);
  other->SetParent(form);
  other->SetBounds(10, 40, 50, 21);
  other->SetFocus();
  edit->SetFocus();
  EXPECT_EQ(edit->SelLength(), 3);
  // A start of -1 removes the selection, 0 and -1 select everything, and otherwise the end is
  // exclusive, so 1 and 2 select one character. Being posted, the messages take effect in Run.
  PostMessage(edit->Handle(), EM_SETSEL, static_cast<WPARAM>(-1), 0);
  Run();
  EXPECT_EQ(edit->SelLength(), 0);
  PostMessage(edit->Handle(), EM_SETSEL, 0, -1);
  Run();
  EXPECT_EQ(edit->SelLength(), 3);
  PostMessage(edit->Handle(), EM_SETSEL, 1, 2);
  Run();
  EXPECT_EQ(edit->SelText(), "4");
}

TEST_F(StdCtrlsTest, ItDrawsASunkenBorderItsColoursAndACaret) {
  edit->SetColor(clBlack);
  edit->Font.Color = clWhite;
  edit->SetText("88");
  edit->SetSelStart(2);
  Run();
  // The edit covers x 10 to 109, and y 20 is about half its height, so these samples cross the
  // two-pixel border on both sides without touching a corner.
  EXPECT_EQ(form->Pixel(10, 20), ColorToPixel(clBtnShadow)) << "outer left edge";
  EXPECT_EQ(form->Pixel(11, 20), ColorToPixel(cl3DDkShadow)) << "inner left edge";
  EXPECT_EQ(form->Pixel(109, 20), ColorToPixel(clBtnHighlight)) << "outer right edge";
  EXPECT_EQ(form->Pixel(108, 20), ColorToPixel(cl3DLight)) << "inner right edge";
  EXPECT_EQ(form->Pixel(100, 20), ColorToPixel(clBlack)) << "background";
  EXPECT_EQ(form->Pixel(CaretX(2), 20), ColorToPixel(clWhite)) << "caret after the text";
  int ink = 0;
  // Text starts at 13, after two pixels of border and one of margin. Stopping before CaretX(2)
  // keeps the caret out of the count.
  for (int x = 13; x < CaretX(2); ++x)
    for (int y = 12; y < 29; ++y) ink += form->Pixel(x, y) != ColorToPixel(clBlack);
  EXPECT_GT(ink, 15) << "the digits";

  auto highlighted = [&] {
    int count = 0;
    for (int x = 13; x < CaretX(2); ++x)
      for (int y = 12; y < 29; ++y) count += form->Pixel(x, y) == ColorToPixel(clHighlight);
    return count;
  };
  edit->SelectAll();
  Run();
  EXPECT_GT(highlighted(), 20) << "the selection";
  // The selection itself is not changed here; without the focus it is just not drawn.
  SetFocus(HWND{});
  Run();
  EXPECT_EQ(highlighted(), 0) << "hidden without the focus";
}

TEST_F(StdCtrlsTest, TheTextScrollsToKeepTheCaretInSight) {
  edit->SetBounds(10, 10, 40, 21);
  // Covers the inside of the border. Nineteen digits do not fit into its 36 pixels, so what is
  // seen depends on the scroll position.
  auto textArea = [&] { return form->Picture(Rect(12, 12, 48, 29), {{clWindow, '.'}, {clWindowText, '#'}}); };
  Type("1234567890123456789");
  SetFocus(HWND{});  // no caret in the pictures
  Run();
  const auto atTheEnd = textArea();
  edit->SetSelStart(0);
  Run();
  const auto atTheStart = textArea();
  EXPECT_NE(atTheEnd, atTheStart);
  edit->SetSelStart(19);
  Run();
  // Returning to the end must give the same scroll position as typing up to it did.
  EXPECT_EQ(textArea(), atTheEnd);
}

}  // namespace
