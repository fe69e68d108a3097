// SPDX-License-Identifier: GPL-3.0-or-later
// Text in the one face the user interface uses: a sans-serif font, 11 pixels high. Provided
// by the fonts backend (os/FontBackend.h), which every program links.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace os {

struct FontMetrics {
  int ascent = 0;   // pixels above the baseline
  int descent = 0;  // pixels below it
  int height = 0;   // ascent + descent: the height of a line of text
};

// Coverage of a line of text, 0 (none) to 255 (full), `height` rows of `width` pixels; the
// baseline lies `ascent` rows from the top.
struct TextMask {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;
};

FontMetrics GetFontMetrics();
// Where each character of the text starts, and at the end where the text ends: text.size()+1
// numbers, the first 0. A caret before character i stands at offsets[i].
std::vector<int> MeasureText(std::u32string_view text);
// The text drawn from x = 0; its width is MeasureText(text).back().
TextMask RenderText(std::u32string_view text);

}  // namespace os
