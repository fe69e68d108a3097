// SPDX-License-Identifier: GPL-3.0-or-later
// The system clipboard, as text; the screen backend keeps it.
#pragma once

#include <string>

namespace os {

std::string GetClipboardText();
void SetClipboardText(const std::string& text);

}  // namespace os
