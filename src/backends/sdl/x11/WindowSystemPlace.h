// SPDX-License-Identifier: GPL-3.0-or-later
// Where a window stands on the screen now, asked of the window system itself: SDL's record,
// and the place in its moved events, may lag behind moves that are still on their way.
#pragma once

#include <SDL_video.h>

#include <optional>

#include "os/ScreenBackend.h"

namespace sdl_backend {

// The screen place of the window's top left corner; nullopt on a window system not asked here.
std::optional<os::POINT> WindowPlaceNow(SDL_Window* window);

}  // namespace sdl_backend
