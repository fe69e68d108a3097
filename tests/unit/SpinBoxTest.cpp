// SPDX-License-Identifier: GPL-3.0-or-later
// The spin box: rounding and clamping, the three text forms, typing, stepping by button and
// keys, when OnChange and OnEditing fire, and its companion button.
#include <gtest/gtest.h>

#include <climits>

#include "PngWriter.h"
#include "SpinBox.h"
#include "os/testing/Timers.h"
#include "support/InjectedInput.h"
#include "support/TestForm.h"

namespace {

// Drives one spin box on a test form with direct calls and injected mouse and keyboard input, then
// compares its value, text, button and reported events with fixed expectations. The fixture's
// handlers append the value they see to changes and edits, so a test can check both how often an
// event fired and in which order. The helpers that inject input or move the focus end with Run, so
// that the resulting messages have been handled before a test looks at the box. Conversion tests
// skip the input and call CheckValue, ValueToText and TextToValue directly with tables of cases.
class SpinBoxTest : public FormTest {
 protected:
  // The separator is fixed to a point before anything is formatted, so the expected texts do not
  // depend on the machine. The handlers are attached after SetParent, because getting a parent
  // sets the value and that must not appear in the logs.
  SpinBoxTest() {
    savedSeparator = DecimalSeparator;
    DecimalSeparator = '.';
    box = New<TSpinBox>(form);
    box->SetLeft(10);
    box->SetTop(10);
    box->SetParent(form);
    box->OnChange = [this](TObject* sender) {
      EXPECT_EQ(sender, box);
      changes.push_back(box->Value());
    };
    box->OnEditing = [this](TObject*) { edits.push_back(box->Value()); };
    Run();
  }
  // DecimalSeparator is global, so a test that changes it relies on this to keep later tests
  // unaffected. The box is not touched here, since some tests have already freed it.
  ~SpinBoxTest() override { DecimalSeparator = savedSeparator; }

  // Assigning the limits does not move the value; SetValue afterwards is what applies them. The
  // logs are cleared last so that a test sees only what happens after its set-up.
  void Limits(int minimum, int maximum, int value) {
    box->MinValue = minimum;
    box->MaxValue = maximum;
    box->SetValue(value);
    changes.clear();
    edits.clear();
  }
  void Focus() {
    box->SetFocus();
    Run();
  }
  // Replaces the whole text by typing.
  void TypeOver(const std::string& text) {
    // The first character replaces the selection and the others follow it, so the box handles one
    // edit per character: "300" passes through "3" and "30" before it exceeds a maximum of 250.
    box->SelectAll();
    headless::Type(text);
    Run();
  }
  // Moves the focus to another control of the form.
  void Leave() {
    // Created on first use and owned by the form, so repeated calls move the focus to the same
    // control.
    if (!other) {
      other = New<TCustomEdit>(form);
      other->SetBounds(10, 50, 40, 21);
      other->SetParent(form);
    }
    other->SetFocus();
    Run();
  }
  void Key(WORD key) {
    headless::PressKey(key);
    Run();
  }
  // y counts from the top of the button: 3 hits the upper half and steps up, 15 hits the lower
  // half of a 21 pixel button and steps down. The button's position is in form coordinates, so the
  // mouse messages go to the form's window.
  void ClickButton(int y) {
    TSpinBoxBtn* button = box->FButton;
    headless::MouseDown(form->Handle(), button->Left() + 5, button->Top() + y);
    headless::MouseUp(form->Handle(), button->Left() + 5, button->Top() + y);
    Run();
  }

  // Owned by the form, which frees it.
  TSpinBox* box;
  TCustomEdit* other = nullptr;
  // Value() as read inside OnChange, oldest first. Tests that install their own OnChange handler
  // bypass this log unless they append to it themselves.
  std::vector<int> changes;
  // Value() as read inside OnEditing, which fires while the user types.
  std::vector<int> edits;
  char savedSeparator;
};

TEST_F(SpinBoxTest, StartsEmptyOfLimitsInDecimalWithItsButton) {
  // With no owner, the test has to free this box itself. It also has no parent, so no value has
  // been set yet and the text is still empty.
  auto* fresh = New<TSpinBox>(nullptr);
  fresh->SetName("SBTempo");
  EXPECT_EQ(fresh->Text(), "") << "the name is never copied into the text";
  EXPECT_EQ(fresh->Width(), 48);
  EXPECT_EQ(fresh->Mode(), fsDecimal);
  EXPECT_EQ(fresh->Digits(), 1);
  EXPECT_EQ(fresh->Const_K(), 1.0L);
  EXPECT_EQ(fresh->Increment, 1);
  EXPECT_TRUE(fresh->EditorEnabled());
  EXPECT_FALSE(fresh->ReadOnly());
  EXPECT_EQ(fresh->MinValue, 0);
  EXPECT_EQ(fresh->MaxValue, 0);
  ASSERT_NE(fresh->FButton, nullptr);
  // Ownership is what frees the button together with the box.
  EXPECT_EQ(fresh->FButton->Owner(), fresh);
  EXPECT_EQ(fresh->FButton->Width(), 14);
  EXPECT_EQ(fresh->FButton->Height(), 21);
  fresh->Free();
}

// CheckValue corrects its argument in place: it rounds to a multiple of Increment, then clamps.
// Because clamping comes last, a limit that is not a multiple can be the result. Two limits of 0
// mean no limits.
TEST_F(SpinBoxTest, CheckValueRoundsHalvesAwayFromZeroThenClamps) {
  struct Case {
    int minimum, maximum, increment, in, out;
    // The expected return value: true when the typed text has to be replaced by the corrected
    // number. A number that is merely too short so far, such as 1 on the way to 12, gives false
    // although the value itself is clamped.
    bool rewrite;
  };
  // In the last two rows rounding must not overflow: 2147483647 by 10 would round up to
  // 2147483650, which no int holds, so the multiple nearer to zero is used.
  const Case cases[] = {
      {0, 0, 1, -123456, -123456, false},  // no limits
      {0, 0, 10, 15, 20, false},
      {0, 0, 10, 14, 10, false},
      {0, 0, 10, -15, -20, false},
      {0, 0, 10, -14, -10, false},
      {0, 0, 5, 12, 10, false},
      {0, 0, 5, 13, 15, false},
      {0, 0, 5, -13, -15, false},
      {0, 0, 0, 7, 7, false},             // increment 0 and negative do not round
      {0, 0, -5, 7, 7, false},
      {0, 12, 5, 14, 12, true},           // rounded to 15, then clamped
      {8, 250, 1, 1, 8, false},           // too small for a minimum of 0 or more: kept as typed
      {8, 250, 1, 300, 250, true},        // beyond a positive maximum: replaced
      {-50, -10, 1, -5, -10, false},      // too large for a maximum of 0 or less: kept as typed
      {-50, -10, 1, -60, -50, true},      // below a negative minimum: replaced
      {-50, 50, 1, 60, 50, true},
      {-50, 50, 1, -60, -50, true},
      {0, 0, 10, INT_MAX, 2147483640, false},  // the nearest multiple would not fit
      {0, 0, 10, INT_MIN, -2147483640, false},
  };
  for (const Case& c : cases) {
    box->MinValue = c.minimum;
    box->MaxValue = c.maximum;
    box->Increment = c.increment;
    // A copy, because CheckValue writes through its parameter and the messages still need the
    // original input.
    int value = c.in;
    EXPECT_EQ(box->CheckValue(value), c.rewrite) << c.in << " in " << c.minimum << ".." << c.maximum;
    EXPECT_EQ(value, c.out) << c.in << " in " << c.minimum << ".." << c.maximum << " by " << c.increment;
  }
}

// In float mode the text shows value * k + q, so -5 with k 0.1 and q 20 gives 19.5, padded to
// "19.50" by two digits.
TEST_F(SpinBoxTest, ValueToTextInEachMode) {
  struct Case {
    TSpinBoxMode mode;
    int digits;
    Extended k, q;
    const char* symbol;
    int value;
    const char* text;
  };
  // The significant digits are limited before the zeros are added: 1234 + 0.0005 is 1234.0005,
  // which becomes 1234.00 at six digits and then "1234.000" for three decimals.
  const Case cases[] = {
      {fsDecimal, 1, 1, 0, "", -42, "-42"},
      {fsFloat, 1, 0.5L, 0, "", 3, "1.5"},
      {fsFloat, 1, 0.5L, 0, "", 4, "2.0"},
      {fsFloat, 2, 0.1L, 20, "", -5, "19.50"},
      {fsFloat, 0, 1, 0, "", 7, "7"},
      {fsFloat, 3, 1, 0.0005L, "", 1234, "1234.000"},    // 6 significant digits, then zeros
      {fsFloat, 1, 1, 0, "", 1234567, "1.23457E6"},      // too long for fixed notation
      {fsHexadecimal, 2, 1, 0, "h", 255, "FFh"},
      {fsHexadecimal, 2, 1, 0, "h", 10, "0Ah"},
      {fsHexadecimal, 2, 1, 0, "h", -1, "FFh"},          // cut to Digits
      {fsHexadecimal, 4, 1, 0, "", 26, "001A"},
      {fsHexadecimal, 1, 1, 0, "", 0x12345, "12345"},    // positive values are not cut
      {fsHexadecimal, 20, 1, 0, "", 26, "1A"},           // more than 16 digits adds no zeros
  };
  for (const Case& c : cases) {
    // Each row sets all five format properties, so nothing carries over from the row before.
    box->SetMode(c.mode);
    box->SetDigits(c.digits);
    box->SetConst_K(c.k);
    box->SetConst_Q(c.q);
    box->SetHexSymbol(c.symbol);
    EXPECT_EQ(box->ValueToText(c.value), c.text) << c.value;
  }
}

TEST_F(SpinBoxTest, TextToValueInEachModeSwallowsFailures) {
  struct Case {
    TSpinBoxMode mode;
    Extended k, q;
    const char* symbol;
    const char* text;
    int value;
  };
  // Range is handled differently by mode: a decimal number too big for an int counts as a failure
  // and gives 0, while a float result is limited to the end of the range. The hexadecimal symbol
  // is matched without regard to case, and eight digits fill all 32 bits, so FFFFFFFF is -1.
  const Case cases[] = {
      {fsDecimal, 1, 0, "", "-17", -17},
      {fsDecimal, 1, 0, "", "$1A", 26},
      {fsDecimal, 1, 0, "", "12a", 0},
      {fsDecimal, 1, 0, "", "99999999999", 0},
      {fsDecimal, 1, 0, "", "", 0},
      {fsFloat, 0.5L, 0, "", "1.5", 3},
      {fsFloat, 0.5L, 0, "", "2.25", 4},     // 4.5: the tie goes to the even neighbour
      {fsFloat, 0.5L, 0, "", "2.75", 6},     // 5.5
      {fsFloat, 0.5L, 0, "", "-2.25", -4},
      {fsFloat, 0.1L, 20, "", "19.5", -5},
      {fsFloat, 0, 0, "", "3", 0},           // Const_K 0: the division fails
      {fsFloat, 1, 0, "", "1,5", 0},
      {fsFloat, 1, 0, "", "1e20", INT_MAX},  // beyond the range: its end
      {fsHexadecimal, 1, 0, "h", "ffH", 255},
      {fsHexadecimal, 1, 0, "h", "h", 0},    // not longer than the symbol
      {fsHexadecimal, 1, 0, "h", "FFFFFFFF", -1},
      {fsHexadecimal, 1, 0, "", "-1", 0},
      {fsHexadecimal, 1, 0, "", "1A", 26},
  };
  for (const Case& c : cases) {
    box->SetMode(c.mode);
    box->SetConst_K(c.k);
    box->SetConst_Q(c.q);
    box->SetHexSymbol(c.symbol);
    EXPECT_EQ(box->TextToValue(c.text), c.value) << "\"" << c.text << "\"";
  }
}

TEST_F(SpinBoxTest, ConversionEventsReplaceOrAdjustTheModes) {
  // The length of the text is a result no mode would produce by itself: "abcd" is no decimal
  // number, and as hexadecimal it would be 43981, so 4 proves that the handler took over.
  box->OnGetData = [](TSpinBox*, std::string text, int& result) { result = static_cast<int>(text.size()); };
  for (TSpinBoxMode mode : {fsFloat, fsDecimal, fsHexadecimal}) {
    box->SetMode(mode);
    EXPECT_EQ(box->TextToValue("abcd"), 4) << mode;
  }
  box->OnGetData = [](TSpinBox*, std::string, int& result) {
    result = 9;
    throw Exception("broken");
  };
  EXPECT_EQ(box->TextToValue("x"), 9) << "what was put in before the exception stays";

  box->SetMode(fsDecimal);
  // OnSetData gets the text already formatted and may change it, so "5" arrives here and " up" is
  // appended.
  box->OnSetData = [](TSpinBox*, int value, std::string& result) { result += value > 0 ? " up" : " down"; };
  box->SetValue(5);
  EXPECT_EQ(box->Text(), "5 up");
}

TEST_F(SpinBoxTest, BlankShowsNothingAndTypingReturnsToTheLastValue) {
  Limits(0, 100, 30);
  std::vector<int> setData;
  // This handler leaves the text alone, so the box stays blank while the call is still recorded.
  box->OnSetData = [&](TSpinBox*, int value, std::string&) { setData.push_back(value); };
  box->SetBlank(true);
  EXPECT_EQ(box->Text(), "");
  EXPECT_EQ(setData, std::vector<int>{30}) << "OnSetData is still called";
  Focus();
  TypeOver("77");
  // In a blank box typed text is not taken as a number: 77 lies within the limits, yet the value
  // is back at 30.
  EXPECT_EQ(box->Value(), 30);
  box->OnSetData = [](TSpinBox*, int, std::string& result) { result = "--"; };
  box->SetValue(40);
  EXPECT_EQ(box->Text(), "--");
}

// Follows the text and the value apart from each other: the text may be an unfinished number, but
// Value() is already within the limits at each step.
TEST_F(SpinBoxTest, TypingIntoABoxWithAMinimumOf8) {
  Limits(8, 250, 120);
  Focus();
  TypeOver("1");
  EXPECT_EQ(box->Text(), "1") << "a number too small stays as typed";
  EXPECT_EQ(box->Value(), 8);
  EXPECT_EQ(edits, std::vector<int>{8});
  headless::Type("2");
  Run();
  EXPECT_EQ(box->Text(), "12");
  EXPECT_EQ(box->Value(), 12);

  TypeOver("300");
  EXPECT_EQ(box->Text(), "250") << "a number too large is replaced at once";
  EXPECT_EQ(box->Value(), 250);
  EXPECT_EQ(box->SelLength(), 3) << "and selected";

  // Empty text converts to 0, which is below the minimum, so the value becomes 8 while the text
  // may stay empty.
  box->SelectAll();
  headless::PressKey(VK_BACK);
  Run();
  EXPECT_EQ(box->Text(), "");
  EXPECT_EQ(box->Value(), 8);
  EXPECT_TRUE(changes.empty()) << "typing commits nothing";

  // Leaving is the commit: the text is rewritten from the value, and OnChange fires once because 8
  // differs from the 120 last reported.
  Leave();
  EXPECT_EQ(box->Text(), "8");
  EXPECT_EQ(changes, std::vector<int>{8});
  EXPECT_EQ(box->FLastValue, 8);
}

// The mirror image of a positive range. -5 is above the maximum but may still grow into -50, so it
// stays, and so must the lone minus sign typed before it. -60 can only get further away, so it is
// replaced.
TEST_F(SpinBoxTest, TypingWithNegativeLimits) {
  Limits(-50, -10, -20);
  Focus();
  TypeOver("-5");
  EXPECT_EQ(box->Text(), "-5");
  EXPECT_EQ(box->Value(), -10);
  TypeOver("-60");
  EXPECT_EQ(box->Text(), "-50");
  EXPECT_EQ(box->Value(), -50);
}

// While typing, 2.25 stays in the box although the value is already 4 (4.5 rounded to even).
// Leaving formats that value again: 4 * 0.5 is shown as "2.0".
TEST_F(SpinBoxTest, TypingAFloatAndLeavingShowsItsNormalForm) {
  box->SetMode(fsFloat);
  box->SetConst_K(0.5L);
  box->SetValue(3);
  EXPECT_EQ(box->Text(), "1.5");
  Focus();
  TypeOver("2.25");
  EXPECT_EQ(box->Value(), 4);
  Leave();
  EXPECT_EQ(box->Text(), "2.0");
  box->SetFocus();
  TypeOver("2.75");
  EXPECT_EQ(box->Value(), 6);
}

TEST_F(SpinBoxTest, DecimalSeparatorFollowsTheSettingBothWays) {
  DecimalSeparator = ',';
  box->SetMode(fsFloat);
  box->SetConst_K(0.5L);
  box->SetValue(3);
  EXPECT_EQ(box->Text(), "1,5");
  // 2,5 / 0.5 is 5. With a comma in force the point is no alternative, so "2.5" fails and gives 0.
  EXPECT_EQ(box->TextToValue("2,5"), 5);
  EXPECT_EQ(box->TextToValue("2.5"), 0);
}

TEST_F(SpinBoxTest, SetValueReportsOnlyRealChangesAndSelectsWhenFocused) {
  box->SetValue(5);
  // The value equals the last reported one, so no second report follows.
  box->SetValue(5);
  EXPECT_EQ(changes, std::vector<int>{5});
  EXPECT_EQ(box->FLastValue, 5);
  Focus();
  box->SetValue(1234);
  EXPECT_EQ(box->SelLength(), 0) << "the selection waits for the current message to end";
  Run();
  EXPECT_EQ(box->SelStart(), 0);
  EXPECT_EQ(box->SelLength(), 4);
}

TEST_F(SpinBoxTest, NestedChangesAreReportedAtMostTwoDeep) {
  // Without a limit this handler would call itself for ever. SetValue(10) reports 10, the handler
  // sets 11, which is reported too, and the handler then sets 12 without a further report.
  box->OnChange = [this](TObject*) {
    changes.push_back(box->Value());
    box->SetValue(box->Value() + 1);
  };
  box->SetValue(10);
  EXPECT_EQ(changes, (std::vector<int>{10, 11}));
  EXPECT_EQ(box->Value(), 12);
  EXPECT_EQ(box->FLastValue, 12);
  EXPECT_EQ(box->FUpdating, 0);
  box->SetValue(12);
  EXPECT_EQ(changes.size(), 2u) << "the third value counts as reported";
}

// FUpdating marks changes made by code. If an exception left it above 0, later typing would be
// taken for such a change and ignored as an edit.
TEST_F(SpinBoxTest, AnExceptionInOnChangeStillEndsTheUpdate) {
  box->OnChange = [](TObject*) { throw Exception("handler failed"); };
  EXPECT_THROW(box->SetValue(3), Exception);
  EXPECT_EQ(box->FUpdating, 0);
  EXPECT_EQ(box->FLastValue, 3);
  // Removed so that the typing below cannot run into the throwing handler.
  box->OnChange = nullptr;
  Focus();
  TypeOver("9");
  EXPECT_EQ(box->Value(), 9) << "typing is an edit again";
}

// MinValue is a plain field, so 20 stays in place although it is now too small. Passing the focus
// through the box is enough to have it checked and reported, even without typing.
TEST_F(SpinBoxTest, NewLimitsApplyFromTheNextSetEditOrExit) {
  Limits(0, 100, 20);
  box->MinValue = 50;
  EXPECT_EQ(box->Value(), 20);
  Focus();
  Leave();
  EXPECT_EQ(box->Value(), 50);
  EXPECT_EQ(changes, std::vector<int>{50});
}

TEST_F(SpinBoxTest, OnlyChangedFormatSettingsReapplyTheValue) {
  box->SetMode(fsFloat);
  int applied = 0;
  // The box formats its value anew whenever a setting is applied, so counting OnSetData calls
  // shows which setters did so. It is attached after the first SetMode, which is a real change.
  box->OnSetData = [&](TSpinBox*, int, std::string&) { ++applied; };
  box->SetConst_K(1.0L);
  box->SetConst_Q(0.0L);
  box->SetDigits(1);
  box->SetBlank(false);
  box->SetMode(fsFloat);
  EXPECT_EQ(applied, 0);
  box->SetHexSymbol("");
  EXPECT_EQ(applied, 1) << "the symbol re-applies even when unchanged";
  box->SetConst_K(2.0L);
  EXPECT_EQ(applied, 2);
}

TEST_F(SpinBoxTest, ButtonAndArrowKeysStepByTheIncrementOnTheGrid) {
  box->Increment = 5;
  // The box already holds 0, so this reports nothing and the log below starts with -5.
  box->SetValue(0);
  ClickButton(15);
  EXPECT_EQ(box->Value(), -5);
  ClickButton(3);
  ClickButton(3);
  EXPECT_EQ(box->Value(), 5);
  EXPECT_TRUE(box->Focused()) << "a step takes the focus";
  Key(VK_UP);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(changes, (std::vector<int>{-5, 0, 5, 10, 5, 0}));
}

// BmpIndex is 0 with no half pressed, 1 for the upper and 2 for the lower. Both keys are held at
// once here, so the half shown has to follow the key pressed last.
TEST_F(SpinBoxTest, ArrowKeysShowThePressedHalfAndNeverReachOnKeyDown) {
  std::vector<Word> keys;
  box->OnKeyDown = [&](TObject*, Word& key, TShiftState) { keys.push_back(key); };
  Focus();
  os::input::KeyDown(VK_UP);
  Run();
  EXPECT_EQ(box->FButton->BmpIndex(), 1);
  os::input::KeyDown(VK_DOWN);
  Run();
  EXPECT_EQ(box->FButton->BmpIndex(), 2);
  os::input::KeyUp(VK_UP);
  Run();
  EXPECT_EQ(box->FButton->BmpIndex(), 2) << "releasing Up keeps the lower half pressed";
  // A repeated key down steps again without a release in between, which takes the value from 0 to
  // -1.
  os::input::KeyDown(VK_DOWN);  // the keyboard's own repeat
  Run();
  os::input::KeyUp(VK_DOWN);
  Run();
  EXPECT_EQ(box->FButton->BmpIndex(), 0);
  EXPECT_EQ(changes, (std::vector<int>{1, 0, -1}));
  Key('7');
  EXPECT_EQ(keys, std::vector<Word>{'7'});
}

// The release of the key goes to the control that now has the focus, so the box never hears of it.
// It must let go of the half when it loses the focus, or the button would stay pressed.
TEST_F(SpinBoxTest, LeavingTheBoxReleasesAHalfHeldByAKey) {
  Focus();
  os::input::KeyDown(VK_UP);
  Run();
  Leave();
  os::input::KeyUp(VK_UP);
  EXPECT_EQ(box->FButton->BmpIndex(), 0);
}

TEST_F(SpinBoxTest, ReadOnlyBlocksTypingTheButtonAndTheArrowKeys) {
  Limits(0, 100, 50);
  std::vector<Word> keys;
  box->OnKeyDown = [&](TObject*, Word& key, TShiftState) { keys.push_back(key); };
  box->SetReadOnly(true);
  EXPECT_FALSE(box->FButton->Enabled());
  Focus();
  TypeOver("7");
  Key(VK_UP);
  Key(VK_DOWN);
  ClickButton(3);
  EXPECT_EQ(box->Value(), 50);
  EXPECT_EQ(box->Text(), "50");
  EXPECT_EQ(box->FButton->BmpIndex(), 0);
  EXPECT_EQ(keys, std::vector<Word>{'7'}) << "the arrow keys are swallowed all the same";
  box->SetReadOnly(false);
  EXPECT_TRUE(box->FButton->Enabled());
}

// Up and one click each add 1, which takes 50 to 52 while the typed 7 is refused.
TEST_F(SpinBoxTest, WithoutTheEditorOnlyTypingIsBlocked) {
  Limits(0, 100, 50);
  box->SetEditorEnabled(false);
  EXPECT_TRUE(box->FButton->Enabled());
  Focus();
  TypeOver("7");
  EXPECT_EQ(box->Value(), 50);
  Key(VK_UP);
  ClickButton(3);
  EXPECT_EQ(box->Value(), 52);
}

TEST_F(SpinBoxTest, DisabledOrHiddenBoxTakesItsButtonAlong) {
  Limits(0, 100, 50);
  box->SetEnabled(false);
  EXPECT_FALSE(box->FButton->Enabled());
  EXPECT_THROW(box->SetFocus(), EInvalidOperation);
  // Called directly, because the disabled button would not pass on a click. With these arguments
  // an enabled box steps up by 1.
  box->BtnClick(box->FButton, false, false);
  EXPECT_EQ(box->Value(), 50) << "a disabled box is not stepped";
  box->SetEnabled(true);
  EXPECT_TRUE(box->FButton->Enabled());

  // The button has two independent reasons to be disabled, so enabling the box again must still
  // take read-only into account.
  box->SetReadOnly(true);
  box->SetEnabled(false);
  box->SetEnabled(true);
  EXPECT_FALSE(box->FButton->Enabled()) << "read-only keeps the button disabled";

  box->SetVisible(false);
  EXPECT_FALSE(box->FButton->Visible());
  box->SetVisible(true);
  EXPECT_TRUE(box->FButton->Visible());
}

// A step normally takes the focus, but a control on a hidden form cannot have it. The step has to
// go through without an exception.
TEST_F(SpinBoxTest, AStepInABoxThatCannotTakeTheFocusStillSteps) {
  form->SetVisible(false);
  box->BtnClick(box->FButton, false, false);
  EXPECT_EQ(box->Value(), 1);
  form->SetVisible(true);
}

// The button is a child of the form beside the box, not inside it, so the box must move it along.
// Its left edge is the box's right edge (10 + 48 = 58), and its width is two thirds of the height
// rounded down: 21 gives 14, 20 gives 13, 24 gives 16.
TEST_F(SpinBoxTest, ButtonSitsAgainstTheRightEdgeAsTallAsTheBox) {
  TSpinBoxBtn* button = box->FButton;
  EXPECT_EQ(button->Parent(), form);
  EXPECT_EQ(button->BoundsRect(), Rect(58, 10, 72, 31));
  box->SetHeight(20);
  EXPECT_EQ(button->BoundsRect(), Rect(58, 10, 71, 30));
  box->SetBounds(30, 40, 33, 20);
  EXPECT_EQ(button->BoundsRect(), Rect(63, 40, 76, 60));
  box->SetHeight(21);
  EXPECT_EQ(button->BoundsRect(), Rect(63, 40, 77, 61));
  box->SetHeight(24);
  EXPECT_EQ(button->BoundsRect(), Rect(63, 40, 79, 64));
}

TEST_F(SpinBoxTest, GettingAParentSetsValueZeroUnlessLoading) {
  auto* made = New<TSpinBox>(form);
  made->MinValue = 8;
  made->MaxValue = 250;
  made->SetValue(120);
  int reported = 0;
  made->OnChange = [&](TObject*) { ++reported; };
  // The 120 set before is lost: getting a parent sets 0, which the minimum turns into 8, and that
  // is reported once.
  made->SetParent(form);
  EXPECT_EQ(made->Value(), 8);
  EXPECT_EQ(made->Text(), "8");
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(made->FButton->Parent(), form);

  auto* loaded = New<TSpinBox>(form);
  // While loading, the value comes from the stored properties and may be set before the parent, so
  // SetParent must leave it alone. The button's click handler still has to be connected.
  loaded->ComponentState.Include(csLoading);
  loaded->MinValue = 8;
  loaded->MaxValue = 250;
  loaded->SetValue(120);
  loaded->SetParent(form);
  loaded->ComponentState.Exclude(csLoading);
  EXPECT_EQ(loaded->Value(), 120);
  ASSERT_TRUE(loaded->FButton->OnBtnClick);

  loaded->SetParent(nullptr);
  EXPECT_EQ(loaded->FButton->Parent(), nullptr) << "the button leaves with the box";
}

TEST_F(SpinBoxTest, PastingAnyTextKeepsTheValueInRange) {
  Limits(8, 250, 120);
  Focus();
  // Text that is no number counts as 0 and ends at the minimum: "abc" gives 8. Too large a number
  // ends at the maximum: "$FF" is 255 and gives 250. Only the range is checked, whatever the text.
  for (const char* text : {"99999999999", "-5", "abc", "1e5", "$FF", "  7", "12\n300", "", "2147483648",
                           "-2147483648", "\xd9\xa3", "0.5", "300"}) {
    headless::SetClipboardText(text);
    box->SelectAll();
    headless::WithKeyHeld(VK_CONTROL, [] { headless::PressKey('V'); });
    Run();
    EXPECT_GE(box->Value(), 8) << "\"" << text << "\"";
    EXPECT_LE(box->Value(), 250) << "\"" << text << "\"";
  }
}

// A pasted megabyte would otherwise be drawn and measured whole at every repaint.
TEST_F(SpinBoxTest, APastedMegabyteKeepsOnlyWhatANumberCouldNeed) {
  Limits(8, 250, 120);
  Focus();
  headless::SetClipboardText(std::string(1 << 20, '1'));
  box->SelectAll();
  headless::WithKeyHeld(VK_CONTROL, [] { headless::PressKey('V'); });
  Run();
  // The shortened run of digits still does not fit an int, so it counts as 0 and the value is 8.
  // That is the too small case, which leaves the text as it is.
  EXPECT_EQ(box->Text(), std::string(kSpinBoxMaxLength, '1'));
  EXPECT_EQ(box->Value(), 8);
}

TEST_F(SpinBoxTest, FreeingTheFormFreesBoxAndButtonInEitherOrder) {
  auto* held = New<TSpinBox>(form);
  held->SetParent(form);
  held->SetBounds(10, 40, 33, 20);
  Run();
  headless::MouseDown(form->Handle(), held->FButton->Left() + 3, held->FButton->Top() + 3);
  Run();
  form->Free();  // with the button held and its timer running
  // Cleared at once, since the form no longer exists.
  form = nullptr;
  // A timer left behind would later call into the freed button.
  EXPECT_FALSE(os::NextTimerDue());
  // Ends the injected press; there is no window left to receive it.
  headless::MouseUp(HWND{}, 0, 0);
}

// The picture for people: three boxes as the main window shows them, idle, with the upper
// half pressed, and disabled.
TEST_F(SpinBoxTest, WritesAPictureOfTheSpinBox) {
  // Takes the fixture's own box out of the picture. The box member must not be used after this.
  box->Free();
  form->SetBounds(form->Left(), form->Top(), 150, 36);
  // SetParent comes before the value, because it would reset a value set earlier, and the limits
  // come before SetValue so that they apply to it.
  auto place = [&](int left, int value) {
    auto* shown = New<TSpinBox>(form);
    shown->SetParent(form);
    shown->SetBounds(left, 8, 33, 20);
    shown->SetColor(clBlack);
    shown->Font.Color = clWhite;
    shown->MinValue = 8;
    shown->MaxValue = 250;
    shown->SetValue(value);
    return shown;
  };
  place(6, 120);
  TSpinBox* pressed = place(56, 121);
  TSpinBox* disabled = place(106, 96);
  disabled->SetEnabled(false);
  Run();
  // The button stays down while the picture is taken. The step happens on the press, so 121 is
  // already 122 before the release.
  headless::MouseDown(form->Handle(), pressed->FButton->Left() + 6, pressed->FButton->Top() + 3);
  Run();
  const auto shown = headless::Presented(form->Handle());
  ASSERT_TRUE(shown);
  EXPECT_EQ(pressed->Value(), 122);
  const std::string path = std::string(PENDULIX_PICTURE_DIR) + "/spinbox.png";
  EXPECT_TRUE(pendulix_tools::WritePng(path, shown->picture.width, shown->picture.height, shown->picture.pixels, 4))
      << path;
  headless::MouseUp(form->Handle(), pressed->FButton->Left() + 6, pressed->FButton->Top() + 3);
}

}  // namespace
