// SPDX-License-Identifier: GPL-3.0-or-later
// Published property tables: declared order across inheritance, the kinds that follow from the
// C++ types, accessors that run the component's own code, and what a writer would store.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "support/TestComponents.h"
#include "vcl/TypInfo.h"

namespace {

// Checks the run-time tables of published properties and methods: names and order, type kinds and
// ranges, accessors, the rule for what gets stored, and binding a method to an object. Entries are
// looked up by name in the table of a class, and the accessors then take the instance as an
// argument, because an entry belongs to the class and not to one object. Tests that need an
// instance make it with a null argument to New and call Free on it as their last step.
std::vector<std::string> NamesOf(const TClassInfo& info) {
  std::vector<std::string> names;
  for (const TPropInfo& prop : info.Properties()) names.push_back(prop.Name);
  return names;
}

TEST(PublishedProperties, InheritedFirstThenDeclaredOrder) {
  const std::vector<std::string> control = {"Name",  "Tag",      "Left",  "Caption", "Visible",
                                            "Ratio", "Mode",     "Color", "Count",   "Limit",
                                            "Font",  "OnChange", "OnKey"};
  EXPECT_EQ(NamesOf(TTestControl::StaticClassInfo()), control);

  // A redeclared property keeps its inherited place; a new one comes last.
  std::vector<std::string> panel = control;
  // "Tabs" gets index 13, after the thirteen names taken over as 0 to 12.
  panel.push_back("Tabs");
  const TClassInfo& panelInfo = TTestPanel::StaticClassInfo();
  EXPECT_EQ(NamesOf(panelInfo), panel);
  // Index must equal the position even for the redeclared Caption, which stays at 3.
  for (std::size_t i = 0; i < panelInfo.Properties().size(); ++i)
    EXPECT_EQ(panelInfo.Properties()[i].Index, int(i));
  // Lowercase "caption" is found too, so lookup ignores case. The panel's redeclaration turns
  // Stored off in its own entry; the base class's entry, checked next, must stay as it was.
  EXPECT_FALSE(panelInfo.FindProperty("caption")->Stored);
  EXPECT_TRUE(TTestControl::StaticClassInfo().FindProperty("Caption")->Stored);

  EXPECT_TRUE(panelInfo.InheritsFrom(TTestControl::StaticClassInfo()));
  EXPECT_TRUE(panelInfo.InheritsFrom(TComponent::StaticClassInfo()));
  EXPECT_FALSE(TTestControl::StaticClassInfo().InheritsFrom(panelInfo));
}

TEST(PublishedProperties, KindsAndRangesFollowTheTypes) {
  const TClassInfo& info = TTestControl::StaticClassInfo();
  struct Case {
    const char* name;
    TTypeKind kind;
  };
  for (const Case& c : {Case{"Name", tkString},
                        {"Tag", tkInteger},
                        {"Visible", tkBoolean},
                        {"Ratio", tkFloat},
                        {"Mode", tkEnumeration},
                        {"Font", tkClass},
                        {"OnKey", tkMethod}})
    EXPECT_EQ(info.FindProperty(c.name)->Kind, c.kind) << c.name;
  EXPECT_EQ(TTestFont::StaticClassInfo().FindProperty("Style")->Kind, tkSet);

  const TPropInfo& count = *info.FindProperty("Count");  // a Byte
  EXPECT_EQ(count.MinValue, 0);
  EXPECT_EQ(count.MaxValue, 255);
  const TPropInfo& color = *info.FindProperty("Color");
  // Compared by address: the entry has to point at the one TestColorType object, not at an equal
  // copy.
  EXPECT_EQ(color.IntegerType, &TestColorType);
  EXPECT_EQ(color.IntegerType->ValueOf("CLRED"), 0xFF);
  EXPECT_EQ(TestModeType.ValueOf("TMDIM"), 2);
  // An unknown identifier gives no value at all, so it can't be mistaken for an element with
  // ordinal 0.
  EXPECT_EQ(TestModeType.ValueOf("tmLoud"), std::nullopt);
}

TEST(PublishedProperties, AccessorsRunTheComponentsCode) {
  TestLog().clear();
  TTestControl* control = New<TTestControl>(nullptr);
  // The name has to be set before Left is written, because the log line starts with it:
  // "C.Left=7".
  control->SetName("C");
  const TClassInfo& info = control->ClassInfo();

  info.FindProperty("Left")->SetOrd(*control, 7);
  EXPECT_EQ(TestLog(), std::vector<std::string>{"C.Left=7"});
  EXPECT_EQ(info.FindProperty("Left")->GetOrd(*control), 7);

  info.FindProperty("Mode")->SetOrd(*control, tmDim);
  EXPECT_EQ(control->Mode, tmDim);
  // 2.5 has an exact binary form, so comparing with EXPECT_EQ is sound after the conversion from
  // long double.
  info.FindProperty("Ratio")->SetFloat(*control, 2.5L);
  EXPECT_EQ(control->Ratio, 2.5);
  info.FindProperty("Caption")->SetStr(*control, "Go");
  EXPECT_EQ(info.FindProperty("Caption")->GetStr(*control), "Go");
  EXPECT_THROW(info.FindProperty("Limit")->SetOrd(*control, -1), Exception);

  // A set goes through as a bit mask of its elements; a nested object's own table applies.
  TObject* font = info.FindProperty("Font")->GetObject(*control);
  ASSERT_EQ(font, control->Font());
  const TPropInfo& style = *TTestFont::StaticClassInfo().FindProperty("Style");
  // 0b101 sets bits 0 and 2, which are tsBold and tsUnderline; the element at bit 1 stays out.
  style.SetOrd(*font, 0b101);
  EXPECT_TRUE(control->Font()->Style == (TTestStyles{tsBold, tsUnderline}));
  EXPECT_EQ(style.GetOrd(*font), 0b101);

  // An event takes exactly its own std::function type.
  const TPropInfo& onKey = *info.FindProperty("OnKey");
  EXPECT_FALSE(onKey.MethodAssigned(*control));
  EXPECT_EQ(onKey.EventType, typeid(TTestKeyEvent));
  // The lambda is wrapped in TTestKeyEvent first. Passed bare, std::any would hold the closure's
  // own type, which is not the event's type.
  onKey.SetMethod(*control, std::any(TTestKeyEvent([](TObject*, Word& key) { key = 9; })));
  Word key = 1;
  control->OnKey(control, key);
  EXPECT_EQ(key, 9);
  control->Free();
}

TEST(PublishedProperties, StoredWhenNotTheDefault) {
  TTestControl* control = New<TTestControl>(nullptr);
  const TClassInfo& info = control->ClassInfo();
  EXPECT_FALSE(IsStoredProp(*control, *info.FindProperty("Visible")));  // default True
  control->Visible = false;
  EXPECT_TRUE(IsStoredProp(*control, *info.FindProperty("Visible")));
  EXPECT_TRUE(IsStoredProp(*control, *info.FindProperty("Left")));    // no default: always
  EXPECT_FALSE(IsStoredProp(*control, *info.FindProperty("Count")));  // never
  EXPECT_FALSE(IsStoredProp(*control, *info.FindProperty("Name")));   // the block's header holds it
  EXPECT_FALSE(IsStoredProp(*control->Font(), *TTestFont::StaticClassInfo().FindProperty("Style")));
  control->Free();
}

// A set's default is its elements' bits, with no value taken for an element that the
// enumeration lacks.
TEST(PublishedProperties, ASetsDefaultIsTheBitsOfItsElements) {
  TPropInfo info;
  TPropertyOptions(info).Default(TTestStyles{tsBold, tsUnderline});
  EXPECT_EQ(info.Default, std::optional<std::int64_t>{0b101});
  TPropertyOptions(info).Default(TTestStyles{});
  EXPECT_EQ(info.Default, std::optional<std::int64_t>{0});
}

TEST(PublishedMethods, BindToTheInstance) {
  TTestForm* form = New<TTestForm>(nullptr);
  const TMethodInfo* method = form->ClassInfo().FindMethod("buttonkey");
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(method->EventType, typeid(TTestKeyEvent));
  // any_cast throws if Bind returns another function type, which fails the test. The handler acts
  // on this form, so it must be called before Free.
  auto handler = std::any_cast<TTestKeyEvent>(method->Bind(*form));
  Word key = 13;
  handler(form, key);
  EXPECT_EQ(key, 0);
  // The recorded 13 is the value on entry; the handler sets the key to 0 through the reference.
  EXPECT_EQ(form->Calls, std::vector<std::string>{"ButtonKey 13"});
  EXPECT_EQ(form->ClassInfo().FindMethod("Nothing"), nullptr);
  form->Free();
}

}  // namespace
