// SPDX-License-Identifier: GPL-3.0-or-later
// The zoom at which Windows would have a window shown: its monitor's density (the process is
// aware of each monitor's own), as a whole number of screen pixels per window pixel. The sdl
// screen asks the desktop's scale hints for the same.
#pragma once

#include <windows.h>

namespace win32_backend {

// 96 dots an inch is 1; rounded, within 1..4.
int ZoomForDpi(unsigned dpi);

// The density of the monitor the window is on: GetDpiForWindow where Windows has it (Windows 10
// and later), else the desktop's.
unsigned DpiOf(HWND window);

// Asks that the process be aware of each monitor's density (where the manifest has not said so
// already), so that Windows leaves the magnifying to the zoom.
void BecomeAwareOfEachMonitorsDpi();

}  // namespace win32_backend
