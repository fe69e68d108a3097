// SPDX-License-Identifier: GPL-3.0-or-later
// Which virtual-key code an SDL key event stands for.
#pragma once

#include <SDL_keyboard.h>

#include "os/ScreenBackend.h"

namespace sdl_backend {

// The virtual-key code of the key, or 0 for a key that has none here. Letters, digits and
// punctuation follow the keyboard layout (the key that types "a" is 'A' wherever it lies);
// a letter key whose layout types no Latin letter falls back to its place on a US keyboard.
os::WORD VirtualKeyFor(const SDL_Keysym& key);

}  // namespace sdl_backend
