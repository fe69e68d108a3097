// Where the pointer is on the screen now, asked of the window system itself. SDL's mouse
// events carry only a position relative to where the window stood when they happened, which
// lags behind while the window is being dragged; and SDL's own record of the pointer's screen
// position is not kept current on X11.
#pragma once

#include <SDL_video.h>

#include <optional>

#include "os/Types.h"

namespace sdl_backend {

// nullopt on a window system that is not asked here.
std::optional<POINT> PointerOnScreenNow(SDL_Window* window);

}  // namespace sdl_backend
