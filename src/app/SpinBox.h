// SPDX-License-Identifier: GPL-3.0-or-later
// TSpinBox, a numeric edit that keeps an integer Value inside its limits and on its step
// grid and shows it as scaled fixed-point, decimal or hexadecimal text; and TSpinBoxBtn, its
// up/down button with auto-repeat.
#pragma once

#include <functional>
#include <string>

#include "vcl/Controls.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

class TSpinBox;
class TSpinBoxBtn;

// Down: the lower half (a step down). Repeated: false for the report at the press, true for
// the reports of the repeat timer.
using TSpinBtnClickEvent = std::function<void(TSpinBoxBtn* Sender, bool Down, bool Repeated)>;

// Two stacked 3-D buttons with an up and a down arrow, painted on the parent. A left press
// shows its half pressed and reports at once, then, while held, once more with every tick of
// a 100 ms timer from the fourth tick on.
class TSpinBoxBtn : public TGraphicControl {
 public:
  explicit TSpinBoxBtn(TComponent* AOwner);
  // Stops a repeat timer that still runs.
  ~TSpinBoxBtn() override;

  // Which half is shown pressed: 0 none, 1 the upper, 2 the lower. Writing it invalidates
  // only the halves that change.
  int BmpIndex() const { return FBmpIndex; }
  void SetBmpIndex(int Value);

  virtual void DoBtnClick(bool Down, bool Repeated);

  TSpinBtnClickEvent OnBtnClick;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void CMEnabledChanged(TMessage& Message) override;

 private:
  void DrawHalf(TRect R, bool Pressed, bool Lower);
  void StopTimer();
  // The timer's identifier is the button itself.
  static void RepeatTimerProc(HWND Window, UINT Message, UINT_PTR TimerId, DWORD Time);

  int FBmpIndex = 0;
  UINT_PTR FTimerId = 0;  // 0 while no repeat timer runs
  int FRepeatDelay = 0;   // timer ticks still to wait before the first repeat
};

enum TSpinBoxMode : unsigned char { fsFloat, fsDecimal, fsHexadecimal };

// Replaces the conversion of a text into a value.
using TOnSpinGetData = std::function<void(TSpinBox* Sender, std::string Text, int& Result)>;
// May replace the text made for a value.
using TOnSpinSetData = std::function<void(TSpinBox* Sender, int aValue, std::string& Result)>;

// The most characters the user can type or paste into a spin box.
inline constexpr int kSpinBoxMaxLength = 32;

// A numeric edit. Value stays inside MinValue..MaxValue (no limits when the two are equal)
// and, off the limits, on the Increment grid. Typing moves Value at once and fires OnEditing;
// OnChange fires when a value is committed: set by code, stepped by the button or the Up and
// Down keys, or confirmed by leaving the box.
class TSpinBox : public TCustomEdit {
 public:
  explicit TSpinBox(TComponent* AOwner);

  // Read and written as plain fields: a new limit or step applies from the next set, edit or
  // focus exit.
  int MinValue = 0;
  int MaxValue = 0;
  int Increment = 1;

  int Digits() const { return FDigits; }
  void SetDigits(int Value);
  bool Blank() const { return FBlank; }
  void SetBlank(bool Value);
  Extended Const_K() const { return FConst_K; }
  void SetConst_K(Extended Value);
  Extended Const_Q() const { return FConst_Q; }
  void SetConst_Q(Extended Value);
  TSpinBoxMode Mode() const { return FMode; }
  void SetMode(TSpinBoxMode Value);
  // The user cannot change the value at all: no typing, no button, no arrow keys.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  // The user may type; the button and the arrow keys work either way.
  bool EditorEnabled() const { return FEditorEnabled; }
  void SetEditorEnabled(bool Value);
  const std::string& HexSymbol() const { return FHexSymbol; }
  void SetHexSymbol(const std::string& Value);

  TOnSpinGetData OnGetData;
  TOnSpinSetData OnSetData;
  TNotifyEvent OnEditing;

  // The live value, rounded and clamped, also while the user types.
  int Value() const { return FValue; }
  // Rounds and clamps, rewrites the text and reports a change through OnChange.
  void SetValue(int Value);

  void SetParent(TWinControl* AParent) override;

  // Rounds V to the Increment grid (halves away from zero), then clamps it to the limits.
  // True when V was clamped up to a negative MinValue or down to a positive MaxValue: a
  // number the user cannot be on the way to typing, so the text is replaced at once.
  virtual bool CheckValue(int& V);
  virtual int TextToValue(const std::string& Text);
  virtual std::string ValueToText(int V);

  // The handler of the button's OnBtnClick.
  void BtnClick(TSpinBoxBtn* Sender, bool Down, bool Repeated);

  void Dispatch(TMessage& Message) override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override;

  // The value last reported through OnChange.
  int FLastValue = 0;
  // The companion button, owned by the spin box, on the same parent against its right edge.
  TSpinBoxBtn* FButton = nullptr;
  // Nesting depth of the spin box's own updates of its text; text changes are not edits then.
  int FUpdating = 0;

 protected:
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;

 private:
  friend class TSpinBoxBtn;

  void ReportChange();
  void PlaceButton(bool resized);
  void UpdateEditReadOnly();

  int FDigits = 1;
  bool FBlank = false;
  Extended FConst_K = 1.0L;
  Extended FConst_Q = 0.0L;
  TSpinBoxMode FMode = fsDecimal;
  bool FReadOnly = false;
  bool FEditorEnabled = true;
  std::string FHexSymbol;
  int FValue = 0;
};
