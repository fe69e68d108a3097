// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcl/Controls.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "os/Surface.h"
#include "vcl/TypInfo.h"

namespace {

// The control that holds the mouse capture, a windowless one included; its window (or its
// parent's) holds the system's capture.
TControl* captureControl = nullptr;
// The button whose press took the capture: it holds it until that button's release.
std::optional<TMouseButton> captureButton;

// The reverse of the mapping in TControl::Dispatch. WMCancelMode uses it to make up the release of
// a button.
UINT ButtonUpMessage(TMouseButton button) {
  switch (button) {
    case mbRight: return WM_RBUTTONUP;
    case mbMiddle: return WM_MBUTTONUP;
    default: return WM_LBUTTONUP;
  }
}

// The buttons come from the message's flags, the shift keys from the keyboard state.
TShiftState MouseShiftState(WPARAM flags) {
  TShiftState shift = KeyboardShiftState();
  if (flags & MK_LBUTTON) shift.Include(ssLeft);
  if (flags & MK_RBUTTON) shift.Include(ssRight);
  if (flags & MK_MBUTTON) shift.Include(ssMiddle);
  return shift;
}

// The window that holds a control's pixels and input: its own, or its parent's.
HWND WindowOf(TControl* control) {
  // Asking for Handle creates the window if there is none yet. A windowless control without a
  // parent has no window to offer.
  if (auto* windowed = dynamic_cast<TWinControl*>(control)) return windowed->Handle();
  return control->Parent() ? control->Parent()->Handle() : HWND{};
}

// A key message's data, where the control's key handlers can ask for it while they run.
class KeyMessageInHand {
 public:
  // Keeps the previous value and puts it back at the end, so a key message handled inside another
  // one leaves the outer one's data in place.
  KeyMessageInHand(LPARAM& slot, LPARAM keyData) : slot_(slot), before_(std::exchange(slot, keyData)) {}
  ~KeyMessageInHand() { slot_ = before_; }
  KeyMessageInHand(const KeyMessageInHand&) = delete;
  KeyMessageInHand& operator=(const KeyMessageInHand&) = delete;

 private:
  LPARAM& slot_;
  LPARAM before_;
};

}  // namespace

TShiftState KeyboardShiftState() {
  TShiftState shift;
  // GetKeyState sets the top bit while a key is down, which makes the result negative.
  if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
  return shift;
}

// ---- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
  if (captureControl == this) {
    // Cleared first, because ReleaseCapture sends a message at once and its handlers must not find
    // this control any more.
    captureControl = nullptr;
    ReleaseCapture();
  }
  if (parent_) parent_->RemoveControl(this);
}

// The field parent_ is changed by RemoveControl and InsertControl, which keep it in step with the
// parent's list.
void TControl::SetParent(TWinControl* AParent) {
  if (parent_ == AParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot be its own parent");
  if (parent_) parent_->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
  // The old place is marked while the fields still hold it, the new one after they change. Moving
  // a 20 wide control from 10 to 50 repaints 10 to 30 and 50 to 70.
  if (visible_) InvalidateControl(true);
  left_ = ALeft;
  top_ = ATop;
  width_ = AWidth;
  height_ = AHeight;
  Invalidate();
}

void TControl::SetVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  // Goes through a message so that a windowed control can answer it by showing or hiding its
  // window.
  Perform(CM_VISIBLECHANGED, Value, 0);
}

void TControl::SetEnabled(bool Value) {
  if (enabled_ == Value) return;
  enabled_ = Value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value) {
  if (color_ == Value) return;
  color_ = Value;
  Invalidate();
}

void TControl::SetText(const std::string& Value) {
  if (text_ == Value) return;
  text_ = Value;
  Invalidate();
}

void TControl::SetName(std::string name) {
  const auto* ownerControl = dynamic_cast<const TControl*>(Owner());
  // Decided before the name changes: the text follows the name only while the two are equal.
  // "Button1" with the text "Button1" takes on the new name, one with the text "OK" keeps it.
  // While the control or its owner is loading, the text is left alone.
  const bool copyToText = ControlStyle.Contains(csSetCaption) && !ComponentState.Contains(csLoading) &&
                          Name() == GetText() &&
                          !(ownerControl && ownerControl->ComponentState.Contains(csLoading));
  TComponent::SetName(std::move(name));
  if (copyToText) SetText(Name());
}

void TControl::Invalidate() {
  // An opaque control covers its area itself, so the background need not be erased.
  if (visible_) InvalidateControl(!ControlStyle.Contains(csOpaque));
}

void TControl::InvalidateControl(bool erase) {
  // Without a window there is nothing to repaint, and asking for Handle would create one.
  if (!parent_ || !parent_->HandleAllocated()) return;
  const RECT area = BoundsRect().ToRECT();
  InvalidateRect(parent_->Handle(), &area, erase ? TRUE : FALSE);
}

// Calls the window procedure directly, without the queue, so the result is there on return. This
// also works for controls that have no window.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage message{Msg, WParam, LParam, 0};
  WndProc(message);
  return message.Result;
}

bool TControl::MouseCapture() const { return captureControl == this; }

void TControl::SetMouseCapture(bool Value) {
  if (Value == MouseCapture()) return;
  // Forgets the button on any change. WMMouseButton therefore sets it after this call, and a
  // capture taken by other code has no button.
  captureButton.reset();
  if (Value) {
    const HWND window = WindowOf(this);
    // Set before SetCapture, which may send WM_CAPTURECHANGED to the previous window at once.
    captureControl = this;
    if (window) SetCapture(window);
  } else {
    captureControl = nullptr;
    ReleaseCapture();
  }
}

void TControl::WndProc(TMessage& Message) {
  // Noted before dispatching, so WMCancelMode can tell that the left button is down even if no
  // press took the capture.
  if (Message.Msg == WM_LBUTTONDOWN) ControlState.Include(csLButtonDown);
  if (Message.Msg == WM_LBUTTONUP) ControlState.Exclude(csLButtonDown);
  Dispatch(Message);
}

void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN: WMMouseButton(Message, mbLeft, true); break;
    case WM_LBUTTONUP: WMMouseButton(Message, mbLeft, false); break;
    case WM_RBUTTONDOWN: WMMouseButton(Message, mbRight, true); break;
    case WM_RBUTTONUP: WMMouseButton(Message, mbRight, false); break;
    case WM_MBUTTONDOWN: WMMouseButton(Message, mbMiddle, true); break;
    case WM_MBUTTONUP: WMMouseButton(Message, mbMiddle, false); break;
    case WM_MOUSEMOVE: WMMouseMove(Message); break;
    case WM_CANCELMODE: WMCancelMode(Message); break;
    case CM_ENABLEDCHANGED: CMEnabledChanged(Message); break;
    case CM_VISIBLECHANGED: CMVisibleChanged(Message); break;
    default: TComponent::Dispatch(Message);
  }
}

// A press may take the capture and starts a click; a release gives up the capture, then reports
// the click and last the button. The coordinates are relative to the control.
void TControl::WMMouseButton(TMessage& Message, TMouseButton Button, bool down) {
  DefaultHandler(Message);
  const int x = GET_X_LPARAM(Message.LParam);
  const int y = GET_Y_LPARAM(Message.LParam);
  const TShiftState shift = MouseShiftState(Message.WParam);
  if (down) {
    // A press of any button holds the mouse until that button's release, wherever it happens.
    if (ControlStyle.Contains(csCaptureMouse) && !MouseCapture()) {
      SetMouseCapture(true);
      captureButton = Button;
    }
    if (Button == mbLeft && ControlStyle.Contains(csClickEvents)) ControlState.Include(csClicked);
    MouseDown(Button, shift, x, y);
    return;
  }
  // Only the button that took the capture ends it: after a right press, a left release in between
  // changes nothing. A capture without a button ends with the left release.
  if (MouseCapture() && (captureButton ? *captureButton == Button : Button == mbLeft)) SetMouseCapture(false);
  if (Button == mbLeft) {
    if (ControlState.Contains(csClicked)) {
      // Cleared before Click, so the same press cannot count twice if the handler causes another
      // release.
      ControlState.Exclude(csClicked);
      const RECT client = ClientRect().ToRECT();
      // A release outside the control is no click. That includes the (-1, -1) sent by
      // WMCancelMode, after which MouseUp still runs.
      if (PtInRect(&client, POINT{x, y})) Click();
    }
  }
  MouseUp(Button, shift, x, y);
}

void TControl::WMMouseMove(TMessage& Message) {
  DefaultHandler(Message);
  MouseMove(MouseShiftState(Message.WParam), GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
}

// The capture was taken away: the button whose press took it is let go, at (-1, -1).
void TControl::WMCancelMode(TMessage& Message) {
  DefaultHandler(Message);
  if (!MouseCapture()) return;
  // Copied first, since SetMouseCapture forgets the button.
  const std::optional<TMouseButton> pressed = captureButton;
  SetMouseCapture(false);
  if (pressed) {
    Perform(ButtonUpMessage(*pressed), 0, MAKELPARAM(-1, -1));
  } else if (ControlState.Contains(csLButtonDown)) {
    Perform(WM_LBUTTONUP, 0, MAKELPARAM(-1, -1));
  }
}

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }

// Calls InvalidateControl directly because Invalidate does nothing for a control that has just
// been hidden, and its old area must be painted over.
void TControl::CMVisibleChanged(TMessage&) { InvalidateControl(true); }

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

// Tells the parent at once, with this control's address as the message's LParam.
void TControl::Changed() {
  if (parent_) parent_->Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this));
}

// ---- TControlCanvas

std::optional<TCanvasTarget> TControlCanvas::Target() {
  auto* windowed = dynamic_cast<TWinControl*>(control_);
  // A windowless control draws on its parent's surface.
  TWinControl* holder = windowed ? windowed : control_->Parent();
  if (!holder) return std::nullopt;
  const auto surface = os::GetWindowSurface(holder->Handle());
  if (!surface) return std::nullopt;
  TCanvasTarget target;
  target.pixels = surface->framebuffer->pixels.data();
  // The width of the whole top-level buffer, since a child's rows lie within it.
  target.stride = surface->framebuffer->width;
  target.origin = TPoint{surface->origin.x, surface->origin.y};
  target.clip = TRect::From(surface->clip);
  // A resize replaces the window's framebuffer; this reference keeps the pixels above valid as
  // long as the target lives.
  target.keepAlive = surface->framebuffer;
  if (!windowed) {
    // Moves the origin to the control and narrows the clip to it. With the surface at (100, 50), a
    // control at (10, 20) that is 30 wide starts at (110, 70) and ends at 140. If it lies outside
    // the surface's clip, Right can end up below Left.
    target.origin.X += control_->Left();
    target.origin.Y += control_->Top();
    target.clip.Left = std::max(target.clip.Left, target.origin.X);
    target.clip.Top = std::max(target.clip.Top, target.origin.Y);
    target.clip.Right = std::min(target.clip.Right, target.origin.X + control_->Width());
    target.clip.Bottom = std::min(target.clip.Bottom, target.origin.Y + control_->Height());
  }
  return target;
}

// ---- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Frees the child controls whoever owns them. Each is removed first, so its destructor finds no
  // parent, and it leaves its owner's list by itself.
  while (!controls_.empty()) {
    TControl* child = controls_.back();
    RemoveControl(child);
    child->Free();
  }
  DestroyHandle();
  // Leave the parent while this is still a windowed control.
  if (Parent()) Parent()->RemoveControl(this);
}

// Creates the window on demand. Code that must not cause this asks HandleAllocated first.
HWND TWinControl::Handle() {
  if (!handle_) CreateHandle();
  return handle_;
}

void TWinControl::CreateHandle() {
  const HWND parentWindow = Parent() ? Parent()->Handle() : HWND{};
  const DWORD style = (Visible() ? WS_VISIBLE : 0) | (Enabled() ? 0 : WS_DISABLED);
  const HWND window = CreateWindow(parentWindow, Left(), Top(), Width(), Height(), style,
                                   [this](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
                                     // The first messages come before CreateWindow returns.
                                     if (!handle_ && msg != WM_DESTROY) handle_ = hwnd;
                                     TMessage message{msg, wParam, lParam, 0};
                                     MainWndProc(message);
                                     return message.Result;
                                   });
  handle_ = window;
  // Only top-level windows show a title; SetText keeps it up to date later.
  if (!parentWindow) SetWindowText(window, GetText().c_str());
  for (TControl* child : controls_)
    if (auto* windowed = dynamic_cast<TWinControl*>(child)) windowed->HandleNeeded();
}

// The controls of child windows lose their handles as well, because DestroyWindow sends WM_DESTROY
// to each of those windows.
void TWinControl::DestroyHandle() {
  if (!handle_) return;
  DestroyWindow(handle_);
  handle_ = HWND{};
}

// Exceptions stop here instead of passing through the window system's code. The message then keeps
// whatever result it had.
void TWinControl::MainWndProc(TMessage& message) {
  try {
    WndProc(message);
  } catch (...) {
    ApplicationHandleException();
  }
}

void TWinControl::InsertControl(TControl* control) {
  controls_.push_back(control);
  control->parent_ = this;
  if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
    // If this control has no window yet, CreateHandle makes the child's together with it.
    if (HandleAllocated()) windowed->HandleNeeded();
  } else {
    control->Invalidate();
  }
}

// Everything that needs the parent comes first: giving up the capture, destroying the window,
// asking for a repaint. Only then is the link cut.
void TWinControl::RemoveControl(TControl* control) {
  if (captureControl == control) control->SetMouseCapture(false);
  if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
    // The window was created inside this parent's window, so a new parent needs a new one.
    windowed->DestroyHandle();
  } else if (!ComponentState.Contains(csDestroying) && control->Visible()) {
    control->InvalidateControl(true);
  }
  std::erase(controls_, control);
  control->parent_ = nullptr;
}

// Searches from the last control back, because WMPaint draws later ones on top. Right and bottom
// edges do not count: a control at 10 with a width of 20 is hit from 10 to 29.
TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* control = *it;
    // Controls with a window of their own get their mouse messages there.
    if (dynamic_cast<TWinControl*>(control)) continue;
    // While designing, hidden controls can still be hit unless their style forbids it.
    const bool shown = control->Visible() || (control->ComponentState.Contains(csDesigning) &&
                                              !control->ControlStyle.Contains(csNoDesignVisible));
    if (!shown || !(control->Enabled() || AllowDisabled)) continue;
    const RECT bounds = control->BoundsRect().ToRECT();
    if (PtInRect(&bounds, POINT{Pos.X, Pos.Y})) return control;
  }
  return nullptr;
}

// With a window, the window decides: it clamps negative sizes to 0 and reports the result back.
// Without one, the values are stored as given until a window is created from them.
void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
  if (HandleAllocated()) {
    // WM_SIZE and WM_MOVE bring the new bounds into the fields.
    SetWindowPos(handle_, HWND{}, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
  }
}

void TWinControl::SetText(const std::string& Value) {
  TControl::SetText(Value);
  if (HandleAllocated() && !Parent()) SetWindowText(handle_, GetText().c_str());
}

void TWinControl::UpdateBounds() {
  RECT rect;
  if (!GetWindowRect(handle_, &rect)) return;
  POINT topLeft{rect.left, rect.top};
  // The rectangle is in screen coordinates, but the fields are relative to the parent: 110 on the
  // screen in a parent that starts at 100 gives a Left of 10.
  if (const HWND parent = GetParent(handle_)) ScreenToClient(parent, &topLeft);
  left_ = topLeft.x;
  top_ = topLeft.y;
  width_ = rect.right - rect.left;
  height_ = rect.bottom - rect.top;
}

void TWinControl::Invalidate() {
  if (HandleAllocated()) InvalidateRect(handle_, nullptr, ControlStyle.Contains(csOpaque) ? FALSE : TRUE);
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

// The ancestors count as well, since a control in a hidden or disabled parent cannot take input.
bool TWinControl::CanFocus() const {
  for (const TControl* control = this; control; control = control->Parent())
    if (!control->Visible() || !control->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("A disabled or hidden control cannot take the focus");
  ::SetFocus(Handle());
}

// Lists each child followed by its own descendants. With A at 0 holding A1, and B at 1, the result
// is A, A1, B. Controls with the same TabOrder keep the order in which they were inserted.
void TWinControl::AddTabOrderList(std::vector<TWinControl*>& list) const {
  std::vector<TWinControl*> children;
  for (TControl* control : controls_)
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) children.push_back(windowed);
  std::stable_sort(children.begin(), children.end(),
                   [](const TWinControl* a, const TWinControl* b) { return a->TabOrder < b->TabOrder; });
  for (TWinControl* child : children) {
    list.push_back(child);
    child->AddTabOrderList(list);
  }
}

// Moves the focus to the next control that can take it, wrapping at the end. If none qualifies,
// the focus stays where it is.
void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  std::vector<TWinControl*> list;
  AddTabOrderList(list);
  if (list.empty()) return;
  if (!GoForward) std::reverse(list.begin(), list.end());
  const auto at = std::find(list.begin(), list.end(), CurControl);
  // Round the list once, starting behind the current control.
  const std::size_t start = at == list.end() ? list.size() - 1 : static_cast<std::size_t>(at - list.begin());
  for (std::size_t step = 1; step <= list.size(); ++step) {
    // From index 2 of 3, the first step gives (2 + 1) % 3 = 0. A control that is not in the list
    // starts at the last index, so the first step also reaches 0.
    TWinControl* candidate = list[(start + step) % list.size()];
    if (candidate == CurControl) return;
    if ((CheckTabStop && !candidate->TabStop) || !candidate->CanFocus()) continue;
    candidate->SetFocus();
    return;
  }
}

// Asks the outermost control, where a nonzero result means that the key was used up.
bool TWinControl::TakenAsDialogKey(Word key) {
  TWinControl* top = this;
  while (top->Parent()) top = top->Parent();
  return top->Perform(CM_DIALOGKEY, key, 0) != 0;
}

void TWinControl::WndProc(TMessage& Message) {
  if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST && ForwardMouseToChild(Message)) return;
  // The system sends this to the window, but a windowless child may be the one holding the mouse,
  // and it has to let go.
  if (Message.Msg == WM_CANCELMODE && captureControl && captureControl != this &&
      captureControl->Parent() == this) {
    Message.Result = captureControl->Perform(Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  TControl::WndProc(Message);
}

bool TWinControl::ForwardMouseToChild(TMessage& message) {
  const int x = GET_X_LPARAM(message.LParam);
  const int y = GET_Y_LPARAM(message.LParam);
  TControl* target = nullptr;
  // While this window has the capture, position does not matter: the child that holds it gets the
  // message, or this control itself if no child does.
  if (HandleAllocated() && GetCapture() == handle_) {
    if (captureControl && captureControl != this && captureControl->Parent() == this) target = captureControl;
  } else {
    target = ControlAtPos(TPoint{x, y}, false);
  }
  if (!target) return false;
  // Converted to the child's coordinates: x 35 over a control at 30 arrives as 5. During a capture
  // the result can be negative, which the signed GET_X_LPARAM reads back correctly.
  message.Result = target->Perform(message.Msg, message.WParam, MAKELPARAM(x - target->Left(), y - target->Top()));
  return true;
}

void TWinControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT:
      WMPaint(Message);
      break;
    case WM_SIZE:
    case WM_MOVE:
      UpdateBounds();
      DefaultHandler(Message);
      break;
    case WM_SETFOCUS:
      DefaultHandler(Message);
      Perform(CM_ENTER, 0, 0);
      break;
    case WM_KILLFOCUS:
      DefaultHandler(Message);
      // A control being destroyed no longer calls its exit handler.
      if (!ComponentState.Contains(csDestroying)) Perform(CM_EXIT, 0, 0);
      break;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      const KeyMessageInHand inHand(keyData_, Message.LParam);
      Word key = static_cast<Word>(Message.WParam);
      // The dialog is asked before the key handlers, so a Tab it takes does not reach OnKeyDown.
      // The flag makes the WM_CHAR case drop the tab character that belongs to it.
      if (Message.Msg == WM_KEYDOWN && key == VK_TAB && TakenAsDialogKey(key)) {
        tabTaken_ = true;
        return;
      }
      Message.Msg == WM_KEYDOWN ? KeyDown(key, KeyboardShiftState()) : KeyUp(key, KeyboardShiftState());
      // The handlers get the key by reference: setting it to 0 swallows it, and another value is
      // passed on to the default handling.
      if (key == 0) return;
      Message.WParam = key;
      DefaultHandler(Message);
      break;
    }
    case WM_CHAR: {
      const KeyMessageInHand inHand(keyData_, Message.LParam);
      const WPARAM character = Message.WParam;
      if (character == '\t' && std::exchange(tabTaken_, false)) return;
      // A handler sees one AnsiChar, so a character from 256 up is offered as '?'. If the handler
      // leaves that alone, the original passes on: 0x20AC stays 0x20AC.
      AnsiChar key = character < 256 ? static_cast<AnsiChar>(character) : AnsiChar{'?'};
      const AnsiChar offered = key;
      KeyPress(key);
      if (key == 0) return;
      if (key != offered || character < 256) Message.WParam = key;
      DefaultHandler(Message);
      break;
    }
    case CM_ENTER:
      DoEnter();
      break;
    case CM_EXIT:
      DoExit();
      break;
    case WM_DESTROY:
      DefaultHandler(Message);
      // Cleared here because a window can also go away together with its parent's, without
      // DestroyHandle being called on this control.
      handle_ = HWND{};
      break;
    default:
      TControl::Dispatch(Message);
  }
}

// Paints from back to front: background, the control itself, then the windowless children in the
// order they were inserted. Child windows paint themselves through their own WM_PAINT.
void TWinControl::WMPaint(TMessage&) {
  PAINTSTRUCT paint;
  BeginPaint(handle_, &paint);
  const TRect area = TRect::From(paint.rcPaint);
  if (paint.fErase) {
    windowCanvas_.Brush.Color = Color();
    windowCanvas_.Brush.Style = bsSolid;
    windowCanvas_.FillRect(area);
  }
  PaintWindow(area);
  // Goes over a copy, so a paint handler that adds or removes controls does not disturb the loop.
  for (TControl* control : std::vector<TControl*>(controls_)) {
    if (dynamic_cast<TWinControl*>(control) || !control->Visible()) continue;
    const RECT bounds = control->BoundsRect().ToRECT();
    RECT overlap;
    if (IntersectRect(&overlap, &bounds, &paint.rcPaint)) control->Perform(WM_PAINT, 0, 0);
  }
  EndPaint(handle_, &paint);
}

void TWinControl::PaintWindow(const TRect&) {}

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(AnsiChar& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::CMEnabledChanged(TMessage& Message) {
  // Disabling the window also takes the focus and the capture away from it and its children.
  if (HandleAllocated()) EnableWindow(handle_, Enabled() ? TRUE : FALSE);
  TControl::CMEnabledChanged(Message);
}

// Does not call the inherited method, because ShowWindow already asks for the repaint of the
// window or of the parent's area.
void TWinControl::CMVisibleChanged(TMessage&) {
  if (HandleAllocated()) ShowWindow(handle_, Visible() ? SW_SHOW : SW_HIDE);
}

// ---- TGraphicControl

void TGraphicControl::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_PAINT) {
    Paint();
    return;
  }
  TControl::Dispatch(Message);
}

// Adds up positions until it meets a control with a window, which converts the rest. The point (1,
// 1) in a label at (10, 20) becomes (11, 21) in its parent's window. If no window exists, the sum
// itself is returned.
TPoint TControl::ClientToScreen(TPoint Point) const {
  TPoint screen = Point;
  for (const TControl* control = this; control; control = control->Parent()) {
    if (auto* windowed = dynamic_cast<const TWinControl*>(control); windowed && windowed->HandleAllocated()) {
      POINT p{screen.X, screen.Y};
      ::ClientToScreen(windowed->handle_, &p);
      return TPoint{p.x, p.y};
    }
    screen.X += control->Left();
    screen.Y += control->Top();
  }
  return screen;
}

const TClassInfo& TControl::StaticClassInfo() {
  static const TClassInfo info = DescribeClass<TControl, TComponent>("TControl", [](auto& p) {
    p.Property("Left", &TControl::Left, &TControl::SetLeft);
    p.Property("Top", &TControl::Top, &TControl::SetTop);
    p.Property("Width", &TControl::Width, &TControl::SetWidth);
    p.Property("Height", &TControl::Height, &TControl::SetHeight);
    p.Property("Color", &TControl::Color, &TControl::SetColor, ColorType);
    p.Object("Font", &TControl::FontObject);
    p.Property("ParentFont", &TControl::ParentFont).Default(true);
    p.Property("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
    p.Property("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
    p.Property("OnClick", &TControl::OnClick);
    p.Property("OnMouseDown", &TControl::OnMouseDown);
    p.Property("OnMouseMove", &TControl::OnMouseMove);
    p.Property("OnMouseUp", &TControl::OnMouseUp);
  });
  return info;
}

const TClassInfo& TControl::ClassInfo() const { return StaticClassInfo(); }

const TClassInfo& TWinControl::StaticClassInfo() {
  static const TClassInfo info = DescribeClass<TWinControl, TControl>("TWinControl", [](auto& p) {
    p.Property("ParentCtl3D", &TWinControl::ParentCtl3D).Default(true);
    p.Property("TabOrder", &TWinControl::TabOrder).Default(0);
    p.Property("TabStop", &TWinControl::TabStop).Default(false);
    p.Property("OnEnter", &TWinControl::OnEnter);
    p.Property("OnExit", &TWinControl::OnExit);
    p.Property("OnKeyDown", &TWinControl::OnKeyDown);
    p.Property("OnKeyPress", &TWinControl::OnKeyPress);
    p.Property("OnKeyUp", &TWinControl::OnKeyUp);
  });
  return info;
}

const TClassInfo& TWinControl::ClassInfo() const { return StaticClassInfo(); }

// A value that is not a windowed control, null included, leaves the parent unchanged.
void TControl::SetParentComponent(TComponent* Value) {
  if (auto* parent = dynamic_cast<TWinControl*>(Value)) SetParent(parent);
}
