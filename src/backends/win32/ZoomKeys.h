// SPDX-License-Identifier: GPL-3.0-or-later
// The keys that change the zoom of the program's windows, as on the sdl screen: Ctrl+plus (or
// Ctrl+equal, the same key without Shift on many keyboards) one step larger, Ctrl+minus one
// step smaller, Ctrl+0 back to the desktop's scale, on the main keys or the keypad. They belong
// to the screen, so no window sees them: neither the key, nor its auto-repeat, nor the character
// it types, nor its release.
#pragma once

#include <optional>

#include "os/ScreenInput.h"

namespace win32_backend {

class ZoomKeys {
 public:
  struct Taken {
    std::optional<int> chosen;  // the zoom the key chose: 1..4, or 0 for the desktop's scale
  };

  // A key-down (`key` as os names it) with Ctrl and Alt as they are: a zoom key is taken, with
  // the zoom it chooses from `shownZoom`; nullopt for every other key, which goes on as input.
  std::optional<Taken> KeyDown(os::WORD key, bool control, bool alt, int shownZoom);
  // Whether a key-up, or a typed character, belongs to the zoom key, and so goes no further.
  bool TakesKeyUp(os::WORD key);
  bool TakesCharacter();

 private:
  os::WORD held_ = 0;         // the zoom key that is down
  bool textFollows_ = false;  // its character has not come yet
};

}  // namespace win32_backend
