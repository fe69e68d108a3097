// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyArt.h"

#include <algorithm>

#include "Lettering.h"
#include "PixelFont.h"

namespace skin {
namespace {

// The key's body inside its image; pressed it moves 2 right and 2 down and grows a bottom row.
constexpr int kKeyLeft = 2;
constexpr int kKeyTop = 2;
constexpr int kKeyWidth = 54;
constexpr int kKeyHeight = 23;
constexpr int kBevel = 2;
// Counted from the top of the image, not of the key: the word starts 9 rows below the raised key's
// upper edge.
constexpr int kWordTop = 11;

enum class Side { Body, Top, Left, Right, Bottom };

// Which bevel a pixel of a key belongs to: the nearest edge's. Where two are equally near, on
// the corners' diagonals, the lit top and left win over the others, and the bottom over the right.
Side SideOf(int kx, int ky, int width, int height) {
  // Distances from the four edges, 0 for the outermost pixels.
  const int top = ky;
  const int left = kx;
  const int right = width - 1 - kx;
  const int bottom = height - 1 - ky;
  const int nearest = std::min({top, left, right, bottom});
  // With a bevel of 2, pixels at distance 0 or 1 belong to an edge and the rest to the body.
  if (nearest >= kBevel) return Side::Body;
  // The order of these tests settles the ties: the bottom left corner pixel is 0 from both its
  // edges and goes to the left, the bottom right one goes to the bottom.
  if (top == nearest) return Side::Top;
  if (left == nearest) return Side::Left;
  if (bottom == nearest) return Side::Bottom;
  return Side::Right;
}

void PaintWord(Raster& picture, int left, int top, std::string_view word, double level) {
  PaintText(picture, LayOut(KeyFace(), word, 1), left, top, {level, level - 22, {{1, 1, 0.75}}});
}

}  // namespace

// Sets only the key's own pixels, columns 2 to 55 and rows 2 to 24 of its place, and then the
// word; what surrounds them in the picture stays as it was.
void PaintRaisedKey(Raster& picture, const Place& place, const KeyWord& word) {
  const int left = place.left + kKeyLeft;
  const int top = place.top + kKeyTop;
  for (int ky = 0; ky < kKeyHeight; ++ky)
    for (int kx = 0; kx < kKeyWidth; ++kx) {
      // Dividing by the size less one makes the shares run from exactly 0 at the first pixel to
      // exactly 1 at the last.
      const double along = static_cast<double>(kx) / (kKeyWidth - 1);
      const double down = static_cast<double>(ky) / (kKeyHeight - 1);
      double level = 0;
      switch (SideOf(kx, ky, kKeyWidth, kKeyHeight)) {
        // The outer row falls from 130 at the left end to 90 at the right, and the row inside it
        // is 16 darker. The left bevel does the same going down, so the two agree at the top left
        // corner.
        case Side::Top: level = 130 - 40 * along - 16 * ky; break;
        case Side::Left: level = 130 - 40 * down - 16 * kx; break;
        // The sides away from the light are darkest on their outermost line.
        case Side::Right: level = kx == kKeyWidth - 1 ? 22 : 38; break;
        case Side::Bottom: level = ky == kKeyHeight - 1 ? 16 : 34; break;
        case Side::Body: level = 86 - 30 * down - 6 * along; break;
      }
      picture.Set(left + kx, top + ky, Grey(level));
    }
  PaintWord(picture, place.left + word.left, place.top + kWordTop, word.text, 206);
}

// The body covers columns 4 to 57 and rows 4 to 27, so it leaves the raised key's first two rows
// and columns unpainted; the picture must already hold what should show there.
void PaintPressedKey(Raster& picture, const Place& place, const KeyWord& word) {
  const int left = place.left + kKeyLeft + 2;
  const int top = place.top + kKeyTop + 2;
  // The shares and bevels below must use this height, not kKeyHeight, or the added row would fall
  // outside the bottom bevel.
  const int height = kKeyHeight + 1;
  for (int ky = 0; ky < height; ++ky)
    for (int kx = 0; kx < kKeyWidth; ++kx) {
      const double along = static_cast<double>(kx) / (kKeyWidth - 1);
      const double down = static_cast<double>(ky) / (height - 1);
      double level = 0;
      switch (SideOf(kx, ky, kKeyWidth, height)) {
        // The light is turned round: top and left are dark, and the outermost lines at the right
        // and bottom are bright.
        case Side::Top: level = ky == 0 ? 55 : 40; break;
        case Side::Left: level = kx == 0 ? 55 : 40; break;
        case Side::Right: level = kx == kKeyWidth - 1 ? 104 - 20 * down : 56; break;
        case Side::Bottom: level = ky == height - 1 ? 96 - 16 * along : 54; break;
        case Side::Body: level = 60 - 10 * down - 4 * along; break;
      }
      picture.Set(left + kx, top + ky, Grey(level));
    }
  // The word moves by 1 pixel while the body moves by 2, and it is a little dimmer, 190 against
  // 206.
  PaintWord(picture, place.left + word.left + 1, place.top + kWordTop + 1, word.text, 190);
}

}  // namespace skin
