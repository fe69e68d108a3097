// SPDX-License-Identifier: GPL-3.0-or-later
// The application icon, drawn from code in the standard 16-colour palette: a pyramid-shaped
// clockwork beat keeper seen from the front, at 32 x 32 and, simpler, at 16 x 16.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Raster.h"

namespace skin {

// The standard 16-colour palette, in its usual order: black, maroon, green, olive, navy,
// purple, teal, silver, grey, red, lime, yellow, blue, fuchsia, aqua, white.
extern const std::array<Rgb, 16> kStandardPalette;

enum PaletteIndex : std::uint8_t {
  kBlack = 0, kMaroon = 1, kSilver = 7, kGrey = 8, kRed = 9, kWhite = 15,
};

struct IconImage {
  int size = 0;                       // width and height
  std::vector<std::uint8_t> colours;  // palette indices, top row first
  std::vector<bool> opaque;           // false where the desktop shows through

  std::uint8_t ColourAt(int x, int y) const { return colours[static_cast<std::size_t>(y * size + x)]; }
  bool OpaqueAt(int x, int y) const { return opaque[static_cast<std::size_t>(y * size + x)]; }
};

// 32 x 32 first, then 16 x 16.
std::vector<IconImage> DrawIconImages();

// The icon at 4x over a light chequer that shows where it is transparent.
Raster IconPreview(const IconImage& icon);

}  // namespace skin
