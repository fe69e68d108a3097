// SPDX-License-Identifier: GPL-3.0-or-later
// Raw input from the screen backend, turned into messages: mouse events go to the window that
// holds the capture or to the window under the pointer, keys and characters to the window
// with the keyboard focus.
#include "os/ScreenInput.h"
#include "os/Utf8.h"
#include "os/Windows.h"
#include "WindowTable.h"

using namespace os::window_table;

namespace {

// The deepest visible window under a point in screen coordinates; a younger window lies over
// an older one. `client` receives the point in that window's client coordinates.
HWND WindowAtLocked(POINT screen, POINT& client) {
  // Goes down one level of the window tree per pass. The null handle comes first, since top-level
  // windows have it as parent. Example: with a top-level window at (100,50) and its child at
  // (10,20), screen point (115,75) becomes (15,25) in the first and (5,5) in the second.
  HWND found;
  POINT point = screen;
  for (;;) {
    HWND deeper;
    std::uint64_t order = 0;
    for (auto& [handle, record] : TheRegistry().windows) {
      if (record.parent != found || !record.visible || !PtInRect(&record.bounds, point)) continue;
      if (record.order > order) {
        order = record.order;
        deeper = HWND{handle};
      }
    }
    // Nothing deeper contains the point, so the last window found is the answer; over no window at
    // all that is the null handle, with `client` still the screen point.
    if (!deeper) break;
    const RECT& bounds = FindLocked(deeper)->bounds;
    // The next level's bounds are relative to this window's client origin, so the point must be
    // too before the search goes on.
    point.x -= bounds.left;
    point.y -= bounds.top;
    found = deeper;
  }
  client = point;
  return found;
}

// Reads the current states, so a button's own flag is set in its down message and missing from its
// up message: the callers update the state before routing.
WPARAM MouseFlagsLocked() {
  const KeyStates& down = TheRegistry().keysNow;
  WPARAM flags = 0;
  if (down[VK_LBUTTON]) flags |= MK_LBUTTON;
  if (down[VK_RBUTTON]) flags |= MK_RBUTTON;
  if (down[VK_MBUTTON]) flags |= MK_MBUTTON;
  if (down[VK_SHIFT]) flags |= MK_SHIFT;
  if (down[VK_CONTROL]) flags |= MK_CONTROL;
  return flags;
}

WORD ButtonKey(os::input::MouseButton button) {
  switch (button) {
    case os::input::MouseButton::Left: return VK_LBUTTON;
    case os::input::MouseButton::Right: return VK_RBUTTON;
    case os::input::MouseButton::Middle: return VK_MBUTTON;
  }
  return VK_LBUTTON;
}

UINT ButtonMessage(os::input::MouseButton button, bool down) {
  switch (button) {
    case os::input::MouseButton::Left: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case os::input::MouseButton::Right: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case os::input::MouseButton::Middle: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  }
  return WM_NULL;
}

// The target, the flags and the key states are taken together under the registry mutex. Posting
// waits until it is released, because PostInput locks the target's queue and the two kinds of lock
// are not held together.
void RouteMouse(UINT message, int screenX, int screenY) {
  HWND target;
  POINT client;
  WPARAM flags;
  KeyStates keys;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const POINT screen{screenX, screenY};
    // A captured window gets the event wherever the pointer is, so its coordinates can be
    // negative: with the origin at (200,100), a pointer at (190,130) gives (-10,30). The receiver
    // must read both halves of lParam as signed.
    if (registry.capture) {
      target = registry.capture;
      const POINT origin = ScreenOriginLocked(target);
      client = POINT{screen.x - origin.x, screen.y - origin.y};
    } else {
      target = WindowAtLocked(screen, client);
      // A disabled window swallows the event; it is not offered to the parent or to a window
      // beneath.
      if (target && !IsEnabledLocked(target)) target = HWND{};
    }
    flags = MouseFlagsLocked();
    keys = registry.keysNow;
  }
  if (target) PostInput(target, message, flags, MAKELPARAM(client.x, client.y), keys);
}

void SetKeyDown(WORD key, bool down) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // The mask keeps the index within the 256 bits of KeyStates.
  registry.keysNow[key & 0xFF] = down;
}

// The control character that a key-down types, or 0.
char32_t ControlCharacter(WORD key, bool control) {
  switch (key) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    default: break;
  }
  // Letter keys have the codes of the capital letters, so Ctrl+A gives 1 and Ctrl+Z gives 26. The
  // four keys above type their character with or without Ctrl.
  if (control && key >= 'A' && key <= 'Z') return key - 'A' + 1;
  return 0;
}

}  // namespace

namespace os::input {

void MouseMove(int screenX, int screenY) { RouteMouse(WM_MOUSEMOVE, screenX, screenY); }

void MouseButtonDown(MouseButton button, int screenX, int screenY) {
  // Must come before the routing, which copies the key states into the message.
  SetKeyDown(ButtonKey(button), true);
  RouteMouse(ButtonMessage(button, true), screenX, screenY);
}

void MouseButtonUp(MouseButton button, int screenX, int screenY) {
  SetKeyDown(ButtonKey(button), false);
  RouteMouse(ButtonMessage(button, false), screenX, screenY);
}

void KeyDown(WORD virtualKey) {
  HWND focus;
  KeyStates keys;
  LPARAM keyData;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // A key that is down already repeats: the window system's auto-repeat.
    const bool repeated = registry.keysNow[virtualKey & 0xFF];
    // The low word is a repeat count of 1; the high word carries KF_REPEAT when the key was down
    // already. The old state must therefore be read before the bit is set below.
    keyData = MAKELPARAM(1, repeated ? KF_REPEAT : 0);
    registry.keysNow[virtualKey & 0xFF] = true;
    // Kept for Text, whose characters arrive in a separate call and carry the key data of the key
    // that typed them.
    registry.typingKeyData = keyData;
    focus = registry.focus;
    keys = registry.keysNow;
  }
  // The key's state is recorded even when no window has the focus, so later messages still see it
  // held.
  if (!focus) return;
  PostInput(focus, WM_KEYDOWN, virtualKey, keyData, keys);
  if (const char32_t character = ControlCharacter(virtualKey, keys[VK_CONTROL]))
    PostInput(focus, WM_CHAR, character, keyData, keys);
}

void KeyUp(WORD virtualKey) {
  HWND focus;
  KeyStates keys;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.keysNow[virtualKey & 0xFF] = false;
    // Back to a plain count of 1, so that text arriving after the release is not marked as a
    // repeat.
    registry.typingKeyData = 1;
    focus = registry.focus;
    keys = registry.keysNow;
  }
  if (focus) PostInput(focus, WM_KEYUP, virtualKey, 1, keys);
}

void Text(std::string_view utf8) {
  HWND focus;
  KeyStates keys;
  LPARAM keyData;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    focus = registry.focus;
    keys = registry.keysNow;
    keyData = registry.typingKeyData;
  }
  if (!focus) return;
  // One message per code point, with the whole code point in wParam rather than UTF-16 halves.
  for (char32_t character : DecodeUtf8(utf8)) PostInput(focus, WM_CHAR, character, keyData, keys);
}

void WindowMoved(HWND window, int screenX, int screenY) {
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    WindowRecord* record = FindLocked(window);
    if (!record || record->parent) return;
    // A report of the place already recorded posts no WM_MOVE.
    if (record->bounds.left == screenX && record->bounds.top == screenY) return;
    // Shifts all four edges by the same amount, so the size stays: a left edge going from 100 to
    // 130 moves the right edge by 30 too.
    OffsetRect(&record->bounds, screenX - record->bounds.left, screenY - record->bounds.top);
  }
  // Posted like input: the moves and clicks that came before it are handled where the window
  // was when they happened.
  PostMessage(window, WM_MOVE, 0, MAKELPARAM(screenX, screenY));
}

void CancelMode() {
  HWND capture;
  KeyStates keys;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    capture = registry.capture;
    keys = registry.keysNow;
  }
  // The capture is not released here; the window that holds it is told through its queue, after
  // the input already waiting there.
  if (capture) PostInput(capture, WM_CANCELMODE, 0, 0, keys);
}

}  // namespace os::input
