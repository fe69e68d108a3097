// SPDX-License-Identifier: GPL-3.0-or-later
// The system clipboard's text, as CF_UNICODETEXT. Another program may hold the clipboard open
// for a moment, so opening it is tried a few times.
#pragma once

#include <windows.h>

#include <string>

namespace win32_backend {

// Empty when the clipboard holds no text or cannot be opened.
std::string ClipboardText(HWND owner);
void SetClipboardText(HWND owner, const std::string& text);

}  // namespace win32_backend
