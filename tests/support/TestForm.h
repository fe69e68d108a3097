// SPDX-License-Identifier: GPL-3.0-or-later
// A small top-level window to put controls on in tests, on a virtual clock, with its
// framebuffer at hand; and a picture of a part of it as letters, one per colour.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/EventLoop.h"
#include "backends/headless/Screen.h"
#include "backends/headless/VirtualClock.h"
#include "os/Surface.h"
#include "vcl/Controls.h"

class TTestForm : public TWinControl {
 public:
  TTestForm(int width, int height) : TWinControl(nullptr) {
    SetBounds(300, 200, width, height);
    SetColor(clBtnFace);
    HandleNeeded();
  }

  std::uint32_t Pixel(int x, int y) { return os::GetWindowSurface(Handle())->framebuffer->Pixel(x, y); }

  // The rectangle as rows of letters, one per colour as `legend` names them; '?' for others.
  std::vector<std::string> Picture(const TRect& area, const std::map<TColor, char>& legend) {
    std::vector<std::string> rows;
    for (int y = area.Top; y < area.Bottom; ++y) {
      std::string row;
      for (int x = area.Left; x < area.Right; ++x) {
        char letter = '?';
        for (const auto& [color, name] : legend)
          if (ColorToPixel(color) == Pixel(x, y)) letter = name;
        row += letter;
      }
      rows.push_back(row);
    }
    return rows;
  }

  // CM_CHANGED notifications from the children.
  int ChildChanges = 0;

  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CM_CHANGED) ++ChildChanges;
    TWinControl::Dispatch(Message);
  }
};

// A test with a form of its own on a virtual clock. The form goes at the end of the test,
// with its controls.
class FormTest : public ::testing::Test {
 protected:
  ~FormTest() override {
    if (form) form->Free();
    headless::RunUntilIdle();
  }

  static void Run() { headless::RunUntilIdle(); }

  // The pending paint request of the form's window, or an empty rectangle.
  RECT UpdateRect() {
    RECT rect;
    GetUpdateRect(form->Handle(), &rect, FALSE);
    return rect;
  }

  headless::ScopedVirtualClock clock;
  TTestForm* form = New<TTestForm>(160, 80);
};
