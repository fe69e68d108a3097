// SPDX-License-Identifier: GPL-3.0-or-later
// Borderless windows that stay so whichever starts first, the program or the window manager.
#pragma once

namespace sdl_backend {

// SDL asks the window manager for a window without a frame through the _MOTIF_WM_HINTS
// property, but only when the X server already knows that name: a window manager makes it
// known as it starts, so a window made before the window manager came up would get a title
// bar and a border once it did. Makes the name known on the display that DISPLAY names; call
// it once SDL holds its own connection there (the name lives as long as the server does) and
// before any window is made.
void MakeBorderlessHintKnown();

}  // namespace sdl_backend
