// SPDX-License-Identifier: GPL-3.0-or-later
// Apart from the rest of the backend: Xlib's headers define names (Display, None, Bool, ...)
// that would clash with ours.
#include "backends/sdl/x11/BorderlessHint.h"

#include <X11/Xlib.h>

namespace sdl_backend {

void MakeBorderlessHintKnown() {
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XCloseDisplay(display);
}

}  // namespace sdl_backend
