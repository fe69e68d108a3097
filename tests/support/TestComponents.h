// SPDX-License-Identifier: GPL-3.0-or-later
// Small component classes that publish one property of every kind, for the tests of the
// property tables, the class registry and the form reader. Their setters and Loaded write to
// a shared log, with whether the component was loading at that moment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Set.h"
#include "vcl/SysUtils.h"
#include "vcl/TypInfo.h"

enum TTestMode { tmPlain, tmBright, tmDim };
enum TTestStyle { tsBold, tsItalic, tsUnderline };
using TTestStyles = TSet<TTestStyle>;
// An integer type spelled as an enumeration, as colour types may be.
enum TTestColor : std::int32_t {};
using TTestKeyEvent = std::function<void(TObject* Sender, Word& Key)>;

extern const TEnumType TestModeType;
extern const TEnumType TestStyleType;
extern const TIntegerType TestColorType;  // clBlack 0, clRed $FF, clWindow -16777211

// What the setters and Loaded did, in order: "Button.Left=5 loading", "Button.Loaded".
std::vector<std::string>& TestLog();

class TTestControl;

// A nested object, such as a font.
class TTestFont : public TObject {
 public:
  explicit TTestFont(TTestControl& owner) : owner_(owner) {}
  static const TClassInfo& StaticClassInfo();

  std::string Name = "Sans";
  int Height = -11;
  TTestStyles Style;
  TTestColor Color{};
  void SetHeight(int value);

 private:
  TTestControl& owner_;
};

class TTestControl : public TComponent {
 public:
  explicit TTestControl(TComponent* AOwner);
  ~TTestControl() override;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  void Loaded() override;
  void SetParentComponent(TComponent* Value) override { Parent = Value; }

  // Logs with the component's name and its loading state.
  void Log(const std::string& what) const;

  int Left() const { return left_; }
  void SetLeft(int value);
  std::string Caption;
  bool Visible = true;
  double Ratio = 0;
  TTestMode Mode = tmPlain;
  int Color = 0;
  Byte Count = 0;
  // Raises for a negative value, as a component's own checks may.
  void SetLimit(int value);
  int Limit = 0;
  TTestFont* Font() const { return font_; }
  TNotifyEvent OnChange;
  TTestKeyEvent OnKey;

  TComponent* Parent = nullptr;
  bool Constructed = false;
  void AfterConstruction() override { Constructed = true; }

 private:
  int left_ = 0;
  TTestFont* font_;
};

// Inherits the control's properties, redeclares Caption with a default-less twin, adds Tabs.
class TTestPanel : public TTestControl {
 public:
  using TTestControl::TTestControl;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  int Tabs = 0;
};

// A class that forgets to describe itself: it has only its parent's table.
class TUndescribedControl : public TTestControl {
 public:
  using TTestControl::TTestControl;
};

// The form that descriptions are read into: published fields, methods and properties.
class TTestForm : public TComponent {
 public:
  using TComponent::TComponent;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void Loaded() override;

  TTestControl* Button = nullptr;
  TTestPanel* Panel = nullptr;
  std::string Caption;
  TNotifyEvent OnCreate;

  void FormCreate(TObject* Sender);
  void ButtonChange(TObject* Sender);
  void ButtonKey(TObject* Sender, Word& Key);
  std::vector<std::string> Calls;
};

// Registers the test classes (once).
void RegisterTestClasses();
