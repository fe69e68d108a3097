// SPDX-License-Identifier: GPL-3.0-or-later
// Input for the program on the headless screen, as a window system would hand it over
// (os/ScreenInput.h): mouse input at a point of a window, key presses, typed text.
#pragma once

#include <string_view>

#include "os/ScreenInput.h"
#include "os/Types.h"

namespace headless {

// Mouse input at a point in the client coordinates of `window`.
void MouseDown(HWND window, int x, int y, os::input::MouseButton button = os::input::MouseButton::Left);
void MouseUp(HWND window, int x, int y, os::input::MouseButton button = os::input::MouseButton::Left);
void MouseMove(HWND window, int x, int y);

// A key pressed and released; `text` is what it types, if anything ("a", " ").
void PressKey(WORD virtualKey, std::string_view text = {});
// Types each character of `text` as a key press of its own.
void Type(std::string_view text);
// Runs `action` with the modifier key (VK_SHIFT, VK_CONTROL) held.
template <class Action>
void WithKeyHeld(WORD modifier, Action action) {
  os::input::KeyDown(modifier);
  action();
  os::input::KeyUp(modifier);
}

}  // namespace headless
