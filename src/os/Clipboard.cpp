// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Clipboard.h"

#include "os/ScreenBackend.h"

namespace os {

// Hands clipboard text in both directions straight to the screen backend, keeping no copy here.
std::string GetClipboardText() { return screen_backend::GetClipboardText(); }

void SetClipboardText(const std::string& text) { screen_backend::SetClipboardText(text); }

}  // namespace os
