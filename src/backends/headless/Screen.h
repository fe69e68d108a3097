// SPDX-License-Identifier: GPL-3.0-or-later
// The headless screen for tests: it keeps the last picture presented for each top-level
// window, holds the clipboard in memory, and lets a started screen's message loop wait on a
// condition variable. Tests inject input through os/ScreenInput.h (tests/support/InjectedInput.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/ScreenBackend.h"

namespace headless {

struct PresentedWindow {
  os::RECT bounds;  // screen coordinates
  bool visible = false;
  os::Framebuffer picture;
};

// The last picture presented for the top-level window, if any was.
std::optional<PresentedWindow> Presented(os::HWND window);
// How many times any window has been presented.
int PresentCount();
// The title last handed over for the top-level window.
std::string Title(os::HWND window);
// How many times the top-level window has been raised.
int RaiseCount(os::HWND window);

// A virtual screen that does not start at (0, 0), as monitors left of or above the main one
// make it; one monitor covers it.
void SetVirtualScreen(os::RECT bounds);

// The size of the virtual screen that the program sees, one monitor; 1024 x 768 unless a test
// sets another.
void SetVirtualScreen(int width, int height);
// Monitors side by side, or of different sizes: the virtual screen is their bounding rectangle.
void SetMonitors(std::vector<os::RECT> monitors);

std::string ClipboardText();
void SetClipboardText(std::string text);

}  // namespace headless
