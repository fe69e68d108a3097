// SPDX-License-Identifier: GPL-3.0-or-later
// A window's title as the window system shows it, written through X: SDL's own writing leaves a
// title with characters beyond ASCII unwritten (_NET_WM_NAME) or mangled (WM_NAME) in a program
// that keeps the C locale, as this one does, and loses the memory of what it converted.
#pragma once

#include <SDL_video.h>

#include <string>

namespace sdl_backend {

// Writes `utf8` as the window's WM_NAME and _NET_WM_NAME, both UTF8_STRING; false on a window
// system not written to here, where SDL is to write it.
bool WriteWindowTitle(SDL_Window* window, const std::string& utf8);

}  // namespace sdl_backend
