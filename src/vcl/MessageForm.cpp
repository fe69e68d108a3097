// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcl/MessageForm.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "os/Screen.h"
#include "vcl/Forms.h"

namespace {

// Shows a message box and runs its own message loop until it is answered. ShowMessageForm makes
// the form, sizes it, shows it and dispatches messages; a key, a click on the button or a close
// request only sets a flag, which the loop tests after each message. The sizes here are pixels
// shared by placing, painting and hit testing, so a change affects all three.
constexpr int kMargin = 12;
constexpr int kTitleHeight = 18;
constexpr int kButtonWidth = 64;
constexpr int kButtonHeight = 22;

class TMessageForm : public TCustomForm {
 public:
  TMessageForm(const std::string& text, const std::string& caption) : TCustomForm(nullptr) {
    SetCaption(caption);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) lines_.push_back(line);
    // Empty text yields no line at all; one blank line keeps the layout the same.
    if (lines_.empty()) lines_.emplace_back();
    OnPaint = [this](TObject*) { PaintBox(); };
  }

  // The handlers only set this. The form is freed by the loop's owner, never from inside its own
  // message handling.
  bool closed = false;

  // A close request counts as the answer: the box has only one.
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == WM_CLOSE) {
      closed = true;
      // The base class would merely hide the box, and the loop would go on waiting.
      return;
    }
    TCustomForm::Dispatch(Message);
  }

  // Must run before Show. The caption counts towards the width as well: a widest text of 100 gives
  // 124. With two lines of 15 pixels the height is 18 + 12 + 30 + 12 + 22 + 12 = 106.
  void Place() {
    int textWidth = Canvas()->TextWidth(Caption());
    for (const auto& line : lines_) textWidth = std::max(textWidth, Canvas()->TextWidth(line));
    const int width = std::max(textWidth + 2 * kMargin, kButtonWidth + 2 * kMargin);
    const int height = kTitleHeight + kMargin + LineHeight() * static_cast<int>(lines_.size()) +
                       kMargin + kButtonHeight + kMargin;
    SetBounds((Screen->DesktopWidth() - width) / 2, (Screen->DesktopHeight() - height) / 2, width, height);
  }

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override {
    TCustomForm::KeyDown(Key, Shift);
    // Tested after the base class, which gets Key by reference and may change it.
    if (Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_SPACE) closed = true;
  }

  // The release answers, wherever the button was pressed.
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    TCustomForm::MouseUp(Button, Shift, X, Y);
    const RECT button = ButtonRect().ToRECT();
    if (Button == mbLeft && PtInRect(&button, POINT{X, Y})) closed = true;
  }

 private:
  int LineHeight() { return Canvas()->TextHeight("Ag") + 2; }

  // Derived from the current size, so the painted button and the clickable one agree. At a height
  // of 106 the top is 72, just below the text and its margin.
  TRect ButtonRect() const {
    const int left = (Width() - kButtonWidth) / 2;
    const int top = Height() - kMargin - kButtonHeight;
    return Rect(left, top, left + kButtonWidth, top + kButtonHeight);
  }

  void PaintBox() {
    TCanvas& c = *Canvas();
    c.Brush.Color = clBtnFace;
    c.FillRect(ClientRect());
    TRect frame = ClientRect();
    Frame3D(&c, frame, clBtnHighlight, cl3DDkShadow, 1);

    c.Brush.Color = clNavy;
    c.FillRect(Rect(1, 1, Width() - 1, kTitleHeight));
    c.Font.Color = clWhite;
    c.TextOut(5, 3, Caption());

    c.Brush.Color = clBtnFace;
    c.Font.Color = clBtnText;
    int y = kTitleHeight + kMargin;
    for (const auto& line : lines_) {
      c.TextOut(kMargin, y, line);
      y += LineHeight();
    }

    const TRect button = ButtonRect();
    c.FillRect(button);
    TRect buttonFrame = button;
    Frame3D(&c, buttonFrame, clBtnHighlight, cl3DDkShadow, 1);
    const TSize ok = c.TextExtent("OK");
    c.TextOut(button.Left + (kButtonWidth - ok.cx) / 2, button.Top + (kButtonHeight - ok.cy) / 2, "OK");
  }

  std::vector<std::string> lines_;
};

}  // namespace

int ShowMessageForm(const std::string& Text, const std::string& Caption) {
  auto* box = New<TMessageForm>(Text, Caption);
  box->Place();
  box->Show();
  // The box has no child control to take the focus, so its own window takes it to receive the
  // keys.
  SetFocus(box->Handle());
  MSG message;
  // A request to end the program closes the box (its WM_CLOSE), also one that came while the
  // box was being made.
  while (!box->closed && !os::TerminationRequested()) {
    if (!GetMessage(&message, HWND{}, 0, 0)) {
      // The quit message was meant for the program's main loop; posting it again lets that loop
      // end too.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    DispatchMessage(&message);
  }
  box->Free();
  return IDOK;
}
