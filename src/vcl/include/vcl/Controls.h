// SPDX-License-Identifier: GPL-3.0-or-later
// Controls: TControl (bounds, parent, visible and enabled states, mouse), TWinControl (a
// control with a window: keyboard, focus, children, painting) and TGraphicControl (a control
// without a window of its own, painted on its parent).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "os/Windows.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/Set.h"
#include "vcl/SysUtils.h"

// Notifications of the class library to its controls.
inline constexpr UINT CM_BASE = 0xB000;
inline constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 1;
inline constexpr UINT CM_VISIBLECHANGED = CM_BASE + 2;
inline constexpr UINT CM_ENTER = CM_BASE + 3;    // the control got the keyboard focus
inline constexpr UINT CM_EXIT = CM_BASE + 4;     // the control lost the keyboard focus
inline constexpr UINT CM_CHANGED = CM_BASE + 5;  // to the parent: a child changed; LParam: the child
// To the top-level control: a key that moves between controls (Tab); WParam: the key. Result 1:
// taken, the control that had it neither acts on it nor types it.
inline constexpr UINT CM_DIALOGKEY = CM_BASE + 6;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle };
using TShiftState = TSet<TShiftStateItem>;

enum TControlStyleItem { csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks, csNoDesignVisible };
using TControlStyle = TSet<TControlStyleItem>;
enum TControlStateItem { csLButtonDown, csClicked };
using TControlState = TSet<TControlStateItem>;

enum TBorderStyle { bsNone, bsSingle };

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
// An 8-bit character, unsigned as the class library's are: 'é' is 233, above every control
// character.
using AnsiChar = unsigned char;
// One character as typed; setting it to 0 swallows it. A character beyond 8 bits is offered
// as '?' and goes on as itself unless the handler replaces it.
using TKeyPressEvent = std::function<void(TObject* Sender, AnsiChar& Key)>;

class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// The modifier keys held now.
TShiftState KeyboardShiftState();

class TWinControl;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* AParent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int Value) { SetBounds(Value, top_, width_, height_); }
  void SetTop(int Value) { SetBounds(left_, Value, width_, height_); }
  void SetWidth(int Value) { SetBounds(left_, top_, Value, height_); }
  void SetHeight(int Value) { SetBounds(left_, top_, width_, Value); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  TRect ClientRect() const { return Rect(0, 0, width_, height_); }

  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);

  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  TFont Font;
  // The font as a published object; the form description sets its properties one by one.
  TFont* FontObject() const { return const_cast<TFont*>(&Font); }
  // Kept as the form sets it; every control here has its own font.
  bool ParentFont = true;

  // A control read from a form description goes onto the windowed control whose block holds it.
  void SetParentComponent(TComponent* Value) override;

  // A point of the control's client area in screen coordinates, where the window is now.
  TPoint ClientToScreen(TPoint Point) const;

  TControlStyle ControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TControlState ControlState;

  virtual std::string GetText() const { return text_; }
  virtual void SetText(const std::string& Value);
  std::string Text() const { return GetText(); }
  // A control whose style has csSetCaption shows its name until it gets a text of its own.
  void SetName(std::string name) override;

  // Paints the control again once nothing else is queued.
  virtual void Invalidate();
  // Hands the message to the control's window procedure at once.
  LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);

  bool MouseCapture() const;
  void SetMouseCapture(bool Value);

  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnClick;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override;

  // Where messages enter the control.
  virtual void WndProc(TMessage& Message);
  void Dispatch(TMessage& Message) override;

 protected:
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void Click();
  // Tells the parent that the control's content changed.
  virtual void Changed();

  // The part of the parent's window that the control covers must be painted again.
  void InvalidateControl(bool erase);

  void WMMouseButton(TMessage& Message, TMouseButton Button, bool down);
  void WMMouseMove(TMessage& Message);
  void WMCancelMode(TMessage& Message);
  virtual void CMEnabledChanged(TMessage& Message);
  virtual void CMVisibleChanged(TMessage& Message);

 private:
  friend class TWinControl;

  TWinControl* parent_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  TColor color_ = clWindow;
  std::string text_;
};

// A canvas that draws on a control: on a windowed control's own window, on a graphic
// control's part of its parent's window; clipped to the control.
class TControlCanvas : public TCanvas {
 public:
  explicit TControlCanvas(TControl* Control) : control_(Control) {}

 protected:
  std::optional<TCanvasTarget> Target() override;

 private:
  TControl* control_;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  // Frees the child controls, then the window.
  ~TWinControl() override;

  // The window, made first when there is none; a control without a parent gets a top-level
  // window.
  HWND Handle();
  bool HandleAllocated() const { return static_cast<bool>(handle_); }
  void HandleNeeded() { Handle(); }

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int Index) const { return controls_.at(Index); }
  // The topmost child without a window of its own at the point, if any.
  TControl* ControlAtPos(TPoint Pos, bool AllowDisabled) const;

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Invalidate() override;
  // A top-level control's text is its window's title.
  void SetText(const std::string& Value) override;

  bool Focused() const;
  // Visible and enabled, with every parent.
  virtual bool CanFocus() const;
  // Raises EInvalidOperation when the control cannot take the focus.
  virtual void SetFocus();

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  // While a key message is handled (OnKeyDown, OnKeyPress, OnKeyUp and the methods behind
  // them): the key data it came with, its lParam. KF_REPEAT in its high word marks the window
  // system's auto-repeat of a held key.
  LPARAM KeyData() const { return keyData_; }
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  // The place among its siblings in tab order, which gives the first focus and where Tab and
  // Shift+Tab go; lower comes first.
  int TabOrder = 0;
  // Tab and Shift+Tab stop at the control.
  bool TabStop = false;

  // Gives the focus to the next control in tab order after `CurControl` among this control's
  // descendants (the one before it when not `GoForward`), going round; with `CheckTabStop`
  // only to one that has TabStop. Only a control that can take the focus is chosen.
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  // Kept as the form sets it; edits draw their own sunken border.
  bool ParentCtl3D = true;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override;

  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;

 protected:
  virtual void CreateHandle();
  virtual void DestroyHandle();
  // The windowed descendants, each followed by its own, in tab order.
  void AddTabOrderList(std::vector<TWinControl*>& list) const;

  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void KeyPress(AnsiChar& Key);
  virtual void DoEnter();
  virtual void DoExit();

  // Paints the window's own content; `area` is what must be painted. The background has been
  // erased when asked for; the children without windows are painted afterwards.
  virtual void PaintWindow(const TRect& area);
  TCanvas& WindowCanvas() { return windowCanvas_; }

  void CMEnabledChanged(TMessage& Message) override;
  void CMVisibleChanged(TMessage& Message) override;

 private:
  friend class TControl;

  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  // Offers the key to the top-level control as a dialog key; true when taken.
  bool TakenAsDialogKey(Word key);
  bool ForwardMouseToChild(TMessage& message);
  void WMPaint(TMessage& message);
  void UpdateBounds();
  void MainWndProc(TMessage& message);

  HWND handle_;
  // A Tab key-down went to the top-level control: the Tab character that follows it is not typed.
  bool tabTaken_ = false;
  LPARAM keyData_ = 0;
  std::vector<TControl*> controls_;
  TControlCanvas windowCanvas_{this};
};

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

  TCanvas* Canvas() { return &canvas_; }

  void Dispatch(TMessage& Message) override;

 protected:
  virtual void Paint() {}

 private:
  TControlCanvas canvas_{this};
};
