// The headless screen for tests: it keeps the last picture presented for each top-level
// window, holds the clipboard in memory, injects mouse and key input, and lets a started
// screen's message loop wait on a condition variable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/ScreenBackend.h"
#include "os/Windows.h"

namespace headless {

struct PresentedWindow {
  RECT bounds;  // screen coordinates
  bool visible = false;
  os::Framebuffer picture;
};

// The last picture presented for the top-level window, if any was.
std::optional<PresentedWindow> Presented(HWND window);
// How many times any window has been presented.
int PresentCount();
// The title last handed over for the top-level window.
std::string Title(HWND window);
// How many times the top-level window has been raised.
int RaiseCount(HWND window);

// A virtual screen that does not start at (0, 0), as monitors left of or above the main one
// make it; one monitor covers it.
void SetVirtualScreen(RECT bounds);

// The size of the virtual screen that the program sees, one monitor; 1024 x 768 unless a test
// sets another.
void SetVirtualScreen(int width, int height);
// Monitors side by side, or of different sizes: the virtual screen is their bounding rectangle.
void SetMonitors(std::vector<RECT> monitors);

// Message boxes are answered at once with IDOK; this lists their texts, oldest first.
std::vector<std::string> MessageBoxTexts();
void ClearMessageBoxes();

std::string ClipboardText();
void SetClipboardText(std::string text);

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
