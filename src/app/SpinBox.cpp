// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpinBox.h"

#include "vcl/TypInfo.h"

#include <climits>
#include <cmath>

namespace {

constexpr UINT kRepeatPeriodMs = 100;
constexpr int kTicksBeforeRepeat = 3;

// Value + step without running past the ends of the integer range.
int SaturatingAdd(int value, int step) {
  const long long sum = static_cast<long long>(value) + step;
  if (sum > INT_MAX) return INT_MAX;
  if (sum < INT_MIN) return INT_MIN;
  return static_cast<int>(sum);
}

// To the nearest integer, a tie going to the even neighbour; beyond the integer range, to its
// nearest end. Raises for a result that is not a number.
int RoundToInt(Extended value) {
  if (std::isnan(value)) throw EConvertError("Not a number");
  const Extended rounded = std::nearbyint(value);
  if (rounded >= static_cast<Extended>(INT_MAX)) return INT_MAX;
  if (rounded <= static_cast<Extended>(INT_MIN)) return INT_MIN;
  return static_cast<int>(rounded);
}

// Counts the spin box's own updates of its text, whatever way the update ends.
class UpdatingScope {
 public:
  explicit UpdatingScope(int& depth) : depth_(depth) { ++depth_; }
  ~UpdatingScope() { --depth_; }
  UpdatingScope(const UpdatingScope&) = delete;
  UpdatingScope& operator=(const UpdatingScope&) = delete;

 private:
  int& depth_;
};

}  // namespace

// ---- TSpinBoxBtn

TSpinBoxBtn::TSpinBoxBtn(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetWidth(14);
  SetHeight(21);
}

TSpinBoxBtn::~TSpinBoxBtn() {
  StopTimer();
  // The parent may free the button before the spin box that owns it.
  if (auto* box = dynamic_cast<TSpinBox*>(Owner()); box && box->FButton == this) box->FButton = nullptr;
}

void TSpinBoxBtn::StopTimer() {
  if (FTimerId != 0 && Parent() && Parent()->HandleAllocated())
    KillTimer(Parent()->Handle(), reinterpret_cast<UINT_PTR>(this));
  FTimerId = 0;
}

void TSpinBoxBtn::SetBmpIndex(int Value) {
  const int changed = FBmpIndex ^ Value;
  FBmpIndex = Value;
  if (changed == 0) return;
  const bool showing = Visible() || (ComponentState.Contains(csDesigning) && !ControlStyle.Contains(csNoDesignVisible));
  if (!showing || !Parent() || !Parent()->HandleAllocated()) return;
  TRect area = BoundsRect();
  if (changed == 1) {
    area.Bottom = area.Top + Height() / 2;
  } else if (changed == 2) {
    area.Top = area.Top + Height() / 2;
  }
  const RECT rect = area.ToRECT();
  InvalidateRect(Parent()->Handle(), &rect, FALSE);
}

void TSpinBoxBtn::DoBtnClick(bool Down, bool Repeated) {
  if (OnBtnClick) OnBtnClick(this, Down, Repeated);
}

void TSpinBoxBtn::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  SetBmpIndex(Y > Height() / 2 ? 2 : 1);
  FRepeatDelay = kTicksBeforeRepeat;
  if (FTimerId == 0 && Parent())
    FTimerId = SetTimer(Parent()->Handle(), reinterpret_cast<UINT_PTR>(this), kRepeatPeriodMs, RepeatTimerProc);
  DoBtnClick(FBmpIndex == 2, false);
}

void TSpinBoxBtn::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  SetBmpIndex(0);
  StopTimer();
}

void TSpinBoxBtn::RepeatTimerProc(HWND, UINT, UINT_PTR TimerId, DWORD) {
  auto* button = reinterpret_cast<TSpinBoxBtn*>(TimerId);
  if (button->FRepeatDelay > 0) {
    --button->FRepeatDelay;
    return;
  }
  // The loop calls this directly, not through a window procedure: an exception from the
  // handlers goes where a window procedure's would.
  try {
    button->DoBtnClick(button->FBmpIndex == 2, true);
  } catch (...) {
    ApplicationHandleException();
  }
}

void TSpinBoxBtn::CMEnabledChanged(TMessage& Message) {
  TGraphicControl::CMEnabledChanged(Message);
  if (!Enabled()) {
    FBmpIndex = 0;
    // A disabled button ignores the release, so a press held while it was disabled would
    // otherwise go on repeating, and step again once the button is enabled.
    StopTimer();
  }
}

void TSpinBoxBtn::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush.Color = clBtnFace;
  canvas->Brush.Style = bsSolid;
  canvas->FillRect(Rect(0, 0, Width(), Height()));
  const int half = Height() / 2;
  DrawHalf(Rect(0, 0, Width(), half), FBmpIndex == 1, false);
  DrawHalf(Rect(0, half, Width(), 2 * half), FBmpIndex == 2, true);
}

void TSpinBoxBtn::DrawHalf(TRect R, bool Pressed, bool Lower) {
  TCanvas* canvas = Canvas();
  int left = R.Left;
  int top = R.Top;
  int right = R.Right - 1;
  int bottom = R.Bottom - 1;
  int cx = (left + right) / 2;
  int cy = (top + bottom - (Lower ? 1 : 0)) / 2;
  if (Pressed) {
    ++cx;
    ++cy;
    canvas->Pen.Color = clBtnShadow;
    canvas->MoveTo(left, bottom - 1);
    canvas->LineTo(left, top);
    canvas->LineTo(right, top);
    canvas->Pen.Color = clBtnHighlight;
    canvas->LineTo(right, bottom);
    canvas->LineTo(left - 1, bottom);
    canvas->Pen.Color = cl3DDkShadow;
    ++left, ++top, --right, --bottom;
    canvas->MoveTo(left, bottom - 1);
    canvas->LineTo(left, top);
    canvas->LineTo(right, top);
  } else {
    canvas->Pen.Color = cl3DDkShadow;
    canvas->MoveTo(right, top);
    canvas->LineTo(right, bottom);
    canvas->LineTo(left - 1, bottom);
    ++left, ++top, --right, --bottom;
    canvas->Pen.Color = clBtnHighlight;
    canvas->MoveTo(left, bottom - 1);
    canvas->LineTo(left, top);
    canvas->LineTo(right, top);
    canvas->Pen.Color = clBtnShadow;
    canvas->LineTo(right, bottom);
    canvas->LineTo(left - 1, bottom);
  }
  const TColor arrow = Enabled() ? clBtnText : clGrayText;
  canvas->Brush.Color = arrow;
  canvas->Pen.Color = arrow;
  int d = (bottom - top) / 3;
  if (d < 1) d = 1;
  if (Lower) d = -d;
  const int e = cy + (d + 1) / 2;
  canvas->Polygon({Point(cx - d, e), Point(cx + d, e), Point(cx, e - d)});
}

// ---- TSpinBox

TSpinBox::TSpinBox(TComponent* AOwner) : TCustomEdit(AOwner) {
  SetWidth(48);
  // No number needs more, and a long paste would be drawn and measured whole at every repaint.
  SetMaxLength(kSpinBoxMaxLength);
  FButton = New<TSpinBoxBtn>(this);
  ControlStyle.Exclude(csSetCaption);
}

void TSpinBox::SetDigits(int Value) {
  if (Value == FDigits) return;
  FDigits = Value;
  SetValue(FValue);
}

void TSpinBox::SetBlank(bool Value) {
  if (Value == FBlank) return;
  FBlank = Value;
  SetValue(FValue);
}

void TSpinBox::SetConst_K(Extended Value) {
  if (Value == FConst_K) return;
  FConst_K = Value;
  SetValue(FValue);
}

void TSpinBox::SetConst_Q(Extended Value) {
  if (Value == FConst_Q) return;
  FConst_Q = Value;
  SetValue(FValue);
}

void TSpinBox::SetMode(TSpinBoxMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  SetValue(FValue);
}

void TSpinBox::SetHexSymbol(const std::string& Value) {
  FHexSymbol = Value;
  SetValue(FValue);
}

void TSpinBox::SetReadOnly(bool Value) {
  FReadOnly = Value;
  if (FButton) FButton->SetEnabled(Enabled() && !FReadOnly);
  UpdateEditReadOnly();
}

void TSpinBox::SetEditorEnabled(bool Value) {
  FEditorEnabled = Value;
  UpdateEditReadOnly();
}

void TSpinBox::UpdateEditReadOnly() { TCustomEdit::SetReadOnly(FReadOnly || !FEditorEnabled); }

void TSpinBox::SetValue(int Value) {
  CheckValue(Value);
  FValue = Value;
  {
    // However the update ends, the depth goes down first, then FLastValue catches up.
    struct CatchUp {
      TSpinBox& box;
      ~CatchUp() { box.FLastValue = box.FValue; }
    } catchUp{*this};
    UpdatingScope updating(FUpdating);
    SetText(ValueToText(FValue));
    // Selected once the message being handled is done, so that typing replaces the number.
    if (Focused()) PostMessage(Handle(), EM_SETSEL, 0, -1);
    // Reported from a set and from a set that an OnChange handler makes (to correct the value,
    // say), but not deeper: a handler that always sets again cannot recurse without end.
    if (FUpdating <= 2) ReportChange();
  }
}

void TSpinBox::ReportChange() {
  if (FValue == FLastValue) return;
  FLastValue = FValue;
  TCustomEdit::Change();
}

void TSpinBox::SetParent(TWinControl* AParent) {
  TCustomEdit::SetParent(AParent);
  if (!FButton) return;
  if (!Parent()) {
    FButton->SetParent(nullptr);
    return;
  }
  FButton->SetParent(Parent());
  FButton->OnBtnClick = MakeEvent(this, &TSpinBox::BtnClick);
  if (!ComponentState.Contains(csLoading)) SetValue(0);
}

bool TSpinBox::CheckValue(int& V) {
  if (Increment > 1) {
    // In 64 bits, so that a value near the end of the range rounds without overflowing; a
    // multiple beyond the range gives way to the one before it.
    long long half = Increment / 2;
    if (V < 0) half = -half;
    long long rounded = (static_cast<long long>(V) + half) / Increment * Increment;
    if (rounded > INT_MAX) rounded -= Increment;
    if (rounded < INT_MIN) rounded += Increment;
    V = static_cast<int>(rounded);
  }
  if (MinValue == MaxValue) return false;
  if (V < MinValue) {
    V = MinValue;
    return MinValue < 0;
  }
  if (V > MaxValue) {
    V = MaxValue;
    return MaxValue > 0;
  }
  return false;
}

int TSpinBox::TextToValue(const std::string& Text) {
  int result = 0;
  if (FBlank) return FLastValue;
  if (Text.empty()) return 0;
  try {
    if (OnGetData) {
      OnGetData(this, Text, result);
      return result;
    }
    switch (FMode) {
      case fsFloat: {
        const Extended number = StrToFloat(Text);
        if (FConst_K == 0) throw EZeroDivide();
        result = RoundToInt((number - FConst_Q) / FConst_K);
        break;
      }
      case fsDecimal:
        result = StrToInt(Text);
        break;
      case fsHexadecimal: {
        std::string digits = Text;
        const std::size_t symbol = FHexSymbol.size();
        if (symbol > 0 && symbol < digits.size() && CompareText(digits.substr(digits.size() - symbol), FHexSymbol) == 0)
          digits.resize(digits.size() - symbol);
        result = StrToInt("$" + digits);
        break;
      }
    }
  } catch (...) {
    // A text that is no number for the mode counts as what the conversion had reached.
  }
  return result;
}

std::string TSpinBox::ValueToText(int V) {
  CheckValue(V);
  std::string result;
  if (!FBlank) {
    switch (FMode) {
      case fsFloat:
        result = FloatToStrF(static_cast<Extended>(V) * FConst_K + FConst_Q, ffFixed, 6, FDigits);
        break;
      case fsDecimal:
        result = IntToStr(V);
        break;
      case fsHexadecimal: {
        std::string digits = IntToHex(V, FDigits);
        if (V < 0 && static_cast<int>(digits.size()) > FDigits)
          digits = FDigits > 0 ? digits.substr(digits.size() - static_cast<std::size_t>(FDigits)) : std::string();
        result = digits + FHexSymbol;
        break;
      }
    }
  }
  if (OnSetData) OnSetData(this, V, result);
  return result;
}

void TSpinBox::Change() {
  if (FUpdating != 0) return;
  const int old = FValue;
  FValue = TextToValue(GetText());
  if (CheckValue(FValue)) {
    UpdatingScope updating(FUpdating);
    SetText(ValueToText(FValue));
    if (HandleAllocated()) PostMessage(Handle(), EM_SETSEL, 0, -1);
  }
  if (FValue != old && OnEditing) OnEditing(this);
  // Typing does not commit: FLastValue and OnChange wait for a set or the focus exit.
}

void TSpinBox::BtnClick(TSpinBoxBtn*, bool Down, bool) {
  if (!Enabled()) return;
  if (!FReadOnly) SetValue(SaturatingAdd(FValue, Down ? -Increment : Increment));
  if (!Focused()) {
    try {
      SetFocus();
    } catch (...) {
      // A box that cannot take the focus is stepped all the same.
    }
  }
}

void TSpinBox::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_UP || Key == VK_DOWN) {
    const bool down = Key == VK_DOWN;
    if (!FReadOnly && FButton) {
      FButton->SetBmpIndex(down ? 2 : 1);
      FButton->DoBtnClick(down, false);
    }
    Key = 0;
    return;
  }
  TCustomEdit::KeyDown(Key, Shift);
}

void TSpinBox::KeyUp(Word& Key, TShiftState Shift) {
  if (Key == VK_UP || Key == VK_DOWN) {
    if (FButton) FButton->SetBmpIndex(FButton->BmpIndex() & (Key == VK_UP ? 2 : 1));
    Key = 0;
    return;
  }
  TCustomEdit::KeyUp(Key, Shift);
}

void TSpinBox::PlaceButton(bool resized) {
  if (!FButton) return;
  FButton->SetLeft(Left() + Width());
  FButton->SetTop(Top());
  if (resized && FButton->Height() != Height()) {
    FButton->SetHeight(Height());
    FButton->SetWidth(Height() * 2 / 3);
  }
}

void TSpinBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE:
      TCustomEdit::Dispatch(Message);
      PlaceButton(true);
      break;
    case WM_MOVE:
      TCustomEdit::Dispatch(Message);
      PlaceButton(false);
      break;
    case CM_VISIBLECHANGED:
      TCustomEdit::Dispatch(Message);
      if (FButton) FButton->SetVisible(Visible());
      break;
    case CM_ENABLEDCHANGED:
      TCustomEdit::Dispatch(Message);
      if (FButton) FButton->SetEnabled(Enabled() && !FReadOnly);
      break;
    case CM_EXIT:
      // The typed text is committed and written in its normal form.
      SetValue(FValue);
      if (FButton && FButton->BmpIndex() != 0) FButton->SetBmpIndex(0);
      TCustomEdit::Dispatch(Message);
      break;
    default:
      TCustomEdit::Dispatch(Message);
  }
}

namespace {
const TEnumType SpinBoxModeType{"TSpinBoxMode", {"fsFloat", "fsDecimal", "fsHexadecimal"}};
}  // namespace

const TClassInfo& TSpinBox::StaticClassInfo() {
  static const TClassInfo info = DescribeClass<TSpinBox, TWinControl>("TSpinBox", [](auto& p) {
    p.Property("AutoSelect", &TSpinBox::AutoSelect).Default(true);
    p.Property("Ctl3D", &TSpinBox::Ctl3D, &TSpinBox::SetCtl3D).Default(true);
    p.Property("HideSelection", &TSpinBox::HideSelection).Default(true);
    p.Property("ReadOnly", &TSpinBox::ReadOnly, &TSpinBox::SetReadOnly).Default(false);
    p.Property("EditorEnabled", &TSpinBox::EditorEnabled, &TSpinBox::SetEditorEnabled).Default(true);
    p.Property("OnChange", &TSpinBox::OnChange);
    p.Property("OnEditing", &TSpinBox::OnEditing);
    p.Property("OnGetData", &TSpinBox::OnGetData);
    p.Property("OnSetData", &TSpinBox::OnSetData);
    p.Property("Increment", &TSpinBox::Increment).Default(1);
    p.Property("MaxValue", &TSpinBox::MaxValue).Default(0);
    p.Property("MinValue", &TSpinBox::MinValue).Default(0);
    p.Property("HexSymbol", &TSpinBox::HexSymbol, &TSpinBox::SetHexSymbol);
    p.Property("Digits", &TSpinBox::Digits, &TSpinBox::SetDigits).Default(1);
    p.Property("Blank", &TSpinBox::Blank, &TSpinBox::SetBlank).Default(false);
    p.Property("Mode", &TSpinBox::Mode, &TSpinBox::SetMode, SpinBoxModeType).Default(fsDecimal);
    p.Property("Const_K", &TSpinBox::Const_K, &TSpinBox::SetConst_K);
    p.Property("Const_Q", &TSpinBox::Const_Q, &TSpinBox::SetConst_Q);
    p.Property("Value", &TSpinBox::Value, &TSpinBox::SetValue).Default(0);
  });
  return info;
}

const TClassInfo& TSpinBox::ClassInfo() const { return StaticClassInfo(); }
