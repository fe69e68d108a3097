// SPDX-License-Identifier: GPL-3.0-or-later
// What os asks of the fonts backend: the one face the user interface uses, measured and drawn
// (os/Fonts.h hands it on to the class library as it stands).
#pragma once

#include <string_view>
#include <vector>

#include "os/Fonts.h"  // FontMetrics and TextMask

namespace os::font_backend {

// Provided by the backend; callable from any thread.
FontMetrics Metrics();
std::vector<int> Measure(std::u32string_view text);
TextMask Render(std::u32string_view text);

}  // namespace os::font_backend
