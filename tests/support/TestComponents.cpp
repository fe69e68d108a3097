// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestComponents.h"

#include "vcl/ClassRegistry.h"

// Describes the test classes in tables of properties, fields and methods, and records what happens
// to their objects. Each StaticClassInfo builds its table once, at the first call, and hands out
// the same one afterwards. Setters and Loaded add lines to the one log behind TestLog, while the
// form's event handlers write to its own Calls.
const TEnumType TestModeType{"TTestMode", {"tmPlain", "tmBright", "tmDim"}};
const TEnumType TestStyleType{"TTestStyle", {"tsBold", "tsItalic", "tsUnderline"}};
// The range is that of a 32-bit int; its lowest value is written as a subtraction because
// 0x80000000 does not fit an int. clWindow is 0xFF000005 read as signed: 4278190085 - 4294967296 =
// -16777211.
const TIntegerType TestColorType{"TColor",
                                 -0x7FFFFFFF - 1,
                                 0x7FFFFFFF,
                                 {{0, "clBlack"}, {0xFF, "clRed"}, {-16777211, "clWindow"}}};

// One log for the whole process, created on first use. Nothing here empties it, so lines of an
// earlier test stay until a caller clears them.
std::vector<std::string>& TestLog() {
  static std::vector<std::string> log;
  return log;
}

namespace {
std::string Loading(const TComponent& component) {
  return component.ComponentState.Contains(csLoading) ? " loading" : "";
}
}  // namespace

// Height is set through its setter and so shows in the log; the other properties name their fields
// directly and leave no line.
const TClassInfo& TTestFont::StaticClassInfo() {
  static const TClassInfo info = DescribeClass<TTestFont>("TTestFont", [](auto& p) {
    p.Property("Height", &TTestFont::Height, &TTestFont::SetHeight);
    p.Property("Name", &TTestFont::Name);
    p.Property("Style", &TTestFont::Style, TestStyleType).Default(TTestStyles{});
    p.Property("Color", &TTestFont::Color, TestColorType);
  });
  return info;
}

// Logged through the owning control, whose name and loading state the line takes:
// "Button.Font.Height=-20 loading".
void TTestFont::SetHeight(int value) {
  Height = value;
  owner_.Log("Font.Height=" + std::to_string(value));
}

// The font gets a reference to a control still under construction, which is fine as long as its
// constructor just stores it. The control owns the font and frees it in its destructor.
TTestControl::TTestControl(TComponent* AOwner) : TComponent(AOwner), font_(new TTestFont(*this)) {}

TTestControl::~TTestControl() { font_->Free(); }

const TClassInfo& TTestControl::StaticClassInfo() {
  static const TClassInfo info =
      DescribeClass<TTestControl, TComponent>("TTestControl", [](auto& p) {
        p.Property("Left", &TTestControl::Left, &TTestControl::SetLeft);
        p.Property("Caption", &TTestControl::Caption);
        p.Property("Visible", &TTestControl::Visible).Default(true);
        p.Property("Ratio", &TTestControl::Ratio);
        p.Property("Mode", &TTestControl::Mode, TestModeType).Default(tmPlain);
        p.Property("Color", &TTestControl::Color, TestColorType);
        p.Property("Count", &TTestControl::Count).Stored(false);
        p.Property("Limit", &TTestControl::Limit, &TTestControl::SetLimit);
        p.Object("Font", &TTestControl::Font);
        p.Property("OnChange", &TTestControl::OnChange);
        p.Property("OnKey", &TTestControl::OnKey);
      });
  return info;
}

void TTestControl::Log(const std::string& what) const {
  TestLog().push_back(Name() + "." + what + Loading(*this));
}

void TTestControl::SetLeft(int value) {
  left_ = value;
  Log("Left=" + std::to_string(value));
}

void TTestControl::SetLimit(int value) {
  // Thrown before the field and the log are touched, so a refused value leaves the old limit and
  // no line.
  if (value < 0) throw Exception("a limit below 0 is refused");
  Limit = value;
  Log("Limit=" + std::to_string(value));
}

void TTestControl::Loaded() {
  TComponent::Loaded();
  // Written without Log, so this line carries no loading mark whatever the state.
  TestLog().push_back(Name() + ".Loaded");
}

// Caption is declared again over the same inherited field: the panel's entry differs in how it is
// described, not in where the value lives.
const TClassInfo& TTestPanel::StaticClassInfo() {
  static const TClassInfo info = DescribeClass<TTestPanel, TTestControl>("TTestPanel", [](auto& p) {
    p.Property("Tabs", &TTestPanel::Tabs).Default(0);
    p.Property("Caption", &TTestPanel::Caption).Stored(false);
  });
  return info;
}

const TClassInfo& TTestForm::StaticClassInfo() {
  static const TClassInfo info = DescribeClass<TTestForm, TComponent>("TTestForm", [](auto& p) {
    p.Property("Caption", &TTestForm::Caption);
    p.Property("OnCreate", &TTestForm::OnCreate);
    p.Field("Button", &TTestForm::Button);
    p.Field("Panel", &TTestForm::Panel);
    p.Method("FormCreate", &TTestForm::FormCreate);
    p.Method("ButtonChange", &TTestForm::ButtonChange);
    p.Method("ButtonKey", &TTestForm::ButtonKey);
  });
  return info;
}

void TTestForm::Loaded() {
  TComponent::Loaded();
  TestLog().push_back(Name() + ".Loaded");
}

void TTestForm::FormCreate(TObject*) { Calls.push_back("FormCreate"); }

// The cast is unchecked, so the sender must be a TComponent.
void TTestForm::ButtonChange(TObject* Sender) {
  Calls.push_back("ButtonChange from " + static_cast<TComponent*>(Sender)->Name());
}

void TTestForm::ButtonKey(TObject*, Word& Key) {
  Calls.push_back("ButtonKey " + std::to_string(Key));
  // Key is a reference, so the caller finds 0 after the event; the number is noted first. A key of
  // 13 gives "ButtonKey 13".
  Key = 0;
}

// TTestForm and TUndescribedControl are not registered here.
void RegisterTestClasses() {
  RegisterClasses({&TTestControl::StaticClassInfo(), &TTestPanel::StaticClassInfo()});
}
