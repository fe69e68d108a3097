// SPDX-License-Identifier: GPL-3.0-or-later
// The form reader: a good description builds the components it names with their properties
// set in published order while loading; a faulty one is refused with its line, before
// anything is created.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "os/Resources.h"
#include "support/TestComponents.h"
#include "vcl/FormReader.h"

namespace {

// Feeds form descriptions to ReadComponentText and ReadComponentRes and checks the component tree
// that results, the log the test components write, and the exact text of refusals. The fixture
// gives a test its own form and an emptied log, since the log lives outside the fixture and is
// compared whole. One good description serves three tests: for values, for the order of setting,
// and for events. The rest cover faults found before anything is created, an error raised by a
// setter halfway through, and reading from a registered resource.
class FormReader : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    TestLog().clear();
    form = New<TTestForm>(nullptr);
  }
  void TearDown() override { form->Free(); }

  TTestForm* form = nullptr;
};

// Either flag left behind would make a component behave as if its form were still being read, so
// this is asked both after a good read and after a failed one.
bool LoadingOrReading(const TComponent& component) {
  return component.ComponentState.Contains(csLoading) ||
         component.ComponentState.Contains(csReading);
}

// The text puts Font.Height and Limit ahead of Left, so the log can tell published order from text
// order. The doubled quote in the first Caption stands for one quote, and Spare has no properties,
// which shows that an empty object is still created and gets its Loaded call.
const char* const kGoodForm = R"(// A form with one property of every kind.
object Form1: TTestForm
  Caption = 'It''s a form'
  OnCreate = FormCreate
  object Button: TTestControl
    Font.Height = -13
    Limit = 2
    Caption = 'OK'
    Left = 5
    Font.Style = [tsBold, tsItalic]
    Font.Name = 'Serif'
    Font.Color = clRed

    Visible = False
    Ratio = 1.5
    Mode = tmBright
    Color = clWindow
    Count = 255
    Tag = $10
    OnChange = ButtonChange
    OnKey = ButtonKey
  end
  object Panel: TTestPanel
    Tabs = 3
    Left = -2
    object Inner: TTestControl
      Left = 1
    end
  end
  object Spare: TTestControl
  end
end
)";

TEST_F(FormReader, BuildsTheComponentsWithTheirProperties) {
  ReadComponentText(kGoodForm, form, "TEST");

  EXPECT_EQ(form->Name(), "Form1");
  EXPECT_EQ(form->Caption, "It's a form");
  ASSERT_EQ(form->ComponentCount(), 4);  // all owned by the form, nested ones too

  // Button was never assigned by the test: the read itself fills the form's field from the object
  // of the same name.
  TTestControl* button = form->Button;
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Name(), "Button");
  EXPECT_EQ(button->Owner(), form);
  EXPECT_EQ(button->Parent, form);
  EXPECT_EQ(button->Left(), 5);
  EXPECT_EQ(button->Limit, 2);
  EXPECT_EQ(button->Caption, "OK");
  EXPECT_EQ(button->Font()->Height, -13);
  EXPECT_EQ(button->Font()->Name, "Serif");
  EXPECT_TRUE(button->Font()->Style == (TTestStyles{tsBold, tsItalic}));
  // A TColor keeps red in its lowest byte, so clRed is 0xFF here, not 0xFF0000.
  EXPECT_EQ(button->Font()->Color, 0xFF);
  EXPECT_FALSE(button->Visible);
  EXPECT_EQ(button->Ratio, 1.5);
  EXPECT_EQ(button->Mode, tmBright);
  // As a 32-bit pattern this is 0xFF000005: a system colour, kept as its index 5 under a marking
  // high byte and not resolved to a pixel colour by the read.
  EXPECT_EQ(button->Color, -16777211);
  EXPECT_EQ(button->Count, 255);
  EXPECT_EQ(button->Tag, 16);

  ASSERT_NE(form->Panel, nullptr);
  EXPECT_EQ(form->Panel->Tabs, 3);
  // Searched in lower case although the text says Inner, because component names match without
  // regard to case.
  auto* inner = dynamic_cast<TTestControl*>(form->FindComponent("inner"));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Owner(), form);
  // Owner and Parent part ways for a nested object: the form owns Inner, but the panel that
  // encloses it in the text is its Parent.
  EXPECT_EQ(inner->Parent, form->Panel);
  EXPECT_NE(form->FindComponent("Spare"), nullptr);

  for (int i = 0; i < form->ComponentCount(); ++i)
    EXPECT_FALSE(LoadingOrReading(*form->Components(i)));
  EXPECT_FALSE(LoadingOrReading(*form));
}

TEST_F(FormReader, SetsInPublishedOrderWhileLoadingThenRunsLoaded) {
  // The comparison is of the whole log, so it also fixes that no Loaded comes before the last
  // property is set, that the form's Loaded comes first, and that the components follow in the
  // order of the text, with Inner straight after its Panel.
  ReadComponentText(kGoodForm, form, "TEST");

  // Font.Height and Limit come first in the text, but Left is published before them.
  EXPECT_EQ(TestLog(),
            (std::vector<std::string>{"Button.Left=5 loading", "Button.Limit=2 loading",
                                      "Button.Font.Height=-13 loading", "Panel.Left=-2 loading",
                                      "Inner.Left=1 loading", "Form1.Loaded", "Button.Loaded",
                                      "Panel.Loaded", "Inner.Loaded", "Spare.Loaded"}));
}

TEST_F(FormReader, BindsEventsToTheFormsPublishedMethods) {
  ReadComponentText(kGoodForm, form, "TEST");

  // Handler names are looked up on the form even when the event belongs to a nested component, so
  // ButtonChange runs on the form and gets the button as its sender.
  form->OnCreate(form);
  form->Button->OnChange(form->Button);
  // The key goes by reference: the handler records 65 and then sets it to 0, so both the call and
  // the way back to the caller are checked.
  Word key = 65;
  form->Button->OnKey(form->Button, key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(form->Calls,
            (std::vector<std::string>{"FormCreate", "ButtonChange from Button", "ButtonKey 65"}));
  // The description gives Panel no OnChange, so the event must stay unset and test as false.
  EXPECT_FALSE(form->Panel->OnChange);
}

TEST_F(FormReader, RefusesFaultsBeforeCreatingAnything) {
  struct Case {
    std::string body;  // between "object F: TTestForm" on line 1 and its "end"
    int line;
    std::string message;
  };
  const std::string b = "  object B: TTestControl\n";  // line 2
  const std::string e = "  end\n";
  const Case cases[] = {
      {"  object B: TNoSuch\n" + e, 2, "class TNoSuch not found"},
      {b + "    Colour = 1\n" + e, 3, "TTestControl has no property Colour"},
      {b + "    Font.Size = 1\n" + e, 3, "TTestFont has no property Size"},
      {b + "    Mode = tmLoud\n" + e, 3, "TTestMode has no value tmLoud (for Mode)"},
      {b + "    Font.Style = [tsBold, tsStrike]\n" + e, 3,
       "TTestStyle has no value tsStrike (for Font.Style)"},
      {b + "    OnChange = Nope\n" + e, 3, "TTestForm has no published method Nope (for OnChange)"},
      {b + "    OnKey = ButtonChange\n" + e, 3,
       "handler ButtonChange does not take the parameters of OnKey"},
      {b + "    Color = clPuce\n" + e, 3, "TColor has no value named clPuce (for Color)"},
      {b + "    Count = 256\n" + e, 3, "256 is out of range for Count (0..255)"},
      {b + "    Left = 99999999999\n" + e, 3,
       "99999999999 is out of range for Left (-2147483648..2147483647)"},
      {b + "    Left = 'x'\n" + e, 3, "Left takes an integer, not 'x'"},
      {b + "    Left = 1.5\n" + e, 3, "Left takes an integer, not 1.5"},
      {b + "    Visible = 1\n" + e, 3, "Visible takes True or False, not 1"},
      {b + "    Ratio = 'x'\n" + e, 3, "Ratio takes a number, not 'x'"},
      {b + "    Caption = Hello\n" + e, 3, "Caption takes a quoted string, not Hello"},
      {b + "    Mode = 1\n" + e, 3, "Mode takes a value of TTestMode, not 1"},
      {b + "    Font.Style = tsBold\n" + e, 3,
       "Font.Style takes a set of TTestStyle, as [a, b], not tsBold"},
      {b + "    Font = 'x'\n" + e, 3,
       "Font is an object; set its properties one by one (Font.<property> = ...)"},
      {b + "    Left.X = 1\n" + e, 3, "Left has no properties of its own"},
      {b + "    Left = 1\n    left = 2\n" + e, 4, "left is set twice (first on line 3)"},
      {b + e + "  object b: TTestPanel\n" + e, 4, "a component named b already exists"},
      {"  object Panel: TTestControl\n" + e, 2,
       "TTestForm.Panel holds a TTestPanel, which a TTestControl is not"},
      {b + "    Caption = 'unclosed\n" + e, 3, "a string is not closed on its line"},
      {b + "    Left 5\n" + e, 3, "expected \"=\" after Left"},
      {b + "    Left = 5 6\n" + e, 3, "unexpected text after the value of Left"},
      {b + "    Left = 0x10\n" + e, 3, "a malformed number"},
      {b + "    Tag = $FFFFFFFFFFFFFFFFF\n" + e, 3, "a number too large"},
      {b + "    = 5\n" + e, 3, "expected \"object\", \"end\" or a property"},
      {b + e + "  Caption = 'late'\n", 4, "a property of F after its nested objects"},
      {"  object B TTestControl\n" + e, 2, "expected \":\" and a class after B"},
      {b, 1, "object F has no \"end\""},  // the form's "end" closes B
  };
  // The same form goes through all the cases, so a refusal that left a component, a name or a flag
  // behind would also spoil the cases after it.
  for (const Case& c : cases) {
    const std::string text = "object F: TTestForm\n" + c.body + "end\n";
    try {
      ReadComponentText(text, form, "TEST");
      // Reached only if nothing was thrown. ADD_FAILURE records it and lets the loop go on, where
      // FAIL would leave the test.
      ADD_FAILURE() << "accepted:\n" << text;
    } catch (const EReadError& error) {
      EXPECT_EQ(error.Message(), "TEST line " + std::to_string(c.line) + ": " + c.message) << text;
    }
    EXPECT_EQ(form->ComponentCount(), 0) << text;
    // An empty log means that no logging setter and no Loaded ran, not even for a valid line ahead
    // of the faulty one, such as the first Left of the duplicate case.
    EXPECT_TRUE(TestLog().empty()) << text;
    EXPECT_EQ(form->Name(), "") << text;
    EXPECT_FALSE(LoadingOrReading(*form)) << text;
  }
}

TEST_F(FormReader, RefusesADescriptionOfAnotherShape) {
  // These faults concern the description as a whole. When no object is found, the line given is
  // the last one reached: 1 for an empty text, 2 for a comment followed by a blank line.
  const std::pair<std::string, std::string> cases[] = {
      {"", "TEST line 1: no object in the description"},
      {"// only a comment\n\n", "TEST line 2: no object in the description"},
      {"object F: TTestForm\nend\nobject G: TTestForm\nend\n",
       "TEST line 3: text after the end of F"},
      {"object F: TTestControl\nend\n",
       "TEST line 1: the description is of a TTestControl, not of a TTestForm"},
      {"Caption = 'x'\n", "TEST line 1: expected \"object Name: TClass\""},
  };
  for (const auto& [text, message] : cases) {
    try {
      ReadComponentText(text, form, "TEST");
      ADD_FAILURE() << "accepted:\n" << text;
    } catch (const EReadError& error) {
      EXPECT_EQ(error.Message(), message);
    }
  }

  // A class that does not describe itself would be read with its parent's table.
  TTestControl* undescribed = New<TUndescribedControl>(nullptr);
  EXPECT_THROW(ReadComponentText("object U: TTestControl\nend\n", undescribed, "TEST"), EReadError);
  // The fixture frees only its form, and this control was made without an owner, so the test has
  // to free it.
  undescribed->Free();
}

TEST_F(FormReader, AnErrorFromAComponentNamesItsLineAndLeavesNothingLoading) {
  const char* text =
      "object F: TTestForm\n"
      "  object B: TTestControl\n"
      "    Left = 1\n"
      "  end\n"
      "  object C: TTestControl\n"
      "    Limit = -1\n"
      "  end\n"
      "end\n";
  try {
    ReadComponentText(text, form, "TEST");
    FAIL() << "accepted";
  } catch (const EReadError& error) {
    // The reader's own checks let -1 through, as it is a valid integer; the setter refuses it.
    // That happens after creation, so the reader adds the line and the path C.Limit to the
    // setter's message.
    EXPECT_EQ(error.Message(), "TEST line 6: error setting C.Limit: a limit below 0 is refused");
  }
  ASSERT_EQ(form->ComponentCount(), 2);  // what was created stays with its owner
  EXPECT_FALSE(LoadingOrReading(*form));
  for (int i = 0; i < form->ComponentCount(); ++i)
    EXPECT_FALSE(LoadingOrReading(*form->Components(i)));
  EXPECT_EQ(TestLog(), std::vector<std::string>{"B.Left=1 loading"});  // and nothing Loaded
}

TEST_F(FormReader, ReadsAFormTextResource) {
  // Static, so that the bytes outlive the test: the registration is given a span over them, and
  // the resource table is not emptied here.
  static const std::string text =
      "object Stored: TTestForm\n  object Button: TTestControl\n  end\nend\n";
  os::RegisterResource("TESTFORM", os::ResourceType::FormText,
                       std::as_bytes(std::span(text.data(), text.size())));

  // Registered as TESTFORM and asked for as TestForm, so resource names are matched without regard
  // to case.
  ReadComponentRes("TestForm", form);
  EXPECT_EQ(form->Name(), "Stored");
  EXPECT_NE(form->Button, nullptr);

  try {
    ReadComponentRes("NOSUCHFORM", form);
    FAIL() << "accepted";
  } catch (const EReadError& error) {
    // With no text to point into, the message names the resource and carries no line.
    EXPECT_EQ(error.Message(), "Resource NOSUCHFORM not found");
  }
}

}  // namespace
