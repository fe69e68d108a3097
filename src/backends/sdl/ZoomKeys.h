// SPDX-License-Identifier: GPL-3.0-or-later
// The keys that change the zoom of the program's windows: Ctrl+plus (or Ctrl+equal, the same
// key without Shift on many keyboards) one step larger, Ctrl+minus one step smaller, Ctrl+0
// back to the desktop's scale. They belong to the screen, so no window sees them: neither the
// key nor the character it types.
#pragma once

#include <SDL_events.h>

#include <optional>

namespace sdl_backend {

class ZoomKeys {
 public:
  struct Taken {
    std::optional<int> chosen;  // the zoom the key chose: 1..4, or 0 for the desktop's scale
  };

  // Takes the key-down of a zoom key, with the zoom it chooses from `shownZoom`, and the text
  // and the key-up that come with it; nullopt for every other event, which goes on as input.
  std::optional<Taken> Take(const SDL_Event& event, int shownZoom);

 private:
  std::optional<SDL_Scancode> held_;  // the zoom key that is down
  bool textFollows_ = false;                  // its character has not come yet
};

}  // namespace sdl_backend
