// SPDX-License-Identifier: GPL-3.0-or-later
// Icon files as the application icon resource holds them: a directory of images, each a
// BITMAPINFOHEADER of double height, a colour table, the colour rows and the 1-bit mask rows
// (set where the desktop shows through), both bottom-up.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "os/Resources.h"

namespace os {

struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, top row first; alpha 0 where masked, else 255
};

// Decodes the image of the given size from an icon file's bytes; 1, 4 and 8 bits a pixel with
// a colour table. nullopt when there is no such image or the bytes are malformed.
std::optional<IconImage> DecodeIcon(ResourceBytes file, int size);

}  // namespace os
