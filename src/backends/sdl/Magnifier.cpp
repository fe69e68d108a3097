// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/sdl/Magnifier.h"

#include <algorithm>

namespace sdl_backend {

// Widens each source row into the first row of its block, then copies that row downwards.
std::vector<std::uint32_t> Magnified(const os::Framebuffer& picture, const SDL_Rect& area, int zoom) {
  const std::size_t width = static_cast<std::size_t>(area.w) * zoom;
  std::vector<std::uint32_t> pixels(width * area.h * zoom);
  for (int y = 0; y < area.h; ++y) {
    // The area must lie within the picture, as its offsets are used unchecked.
    const std::uint32_t* source = picture.pixels.data() + static_cast<std::size_t>(area.y + y) * picture.width + area.x;
    // With an area 3 wide at zoom 2, source row 1 starts at pixel 12.
    std::uint32_t* firstRow = pixels.data() + static_cast<std::size_t>(y) * zoom * width;
    for (int x = 0; x < area.w; ++x) std::fill_n(firstRow + static_cast<std::size_t>(x) * zoom, zoom, source[x]);
    // The other rows of the block are copies of the first.
    for (int copy = 1; copy < zoom; ++copy) std::copy_n(firstRow, width, firstRow + copy * width);
  }
  return pixels;
}

}  // namespace sdl_backend
