// SPDX-License-Identifier: GPL-3.0-or-later
// A window's picture as the screen shows it at a zoom: every pixel a sharp block of zoom x
// zoom pixels, the nearest neighbour and nothing smoothed.
#pragma once

#include <SDL_rect.h>

#include <cstdint>
#include <vector>

#include "os/ScreenBackend.h"

namespace sdl_backend {

// The pixels of `area` of the picture magnified `zoom` times: area.w * zoom wide and
// area.h * zoom high, rows top first, in the picture's own format.
std::vector<std::uint32_t> Magnified(const os::Framebuffer& picture, const SDL_Rect& area, int zoom);

}  // namespace sdl_backend
