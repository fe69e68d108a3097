// SPDX-License-Identifier: GPL-3.0-or-later
#include "Lettering.h"

#include <algorithm>

namespace skin {

// The first pass darkens the picture towards black wherever a copy of the mask, moved by one of
// the shadow steps, covers it, over an area widened by the largest offsets. The second blends the
// grey letters on top, so the passes cannot be swapped.
void PaintText(Raster& picture, const TextMask& text, int left, int top, const LetterStyle& style) {
  int reachRight = 0;
  int reachDown = 0;
  for (const ShadowStep& step : style.shadow) {
    reachRight = std::max(reachRight, step.dx);
    reachDown = std::max(reachDown, step.dy);
  }
  // The strongest shadow step wins at each pixel, so overlapping steps do not pile up.
  for (int y = 0; y < text.height + reachDown; ++y)
    for (int x = 0; x < text.width + reachRight; ++x) {
      double darkening = 0;
      for (const ShadowStep& step : style.shadow)
        darkening = std::max(darkening, step.strength * text.At(x - step.dx, y - step.dy));
      picture.Blend(left + x, top + y, 0, darkening);
    }
  // The floor of 1 avoids dividing by zero for a one-row mask; with 9 rows, row 4 gets the halfway
  // grey.
  const double rows = std::max(1, text.height - 1);
  for (int y = 0; y < text.height; ++y) {
    const Rgb ink = Grey(style.topLevel + (style.bottomLevel - style.topLevel) * y / rows);
    for (int x = 0; x < text.width; ++x) picture.Blend(left + x, top + y, ink, text.At(x, y));
  }
}

}  // namespace skin
