// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/InjectedInput.h"

#include <string>

#include "os/Utf8.h"
#include "os/Windows.h"

namespace headless {
namespace {

// Turns window-relative mouse actions, key presses and text into the input calls a window system
// would make. Mouse points are converted to screen coordinates at the moment of the call, so a
// window that has moved is still hit. Typed text is decoded into characters, each becoming a key
// press that carries its own text.
POINT ToScreen(HWND window, int x, int y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  return point;
}

// The virtual-key code of a key that types `character`, as far as tests need one.
WORD KeyFor(char32_t character) {
  // Letters share the code of their capital: 'c' - 'a' + 'A' gives 'C', 0x43.
  if (character >= 'a' && character <= 'z') return static_cast<WORD>(character - 'a' + 'A');
  if ((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9') || character == ' ')
    return static_cast<WORD>(character);
  return 0xBA;  // some punctuation key
}

}  // namespace

void MouseDown(HWND window, int x, int y, os::input::MouseButton button) {
  const POINT at = ToScreen(window, x, y);
  os::input::MouseButtonDown(button, at.x, at.y);
}

void MouseUp(HWND window, int x, int y, os::input::MouseButton button) {
  const POINT at = ToScreen(window, x, y);
  os::input::MouseButtonUp(button, at.x, at.y);
}

void MouseMove(HWND window, int x, int y) {
  const POINT at = ToScreen(window, x, y);
  os::input::MouseMove(at.x, at.y);
}

void PressKey(WORD virtualKey, std::string_view text) {
  os::input::KeyDown(virtualKey);
  if (!text.empty()) os::input::Text(text);
  os::input::KeyUp(virtualKey);
}

void Type(std::string_view text) {
  for (char32_t character : os::DecodeUtf8(text)) {
    PressKey(KeyFor(character), os::EncodeUtf8(std::u32string(1, character)));
  }
}

}  // namespace headless
