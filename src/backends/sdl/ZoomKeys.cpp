// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/sdl/ZoomKeys.h"

#include <algorithm>

#include "os/WindowZoom.h"

namespace sdl_backend {
namespace {

std::optional<int> ZoomChosenBy(const SDL_Keysym& key, int shownZoom) {
  // Ctrl without Alt: AltGr+Ctrl types other characters on some layouts.
  if ((key.mod & KMOD_CTRL) == 0 || (key.mod & (KMOD_ALT | KMOD_MODE)) != 0) return std::nullopt;
  switch (key.sym) {
    case SDLK_PLUS:
    case SDLK_EQUALS:
    // At the largest zoom the result is the zoom already shown, not nullopt, so the key is still
    // taken.
    case SDLK_KP_PLUS: return std::min(shownZoom + 1, os::kLargestWindowZoom);
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return std::max(shownZoom - 1, 1);
    case SDLK_0:
    case SDLK_KP_0: return 0;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<ZoomKeys::Taken> ZoomKeys::Take(const SDL_Event& event, int shownZoom) {
  switch (event.type) {
    case SDL_KEYDOWN:
      if (const auto chosen = ZoomChosenBy(event.key.keysym, shownZoom)) {
        // The scancode names the physical key, so its release is recognised even if Ctrl or Shift
        // was let go first.
        held_ = event.key.keysym.scancode;
        textFollows_ = true;
        return Taken{chosen};
      }
      // Text that comes after another key belongs to that key and must go on as input.
      textFollows_ = false;
      return std::nullopt;
    case SDL_TEXTINPUT:
      if (!textFollows_) return std::nullopt;
      textFollows_ = false;
      return Taken{};
    case SDL_KEYUP:
      // An empty `held_` equals no scancode, so with no zoom key down every release goes on.
      if (event.key.keysym.scancode != held_) return std::nullopt;
      held_.reset();
      textFollows_ = false;
      return Taken{};
    default: return std::nullopt;
  }
}

}  // namespace sdl_backend
