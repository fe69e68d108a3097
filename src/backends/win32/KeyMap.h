// SPDX-License-Identifier: GPL-3.0-or-later
// Which virtual-key code of os's a Win32 key message stands for. os speaks Win32's own codes
// (os/VirtualKeys.h), so a key os names passes as it is; the left and right forms of Shift,
// Ctrl and Alt become the one os names, and what os has no name for goes no further, as on
// the sdl screen.
#pragma once

#include "os/ScreenInput.h"

namespace win32_backend {

// The code os knows the key by, or 0 for a key it has none for (the mouse buttons among them:
// they are never keys).
os::WORD VirtualKeyFor(os::WORD win32Key);

}  // namespace win32_backend
