// SPDX-License-Identifier: GPL-3.0-or-later
// The skin's own lettering: three small pixel faces drawn by hand for the window (the title's
// extended capitals, the bold labels and the bold key words), laid out into coverage masks.
#pragma once

#include <string_view>
#include <vector>

namespace skin {

// A glyph's rows, top first: '#' covers a pixel, '+' half covers it, anything else is clear.
struct Glyph {
  char letter;
  std::vector<std::string_view> rows;
  int Width() const { return rows.empty() ? 0 : static_cast<int>(rows.front().size()); }
  int Height() const { return static_cast<int>(rows.size()); }
};

struct PixelFace {
  std::vector<Glyph> glyphs;
  const Glyph& Find(char letter) const;  // throws std::out_of_range for a letter it lacks
};

const PixelFace& TitleFace();  // extended capitals: a 9-pixel initial, 8-pixel small capitals
const PixelFace& LabelFace();  // bold capitals 8 pixels high
const PixelFace& KeyFace();    // bold capitals 7 pixels high

// Coverage of laid-out text, 0..1 a pixel; glyphs of different heights share their bottom row.
struct TextMask {
  int width = 0;
  int height = 0;
  std::vector<double> coverage;
  double At(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0.0 : coverage[static_cast<std::size_t>(y * width + x)];
  }
};

// `gaps` holds the clear columns after each letter but the last.
TextMask LayOut(const PixelFace& face, std::string_view text, const std::vector<int>& gaps);
TextMask LayOut(const PixelFace& face, std::string_view text, int gap);

}  // namespace skin
