// SPDX-License-Identifier: GPL-3.0-or-later
// A small program on the real screen backend, for the end-to-end tests: a borderless 144 x 106
// top-level window built from the class library, with a spin box on it, dragged by any point
// outside the spin box, ended by a close request or SIGINT / SIGTERM.
//
//   e2e_demo LEFT TOP
//
// Prints "screen W H" (the virtual screen's size) at the start, "value N" whenever the spin
// box's value changes, "dropped" at the end of a drag, and "closed" after an orderly end.
// Without a display it prints one line on stderr and exits with status 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SpinBox.h"
#include "os/Identity.h"
#include "os/Screen.h"
#include "os/Windows.h"
#include "vcl/Controls.h"

namespace {

// RGB(32, 128, 192), as the class library spells colours: the tests look for it on screen.
constexpr TColor kBackground = 0xC08020;

class TDemoWindow : public TWinControl {
 public:
  TDemoWindow(int left, int top) : TWinControl(nullptr) {
    SetBounds(left, top, 144, 106);
    SetColor(kBackground);
    SetText("Pendulix demo");
  }

  void Dispatch(TMessage& Message) override {
    if (Message.Msg == WM_CLOSE) {
      PostQuitMessage(0);
      return;
    }
    TWinControl::Dispatch(Message);
  }

 protected:
  // A press anywhere on the window itself starts a drag; the window follows the pointer.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    TWinControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    dragging_ = true;
    dragFrom_ = POINT{X, Y};
    ::ClientToScreen(Handle(), &dragFrom_);
    windowFrom_ = POINT{Left(), Top()};
  }

  void MouseMove(TShiftState Shift, int X, int Y) override {
    TWinControl::MouseMove(Shift, X, Y);
    if (!dragging_) return;
    POINT pointer{X, Y};
    ::ClientToScreen(Handle(), &pointer);
    SetWindowPos(Handle(), HWND_TOP, windowFrom_.x + pointer.x - dragFrom_.x, windowFrom_.y + pointer.y - dragFrom_.y,
                 Width(), Height(), 0);
  }

  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    TWinControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    if (dragging_) std::puts("dropped");
    dragging_ = false;
  }

 private:
  bool dragging_ = false;
  POINT dragFrom_;
  POINT windowFrom_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LEFT TOP\n", argv[0]);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  os::SetApplicationIcon("MAINICON");
  const std::string problem = os::StartScreen();
  if (!problem.empty()) {
    std::fprintf(stderr, "e2e_demo: %s\n", problem.c_str());
    return 1;
  }
  os::ForwardTerminationSignals();
  std::printf("screen %d %d\n", GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));

  auto* window = new TDemoWindow(std::atoi(argv[1]), std::atoi(argv[2]));
  auto* spinBox = new TSpinBox(window);
  spinBox->SetParent(window);
  spinBox->SetBounds(56, 26, 33, 21);
  spinBox->MinValue = 8;
  spinBox->MaxValue = 250;
  spinBox->SetValue(120);
  spinBox->OnChange = [spinBox](TObject*) { std::printf("value %d\n", spinBox->Value()); };
  spinBox->OnEditing = spinBox->OnChange;
  window->HandleNeeded();
  spinBox->SetFocus();

  MSG message;
  while (GetMessage(&message, HWND{}, 0, 0)) DispatchMessage(&message);

  window->Free();
  std::puts("closed");
  return 0;
}
