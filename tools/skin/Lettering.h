// SPDX-License-Identifier: GPL-3.0-or-later
// Paints laid-out pixel text onto a picture: a vertical gradient of grey for the letters and
// a dark shadow cast to the lower right, which the letters then cover.
#pragma once

#include <vector>

#include "PixelFont.h"
#include "Raster.h"

namespace skin {

struct ShadowStep {
  int dx;
  int dy;
  double strength;  // how far the face under it is darkened towards black, 0..1
};

struct LetterStyle {
  double topLevel;     // grey of the mask's top row
  double bottomLevel;  // grey of its bottom row
  std::vector<ShadowStep> shadow;
};

void PaintText(Raster& picture, const TextMask& text, int left, int top, const LetterStyle& style);

}  // namespace skin
