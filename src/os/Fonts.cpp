// SPDX-License-Identifier: GPL-3.0-or-later
// Text comes from the fonts backend, whichever screen the program has.
#include "os/Fonts.h"

#include "os/FontBackend.h"

namespace os {

FontMetrics GetFontMetrics() { return font_backend::Metrics(); }

std::vector<int> MeasureText(std::u32string_view text) { return font_backend::Measure(text); }

TextMask RenderText(std::u32string_view text) { return font_backend::Render(text); }

}  // namespace os
