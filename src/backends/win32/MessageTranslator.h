// SPDX-License-Identifier: GPL-3.0-or-later
// The window procedure of the shown windows, as sdl/EventTranslator is for SDL's events: it
// turns Win32's messages into the raw input of the window table (mouse buttons and moves at
// screen coordinates, keys with their virtual-key codes, typed text, the loss of the mouse) and
// hands on the window system's moves of the windows and its requests to close. On a magnified
// window the pointer is handed on where the window table sees it; the zoom keys change the zoom
// and go no further.
#pragma once

#include <windows.h>

#include <bitset>

#include "backends/common/PointerZoom.h"
#include "backends/win32/ShownWindows.h"
#include "backends/win32/TypedText.h"
#include "backends/win32/ZoomKeys.h"
#include "os/ScreenInput.h"

namespace win32_backend {

class MessageTranslator {
 public:
  explicit MessageTranslator(ShownWindows& windows) : windows_(windows) {}

  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void MouseMove(HWND window, LPARAM lParam);
  void MouseButton(HWND window, os::input::MouseButton button, bool down, WPARAM wParam, LPARAM lParam);
  void Key(HWND window, WPARAM wParam, LPARAM lParam, bool down);
  void Character(WPARAM wParam);
  // The window lost the mouse: the capture is let go, the window table's cancelled.
  void LoseMouse();
  // The keys the window table holds down go up: no key-up of theirs will reach this window.
  void ReleaseKeys();
  // Ctrl that Windows makes up in front of AltGr, the right Alt key: AltGr types characters
  // and takes no part in Ctrl's shortcuts.
  static bool IsAltGrsControl(WPARAM key, LPARAM lParam);
  // The screen point on (or, while a button is held, beyond) the window where the window table
  // sees it.
  os::POINT ForWindowTable(HWND window, LPARAM lParam) const;

  ShownWindows& windows_;
  ZoomKeys zoomKeys_;
  TypedText typed_;
  backends::PointerZoom pointerZoom_;
  // Mouse buttons held on a window, which holds the capture meanwhile; while it lets go of the
  // capture itself, the capture's loss is no loss of the mouse.
  int buttonsHeld_ = 0;
  bool releasingCapture_ = false;
  // Where the last move handed on put the pointer, as the window table sees it: a window that
  // moves under a pointer standing still gets a move from Windows that moved nothing.
  std::optional<os::POINT> lastMove_;
  std::bitset<256> keysDown_;
  bool altGrsControlDown_ = false;
};

}  // namespace win32_backend
